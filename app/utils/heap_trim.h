#pragma once

// Hands the heap's free pages back to the system. The allocator keeps what large work
// (a library sync, a box read of tens of thousands of records) freed for reuse, which
// would otherwise stay resident for the life of the process. It walks the whole heap:
// call it on a worker after such work, not on the UI thread or per keystroke.
void trimFreedHeap();
