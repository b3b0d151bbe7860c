#pragma once

// How long the UI thread stays away from its event loop, for the benchmarks: a 1 ms timer
// whose late ticks are the stalls. Each stall is also timed in the thread's own CPU time, as
// a loaded machine delays a thread that is not busy, and one longer than a frame is logged
// when it ends. Off unless the environment sets KORVANE_UI_STALL_PROBE, since waking every
// millisecond costs CPU.

class QString;

namespace UiStallProbe {

// Starts measuring on the calling thread (the UI thread); later calls do nothing.
void start();
// Logs the longest stall since start() or the last report, then measures afresh:
//   "⏱️ UI stall probe: longest stall 3.2 ms (2.9 ms busy) <span>"
void report(const QString& span);

}  // namespace UiStallProbe
