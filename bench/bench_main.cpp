// Runs the benchmarks, then prints the summary tables while everything they
// read is still alive.

#include "bench/BenchCosts.h"

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();

    for (const auto& print : vxmbench::tables())
        print();

    benchmark::Shutdown();
    return 0;
}
