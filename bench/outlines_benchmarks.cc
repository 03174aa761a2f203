// Benchmarks of the outlines of drawings made of crossing lines. Run
// build/bench/kopa_outlines_benchmarks; they are not timed tests.
//
// - a grid of 201 × 201 lines, 40,401 crossings;
// - a ladder of N rungs 100 mm long between two rails: the rungs all overlap along x, where a
//   sweep along x looks at every pair of them.
#include <benchmark/benchmark.h>

#include <vector>

#include "outlines/outlines.h"

namespace {

using kopa::tools::FigureOutlines;
using kopa::tools::FindOutlines;
using kopa::tools::LineSegment;
using kopa::tools::Segment;

void Outlines(benchmark::State& state, const std::vector<Segment>& segments) {
    FigureOutlines outlines;
    for (auto _ : state) {
        outlines = FindOutlines(segments);
        benchmark::DoNotOptimize(outlines);
    }
    state.counters["outlines"] = static_cast<double>(outlines.contours.size());
    state.counters["pairs"] = static_cast<double>(outlines.pairLooks);
}

void BM_OutlinesOfAGrid(benchmark::State& state) {
    std::vector<Segment> grid;
    for (int k = 0; k <= 200; ++k) {
        grid.push_back(LineSegment({k * 1.0, 0}, {k * 1.0, 200}));
        grid.push_back(LineSegment({0, k * 1.0}, {200, k * 1.0}));
    }
    Outlines(state, grid);
}
BENCHMARK(BM_OutlinesOfAGrid)->Unit(benchmark::kMillisecond);

void BM_OutlinesOfALadder(benchmark::State& state) {
    const int rungs = static_cast<int>(state.range(0));
    const double height = 0.5 * (rungs - 1);
    std::vector<Segment> ladder = {LineSegment({0, 0}, {0, height}),
                                   LineSegment({100, 0}, {100, height})};
    for (int k = 0; k < rungs; ++k) ladder.push_back(LineSegment({0, 0.5 * k}, {100, 0.5 * k}));
    Outlines(state, ladder);
}
BENCHMARK(BM_OutlinesOfALadder)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
