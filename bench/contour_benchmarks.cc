// Benchmarks of kopa-host's contour finding. Run build/bench/kopa_contour_benchmarks; they are
// not timed tests.
//
// - 100,000 separate short lines, in rows, the drawing kopa-host refuses for its size but
//   lists with --list: the contours found and nested, and the near misses among their ends
//   looked for;
// - the same with every line a hair's breadth short of the next, so that every end has a near
//   miss to report.
#include <benchmark/benchmark.h>

#include <vector>

#include "contours/contour_order.h"

namespace {

using kopa::tools::ContourSet;
using kopa::tools::FindContours;
using kopa::tools::FindNearMisses;
using kopa::tools::Piece;

constexpr double kTolerance = 0.01;
constexpr int kLines = 100'000;
constexpr int kLinesPerRow = 316;

// Lines 1 mm long, `gap` apart in their rows, rows 2 mm apart.
std::vector<Piece> ShortLines(double gap) {
    std::vector<Piece> pieces;
    for (int i = 0; i < kLines; ++i) {
        Piece piece;
        const double x = (i % kLinesPerRow) * (1.0 + gap);
        const double y = (i / kLinesPerRow) * 2.0;
        piece.start = {x, y};
        piece.end = {x + 1.0, y};
        piece.source = i;
        pieces.push_back(piece);
    }
    return pieces;
}

void ContoursAndNearMisses(benchmark::State& state, double gap) {
    const std::vector<Piece> pieces = ShortLines(gap);
    std::size_t misses = 0;
    for (auto _ : state) {
        const ContourSet set = FindContours(pieces, kTolerance);
        misses = FindNearMisses(set, kTolerance).size();
        benchmark::DoNotOptimize(misses);
    }
    state.counters["near misses"] = static_cast<double>(misses);
}

void BM_HundredThousandSeparateLines(benchmark::State& state) { ContoursAndNearMisses(state, 1.0); }
BENCHMARK(BM_HundredThousandSeparateLines)->Unit(benchmark::kMillisecond);

void BM_HundredThousandLinesThatAlmostMeet(benchmark::State& state) {
    ContoursAndNearMisses(state, 0.05);
}
BENCHMARK(BM_HundredThousandLinesThatAlmostMeet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
