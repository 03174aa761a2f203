// Benchmarks of the converter's costly parts. Run build/bench/kopa_benchmarks; they are not
// timed tests.
//
// - chaining 1000 elements in the worst slot order (every scan finds its element last);
// - writing 100,000 motion blocks;
// - a depth-machining run of a 999-element closed contour in 2,000 passes, through the real
//   binary, against `cat` copying a file of the size of the program written, with the peak
//   memory of both runs (200 passes as well, to show that memory does not grow with passes).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "chaining/chain_elements.h"
#include "exchange/drawing_data.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
#include "platform/console.h"
#include "platform/dos_text_file.h"
#include "writeback/marks_and_notes.h"

namespace kopa {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMachiningInfo =
    "KOPA benchmark\r\n##1##\r\n{\r\n0.01\r\n}\r\n##4##\r\n{\r\nG00}\r\n##5##\r\n{\r\n10\r\n}\r\n"
    "##6##\r\n{\r\n2\r\n}\r\n##11##\r\n{\r\nM03\r\n}\r\n##13##\r\n{\r\nF300\r\n}\r\n##14##\r\n{"
    "\r\n F100\r\n}\r\n##15##\r\n{\r\n F500\r\n}\r\n##16##\r\n{\r\n-0.5\r\n}\r\n##18##\r\n{\r\n"
    "M05\r\n}\r\n##23##\r\n{\r\n\r\n}\r\n##33##\r\n{\r\n\r\n}\r\n##43##\r\n{\r\n\r\n}\r\n##53##"
    "\r\n{\r\n\r\n}\r\n##63##\r\n{\r\n\r\n}\r\n##98##\r\n{\r\nM30\r\n}\r\n";

fs::path ScratchFolder(const std::string& name) {
    fs::path folder = fs::temp_directory_path() / ("kopa-bench-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "kopa.cfg", std::ios::binary) << kMachiningInfo;
    return folder;
}

// A run writing into /dev/null, with the machining information file of the benchmarks.
struct BenchmarkRun {
    explicit BenchmarkRun(const fs::path& folder)
        : output(platform::DosTextWriter::Create("/dev/null")),
          writeBack(platform::DosTextWriter::Create("/dev/null")),
          info(console),
          nc(*output, console, NcSettings{}),
          marks(*writeBack, 1.0f, drawing) {
        info.file = platform::DosTextReader::Open((folder / "kopa.cfg").string());
        info.tolerance = 0.01f;
        info.penTailTexts[1] = std::string("F300\n");
    }
    platform::CapturingConsole console;
    std::unique_ptr<platform::DosTextWriter> output;
    std::unique_ptr<platform::DosTextWriter> writeBack;
    DrawingData drawing;
    MachiningInfo info;
    NcWriter nc;
    MarksAndNotes marks;
};

// A path of 1000 lines along x, stored so that the element that continues the path is
// always in the last unused slot: every cycle scans all the slots still unused.
ElementTable WorstOrderTable() {
    ElementTable table;
    for (int i = 999; i >= 0; --i) {
        const ElementRecord line{
            static_cast<float>(i), 0.0f, static_cast<float>(i + 1), 0.0f, 0.0f, 0.0f};
        AddPathElement(table, line, 1, MotionType::CuttingLine);
    }
    return table;
}

void BM_ChainThousandElementsWorstOrder(benchmark::State& benchmarkState) {
    const fs::path folder = ScratchFolder("chain");
    const ElementTable table = WorstOrderTable();
    for (auto _ : benchmarkState) {
        BenchmarkRun bench(folder);
        ElementTable chained = table;
        ChainSettings settings;
        settings.tolerance = bench.info.tolerance;
        const ChainState state = ChainElements(
            chained, settings, Point{},
            [&](const PathMove& move) { bench.nc.WriteMotionBlock(bench.info, move); }, bench.marks,
            bench.console);
        benchmark::DoNotOptimize(state.writtenCount);
    }
}
BENCHMARK(BM_ChainThousandElementsWorstOrder)->Unit(benchmark::kMillisecond);

void BM_WriteHundredThousandBlocks(benchmark::State& benchmarkState) {
    const fs::path folder = ScratchFolder("blocks");
    for (auto _ : benchmarkState) {
        BenchmarkRun bench(folder);
        const ElementRecord arc{0, 0, 10, 0, 5, 0};
        for (int i = 0; i < 100000; ++i) {
            const Point end{static_cast<float>(i * 0.001), 12.5f};
            const MotionType motion = i % 2 == 0 ? MotionType::CuttingLine : MotionType::ArcCcw;
            bench.nc.WriteMotionBlock(bench.info, PathMove{end, motion, 1, arc, end, false});
        }
    }
    benchmarkState.SetItemsProcessed(benchmarkState.iterations() * 100000);
}
BENCHMARK(BM_WriteHundredThousandBlocks)->Unit(benchmark::kMillisecond);

struct ProcessResult {
    double seconds;
    long peakKilobytes;
};

ProcessResult RunProcess(const fs::path& folder, const char* const* argv, const char* outputFile) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::FILE* sink = std::freopen(outputFile, "w", stdout);
        if (sink == nullptr) _exit(127);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, usage.ru_maxrss};
}

