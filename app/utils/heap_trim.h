#pragma once

#include <chrono>
#include <functional>

class QObject;

// Hands the heap's free pages back to the system. The allocator keeps what large work
// (a library sync, a box read of tens of thousands of records) freed for reuse, which
// would otherwise stay resident for the life of the process. It walks the whole heap:
// call it on a worker after such work, not on the UI thread or per keystroke.
void trimFreedHeap();

// Makes the allocator map every block of 256 KiB or more on its own and unmap it when it is
// freed, instead of raising that bar as large blocks come and go and then carving them from
// the heap, where the freed ones stay resident between live small ones (decoded posters, a
// sync's buffers). Costs a page fault per page of such a block; call once at start-up.
void returnLargeBlocksAtOnce();

// Keeps the allocator to a few arenas. By default each thread that finds the arenas busy
// gets one of its own, up to eight per core: the pools' threads (decodes, a sync's parsing,
// the paint pool) made some fifty, each keeping pages that its frees left between live
// blocks. Call once at start-up, before the pools' threads run (the cap is read when the
// ninth arena would be made).
void keepFewHeapArenas();

// Trims on a worker once the user has left the app alone for a while: what the last
// screens freed (posters and painted parts replaced, the paint pool's idle threads ended
// with their font caches) goes back while the app waits. `giveBack` runs on the UI thread
// just before, to free what caches can spare. Call once on the UI thread, with the
// application made.
void trimFreedHeapWhenIdle(std::function<void()> giveBack = {});

// Calls `work` on the UI thread once the application has had no input (keys, pointer,
// wheel, touch) for `quiet`, and again only after more input: once per spell of use, never
// while the app is left alone. Answers the watch, which `parent` owns; it filters the
// application's events, a type check per event. UI thread.
QObject* callWhenInputQuiet(QObject* parent, std::chrono::milliseconds quiet,
                            std::function<void()> work);

// Trims on a worker once a second has passed without another call. Work that frees in a
// burst spread over the event loop (a sync, then each holder's read and passes) calls it
// at every step, and the one trim comes after the last of them, when all is freed. Call
// on the UI thread.
void trimFreedHeapWhenQuiet();
