// Benchmarks of the converter's costly parts. Run build/bench/kopa_benchmarks; they are not
// timed tests.
//
// - chaining 1000 elements in the worst slot order (every scan finds its element last);
// - writing 100,000 motion blocks;
// - the depth passes of a 999-element closed contour, 2,000 of them, inside the process: the
//   blocks of every pass put together and written into a file;
// - a depth-machining run of that contour in 2,000 passes, and a 2D run of the 1000 elements in
//   the worst order, through the real binary, against `cat` copying the program written, with
//   the peak memory of both runs (200 passes as well, to show that memory does not grow with
//   passes). bench/against_cat.sh makes the same comparison with hyperfine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chaining/chain_elements.h"
#include "depth/depth_passes.h"
#include "driver/chain_reports.h"
#include "exchange/drawing_data.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
#include "platform/console.h"
#include "platform/dos_text_reader.h"
#include "platform/dos_text_writer.h"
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
        ChainReports reports(
            [&](const PathMove& move) { bench.nc.WriteMotionBlock(bench.info, move); }, bench.marks,
            bench.console, BreakReporting{});
        const ChainState state = ChainElements(chained, settings, Point{}, reports);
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

// The intermediate file of the 999-gon below, as the recorder writes it, in the default word
// form: every pass reads 1001 lines and writes 999 blocks.
void WriteDepthIntermediateFile(const fs::path& folder, int passes) {
    std::ofstream file(folder / "kopa_tmp.$$$", std::ios::binary);
    file << "##0X100000Y0Z10000\t||ABS||100.000000,0.000000\r\n##1 pen\x95\xCF\x8DX   : 1\r\n";
    constexpr int kSides = 999;
    char line[160];
    for (int i = 1; i <= kSides; ++i) {
        const double angle = 2.0 * 3.141592653589793 * (i % kSides) / kSides;
        const double x = 100.0 * std::cos(angle);
        const double y = 100.0 * std::sin(angle);
        std::snprintf(line, sizeof line, "G01X%.0fY%.0f\t||ABS||%f,%f\r\n", x * 1000, y * 1000, x,
                      y);
        file << line;
    }
    file << "##2 \x8AJ\x8En\x8D\x82\x82\xB3  : 0.000000\r\n##3 \x82y\x90[\x82\xB3    : "
         << -0.5 * passes << "\r\n##8 \x8FI\x97\xB9 : \r\n";
}

void BM_ExpandTwoThousandPasses(benchmark::State& benchmarkState) {
    const fs::path folder = ScratchFolder("passes");
    WriteDepthIntermediateFile(folder, 2000);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    for (auto _ : benchmarkState) {
        // Not the freeing of the last program's pages.
        benchmarkState.PauseTiming();
        fs::remove("out.nc");
        benchmarkState.ResumeTiming();
        BenchmarkRun bench(folder);
        bench.info.rapidHeight = 10.0f;
        bench.info.approachOffset = 2.0f;
        // A plain file, as the program's output is: its passes reach it in batches.
        const std::unique_ptr<platform::DosTextWriter> output =
            platform::DosTextWriter::Create("out.nc");
        NcWriter nc(*output, bench.console, NcSettings{});
        PassExpansion expansion{nc, bench.info, bench.console};
        ExpandDepthPasses(expansion);
        output->Close();
    }
    benchmarkState.counters["program_MB"] = static_cast<double>(fs::file_size("out.nc")) / 1e6;
    fs::current_path(previous);
    fs::remove_all(folder);
}
BENCHMARK(BM_ExpandTwoThousandPasses)->Unit(benchmark::kMillisecond);

double SecondsOfProcess(const fs::path& folder, const std::vector<std::string>& arguments,
                        const char* outputFile) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::FILE* sink = std::freopen(outputFile, "w", stdout);
        if (sink == nullptr) _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Through GNU time: a child of this process would count the pages it shared with it before
// its exec.
double PeakKilobytesOfProcess(const fs::path& folder, const std::vector<std::string>& arguments,
                              const char* outputFile) {
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", "peak.txt"};
    timed.insert(timed.end(), arguments.begin(), arguments.end());
    SecondsOfProcess(folder, timed, outputFile);
    std::ifstream peak(folder / "peak.txt");
    double kilobytes = 0;
    peak >> kilobytes;
    return kilobytes;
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

// The lines of WorstOrderTable as a drawing.
void WriteWorstOrderDrawing(const fs::path& folder) {
    std::ofstream drawing(folder / "jwc_temp.txt", std::ios::binary);
    drawing << "hq\r\nhp1   0 0\r\nhp2   0 0\r\nhp3   0 -10\r\nlt1\r\nlc1\r\n";
    for (int i = 999; i >= 0; --i) drawing << " " << i << " 0 " << i + 1 << " 0\r\n";
}

// The converter's run against cat copying the program it wrote, the old program deleted
// before each so that neither frees its pages; the console goes to a file.
void CompareWithCat(benchmark::State& benchmarkState, const std::string& name,
                    const std::function<void(const fs::path&)>& writeDrawing,
                    const std::vector<std::string>& switches) {
    const fs::path folder = ScratchFolder(name);
    std::vector<std::string> kopa = {KOPA_BINARY};
    kopa.insert(kopa.end(), switches.begin(), switches.end());
    kopa.push_back("out.nc");
    const std::vector<std::string> copy = {"cat", "out.nc"};
    double kopaSeconds = 0;
    double copySeconds = 0;
    for (auto _ : benchmarkState) {
        writeDrawing(folder);
        fs::remove(folder / "out.nc");
        fs::remove(folder / "copy.nc");
        const double seconds = SecondsOfProcess(folder, kopa, "console.txt");
        kopaSeconds += seconds;
        copySeconds += SecondsOfProcess(folder, copy, "copy.nc");
        benchmarkState.SetIterationTime(seconds);
    }
    benchmarkState.counters["program_MB"] =
        static_cast<double>(fs::file_size(folder / "out.nc")) / 1e6;
    benchmarkState.counters["ratio_to_cat"] = kopaSeconds / copySeconds;
    writeDrawing(folder);
    benchmarkState.counters["peak_kB"] = PeakKilobytesOfProcess(folder, kopa, "console.txt");
    benchmarkState.counters["cat_peak_kB"] = PeakKilobytesOfProcess(folder, copy, "copy.nc");
    fs::remove_all(folder);
}

void BM_DepthRunAgainstCat(benchmark::State& benchmarkState) {
    const int passes = static_cast<int>(benchmarkState.range(0));
    CompareWithCat(benchmarkState, "depth-" + std::to_string(passes),
                   [passes](const fs::path& folder) { WriteDepthDrawing(folder, passes); }, {"-Z"});
}
BENCHMARK(BM_DepthRunAgainstCat)
    ->Arg(200)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_WorstOrderRunAgainstCat(benchmark::State& benchmarkState) {
    CompareWithCat(benchmarkState, "worst-order", WriteWorstOrderDrawing, {});
}
BENCHMARK(BM_WorstOrderRunAgainstCat)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

}  // namespace
}  // namespace kopa

BENCHMARK_MAIN();