// A closed 999-gon with its depth note on the start point; the step of -0.5 reaches the
// depth in exactly `passes` passes.
void WriteDepthDrawing(const fs::path& folder, int passes) {
    std::ofstream drawing(folder / "jwc_temp.txt", std::ios::binary);
    drawing << "hq\r\nhp1   0 0\r\nhp2   100 0\r\nhp3   0 0\r\nlt1\r\nlc1\r\n";
    constexpr int kSides = 999;
    auto vertex = [](int i) {
        const double angle = 2.0 * 3.141592653589793 * (i % kSides) / kSides;
        return std::pair<double, double>{100.0 * std::cos(angle), 100.0 * std::sin(angle)};
    };
    char line[128];
    for (int i = 0; i < kSides; ++i) {
        const auto [x1, y1] = vertex(i);
        const auto [x2, y2] = vertex(i + 1);
        std::snprintf(line, sizeof line, " %.9f %.9f %.9f %.9f\r\n", x1, y1, x2, y2);
        drawing << line;
    }
    drawing << "c2 100 0 1 0 \"0," << -0.5 * passes << "\r\n";
}

void BM_DepthRunAgainstCopy(benchmark::State& benchmarkState) {
    const int passes = static_cast<int>(benchmarkState.range(0));
    const fs::path folder = ScratchFolder("depth-" + std::to_string(passes));
    const std::string binary = KOPA_BINARY;
    double kopaSeconds = 0;
    double copySeconds = 0;
    long kopaPeak = 0;
    long copyPeak = 0;
    for (auto _ : benchmarkState) {
        WriteDepthDrawing(folder, passes);
        const char* kopaArguments[] = {binary.c_str(), "-Z", "out.nc", nullptr};
        const ProcessResult kopa = RunProcess(folder, kopaArguments, "console.txt");
        const char* copyArguments[] = {"cat", "out.nc", nullptr};
        const ProcessResult copy = RunProcess(folder, copyArguments, "copy.nc");
        kopaSeconds += kopa.seconds;
        copySeconds += copy.seconds;
        kopaPeak = std::max(kopaPeak, kopa.peakKilobytes);
        copyPeak = std::max(copyPeak, copy.peakKilobytes);
        benchmarkState.SetIterationTime(kopa.seconds);
    }
    benchmarkState.counters["program_MB"] =
        static_cast<double>(fs::file_size(folder / "out.nc")) / 1e6;
    benchmarkState.counters["ratio_to_cat"] = kopaSeconds / copySeconds;
    benchmarkState.counters["peak_kB"] = static_cast<double>(kopaPeak);
    benchmarkState.counters["cat_peak_kB"] = static_cast<double>(copyPeak);
    fs::remove_all(folder);
}
BENCHMARK(BM_DepthRunAgainstCopy)
    ->Arg(200)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace kopa

BENCHMARK_MAIN();
