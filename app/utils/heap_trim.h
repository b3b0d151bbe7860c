#pragma once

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

// Trims on a worker once a second has passed without another call. Work that frees in a
// burst spread over the event loop (a sync, then each holder's read and passes) calls it
// at every step, and the one trim comes after the last of them, when all is freed. Call
// on the UI thread.
void trimFreedHeapWhenQuiet();
