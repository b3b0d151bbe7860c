#pragma once

// The main of a Google Benchmark program that prints its goals after the benchmarks.

#include <benchmark/benchmark.h>

namespace kv::bench {

inline int runBenchmarks(int& argc, char** argv, void (*printGoals)()) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printGoals();
    benchmark::Shutdown();
    return 0;
}

}  // namespace kv::bench
