// Benchmarks of the tool-centre offset. Run build/bench/kopa_offset_benchmarks; they are not
// timed tests.
//
// - a bar whose top edge is N teeth 0.2 mm apart and 1 mm high, cut outside with a tool of
//   20 mm: the raw offset crosses itself about 200 times per tooth, the path once;
// - the same bar cut with a tool of 0.1 mm, finer than the teeth: a path round every tooth.
#include <benchmark/benchmark.h>

#include <vector>

#include "offset/offset.h"

namespace {

using kopa::tools::LineSegment;
using kopa::tools::OffsetContour;
using kopa::tools::OffsetResult;
using kopa::tools::OffsetSide;
using kopa::tools::Point;
using kopa::tools::Segment;

std::vector<Segment> ToothedBar(int teeth) {
    const double length = 0.2 * teeth;
    std::vector<Point> corners = {{0, 0}, {length, 0}};
    for (int k = 0; k < teeth; ++k) {
        corners.push_back({length - 0.2 * k, 20});
        corners.push_back({length - 0.2 * k - 0.1, 21});
    }
    corners.push_back({0, 20});
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        segments.push_back(LineSegment(corners[i], corners[(i + 1) % corners.size()]));
    }
    return segments;
}

void OffsetToothedBar(benchmark::State& state, double distance) {
    const std::vector<Segment> bar = ToothedBar(static_cast<int>(state.range(0)));
    OffsetResult result;
    for (auto _ : state) {
        // Counter-clockwise: the tool outside runs on its right.
        result = OffsetContour(bar, true, OffsetSide::Right, distance);
        benchmark::DoNotOptimize(result);
    }
    state.counters["moves"] = static_cast<double>(result.counts.moves);
    state.counters["crossings"] = static_cast<double>(result.counts.selfIntersections);
}

void BM_OffsetTeethFarFinerThanTheTool(benchmark::State& state) { OffsetToothedBar(state, 10); }
BENCHMARK(BM_OffsetTeethFarFinerThanTheTool)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

void BM_OffsetTeethCoarserThanTheTool(benchmark::State& state) { OffsetToothedBar(state, 0.05); }
BENCHMARK(BM_OffsetTeethCoarserThanTheTool)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
