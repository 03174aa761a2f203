// Benchmarks of kopa-host on a drawing of many thousand elements. Run
// build/bench/kopa_host_benchmarks; they are not timed tests.
//
// - the path planned: the contours of a drawing of squares whose lines come in scattered order
//   and direction, ordered and joined by rapid lines, from 3,750 to 30,000 elements;
// - the linked converter's chaining of that path as the exchange file hands it over, in a table
//   sized for it: every join is found at the slot after the last one, so the time grows with
//   the number of elements, as the fitted complexity shows;
// - the linked converter's whole run on it: the exchange file read, chained, the program
//   written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chaining/chain_elements.h"
#include "driver/run_sequence.h"
#include "exchange/drawing_data.h"
#include "exchange/element_table.h"
#include "exchange/exchange_reader.h"
#include "kopa_host/host/exchange_writer.h"
#include "kopa_host/host/tool_path.h"
#include "platform/console.h"
#include "platform/dos_text_reader.h"

namespace kopa::tools {
namespace {

namespace fs = std::filesystem;

constexpr double kSide = 5.0;
constexpr double kPitch = 10.0;
constexpr double kNoteSize = 2.5;
// The elements of the largest drawing: 6,000 squares and the rapid lines between them.
constexpr int kMostSquares = 6000;

// Squares in rows, their lines shuffled and every other one drawn backwards, as a drawing
// made in any order gives them.
Drawing Squares(int count) {
    const int perRow = static_cast<int>(std::ceil(std::sqrt(count)));
    std::vector<PathShape> lines;
    for (int i = 0; i < count; ++i) {
        const double x = (i % perRow) * kPitch;
        const double y = (i / perRow) * kPitch;
        const Point corners[] = {{x, y}, {x + kSide, y}, {x + kSide, y + kSide}, {x, y + kSide}};
        for (int side = 0; side < 4; ++side) {
            const Point from = corners[side];
            const Point to = corners[(side + 1) % 4];
            PathShape line;
            line.shape = side % 2 == 0 ? LineShape(from, to) : LineShape(to, from);
            lines.push_back(line);
        }
    }
    std::mt19937 random(20);
    std::shuffle(lines.begin(), lines.end(), random);
    Drawing drawing;
    drawing.shapes = std::move(lines);
    return drawing;
}

// From an eighth of the largest drawing up, each twice the one before.
void DrawingSizes(benchmark::internal::Benchmark* benchmark) {
    for (int squares = kMostSquares / 8; squares <= kMostSquares; squares *= 2) {
        benchmark->Arg(squares);
    }
}

ToolPath PlannedSquares(int count) {
    ToolPathOptions options;
    options.elementLimit = ConverterElementLimit(true);
    return PlanToolPath(Squares(count), options);
}

// The exchange file of the planned path, as kopa-host writes it.
std::string ExchangeBytes(const ToolPath& path) {
    Drawing written;
    written.shapes = path.shapes;
    written.depthNotes = path.depthNotes;
    return WriteExchangeFile(written, IndicatedPoints{}, kNoteSize).bytes;
}

void BM_HostPlansThePath(benchmark::State& state) {
    const Drawing drawing = Squares(static_cast<int>(state.range(0)));
    ToolPathOptions options;
    options.elementLimit = ConverterElementLimit(true);
    std::size_t elements = 0;
    for (auto _ : state) {
        const ToolPath path = PlanToolPath(drawing, options);
        elements = path.ElementCount();
        benchmark::DoNotOptimize(elements);
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(elements));
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_HostPlansThePath)
    ->Apply(DrawingSizes)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Counts what the chaining hands on; the blocks' writing is measured by kopa_benchmarks.
class CountingReceiver final : public ChainReceiver {
  public:
    void Move(const PathMove&) override { ++moves; }
    void Progress(int, int) override {}
    void Break(const PathBreak&) override { ++breaks; }
    int moves = 0;
    int breaks = 0;
};

void BM_LinkedConverterChainsTheHostsPath(benchmark::State& state) {
    const ToolPath path = PlannedSquares(static_cast<int>(state.range(0)));
    const int elements = static_cast<int>(path.ElementCount());
    ElementTable table(elements);
    DrawingData drawing;
    platform::CapturingConsole console;
    ReadExchangeFile(*platform::DosTextReader::OfBytes(ExchangeBytes(path)), table, drawing,
                     console);
    ChainSettings settings;
    settings.tolerance = 0.01f;
    CountingReceiver receiver;
    for (auto _ : state) {
        state.PauseTiming();
        ElementTable chained = table;
        receiver = CountingReceiver{};
        state.ResumeTiming();
        const ChainState chain = ChainElements(chained, settings, drawing.startPoint, receiver);
        benchmark::DoNotOptimize(chain.writtenCount);
    }
    if (receiver.moves != elements || receiver.breaks != 0) state.SkipWithError("path broke off");
    state.SetComplexityN(elements);
    state.counters["elements"] = elements;
}
BENCHMARK(BM_LinkedConverterChainsTheHostsPath)
    ->Apply(DrawingSizes)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

std::string DosText(const std::string& text) {
    std::string dos;
    for (const char c : text) {
        if (c == '\n') dos += '\r';
        dos += c;
    }
    return dos;
}

void BM_LinkedConverterRunsTheHostsPath(benchmark::State& state) {
    const ToolPath path = PlannedSquares(static_cast<int>(state.range(0)));
    const int elements = static_cast<int>(path.ElementCount());
    const std::string exchange = ExchangeBytes(path);
    const fs::path folder = fs::temp_directory_path() / "kopa-bench-host-path";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        std::ifstream milling(KOPA_MILLING_INFO, std::ios::binary);
        std::ostringstream text;
        text << milling.rdbuf();
        std::ofstream(folder / "kopa.cfg", std::ios::binary) << DosText(text.str());
    }
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    int status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove("out.nc");
        std::ofstream("jwc_temp.txt", std::ios::binary) << exchange;
        platform::CapturingConsole console;
        state.ResumeTiming();
        status = RunKopa({"out.nc"}, console, elements);
    }
    if (status != 0) state.SkipWithError("the converter did not end with status 0");
    state.SetComplexityN(elements);
    state.counters["elements"] = elements;
    state.counters["program_MB"] = static_cast<double>(fs::file_size("out.nc")) / 1e6;
    fs::current_path(previous);
    fs::remove_all(folder);
}
BENCHMARK(BM_LinkedConverterRunsTheHostsPath)
    ->Apply(DrawingSizes)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace kopa::tools

BENCHMARK_MAIN();
