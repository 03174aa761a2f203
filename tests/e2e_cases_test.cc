// End-to-end cases: each folder under tests/e2e holds what the host hands over (in/, args)
// and what must be there afterwards (out/, console, status). Texts are kept in UTF-8 with LF
// line ends and turned into Shift-JIS with CR LF, as the host and the program write them;
// a file named *.raw is taken byte for byte. A line "NAME FILE" in the case's file `shared`
// puts tests/e2e/shared/FILE into the folder as NAME, so cases can share a drawing or a
// machining information file. out/NAME.same-as names the input NAME must still equal, or
// (as CASE/out/FILE) the expected file of another case that NAME must equal. Every file left in the
// folder is either expected in out/ or an unchanged input. A case with a file `old-output` runs a
// second time with the file it names already in the folder, holding an older program: that file is
// then an input like the others, so where out/ does not expect it, it must have stayed as it was.
// Set KOPA_UPDATE_E2E=1 to rewrite the expected files from what the program does (then read every
// changed file before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/file_bytes.h"
#include "support/test_host.h"

namespace kopa::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCasesFolder = KOPA_E2E_DIR;

// Console texts shared by many cases, written once.
const std::vector<std::pair<std::string, std::string>> kConsoleParts = {
    {"{usage}",
     "\n  JW_CADの外部変形からBAT起動して下さい\n"
     "  書式：KOPA (ｵﾌﾟｼｮﾝ) 出力ﾌｧｲﾙ名 \n"
     "     ｵﾌﾟｼｮﾝ\n"
     "\t -N :Ｎ番号付きで出力する  ( N0002 G01X0Y0...)\n"
     "\t -S :線が離れていても無理矢理繋げる \n"
     "\t -I :インクレメンタル(G91)で出力\n"
     "\t -M :G00の前後にM01-3を出力\n"
     "\t -J :実数（小数点）形式で出力\n"
     "\t -G :旋盤用出力 \n"
     "\t -D?:デリミタを変更 (D1 ;) (D2 ; + \\n)\n"
     "\t -C :CFGファイルの指定\n"
     "\t -Z :深さ(Z方向)を付加 \n"},
    {"{banner}",
     "\n\n   ＫＯＰＡ   Ver. 0.40  \n\n NC converter for JW_CAD drawings (GPL-2.0-or-later)\n"},
    {"{wait}", "＊＊ しばらくお待ち下さい ＊＊\r"},
    {"{chaining}", "\x1B[>5h\n                                   \n"},
    {"{version-line}", "kopa " KOPA_PROJECT_VERSION "\n"},
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    WriteFile(path, bytes);
}

bool IsRaw(const fs::path& path) { return path.extension() == ".raw"; }

// The bytes a fixture stands for, and the file name it stands for.
std::pair<std::string, std::string> LoadFixture(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    if (IsRaw(path)) return {path.stem().string(), bytes};
    return {path.filename().string(), DosLines(ToShiftJis(bytes))};
}

std::map<std::string, std::string> LoadFolder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".same-as") continue;
        files.insert(LoadFixture(entry.path()));
    }
    return files;
}

std::map<std::string, std::string> LoadInputs(const fs::path& caseFolder) {
    std::map<std::string, std::string> inputs = LoadFolder(caseFolder / "in");
    if (!fs::exists(caseFolder / "shared")) return inputs;
    std::istringstream lines(ReadFile(caseFolder / "shared"));
    for (std::string name, file; lines >> name >> file;) {
        inputs[name] = LoadFixture(kCasesFolder / "shared" / file).second;
    }
    return inputs;
}

std::string ExpandConsole(std::string text) {
    for (const auto& [name, part] : kConsoleParts) {
        for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
            text.replace(at, name.size(), part);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const char* replacement = next == 'r'    ? "\r"
                                      : next == 'a'  ? "\a"
                                      : next == 'e'  ? "\x1B"
                                      : next == '\\' ? "\\"
                                                     : nullptr;
            if (replacement != nullptr) {
                out += replacement;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return ToShiftJis(out);
}

std::string EscapeConsole(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\a') {
            out += "\\a";
        } else if (c == '\x1B') {
            out += "\\e";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    for (const auto& [name, part] : kConsoleParts) {
        std::string escapedPart;
        for (char c : part) {
            if (c == '\\')
                escapedPart += "\\\\";
            else if (c == '\x1B')
                escapedPart += "\\e";
            else if (c == '\r')
                escapedPart += "\\r";
            else
                escapedPart += c;
        }
        for (std::size_t at; (at = out.find(escapedPart)) != std::string::npos;) {
            out.replace(at, escapedPart.size(), name);
        }
    }
    return out;
}

std::vector<std::string> ReadArguments(const fs::path& caseFolder) {
    std::vector<std::string> arguments;
    std::istringstream lines(ReadFile(caseFolder / "args"));
    for (std::string line; std::getline(lines, line);) arguments.push_back(line);
    return arguments;
}

// The first line where the texts differ, readable in UTF-8.
std::string Difference(const std::string& expected, const std::string& actual) {
    std::istringstream expectedLines(expected);
    std::istringstream actualLines(actual);
    std::string e;
    std::string a;
    for (int line = 1;; ++line) {
        const bool moreExpected = static_cast<bool>(std::getline(expectedLines, e));
        const bool moreActual = static_cast<bool>(std::getline(actualLines, a));
        if (!moreExpected && !moreActual) return "(texts differ only in their last line end)";
        if (!moreExpected || !moreActual || e != a) {
            return "line " + std::to_string(line) +
                   "\n  expected: " + (moreExpected ? ReadableShiftJis(e) : "(end of text)") +
                   "\n  got:      " + (moreActual ? ReadableShiftJis(a) : "(end of text)");
        }
    }
}

// Writes the expected files of a case from what the program did.
void UpdateCase(const fs::path& caseFolder, const std::map<std::string, std::string>& inputs,
                const HostRun& run) {
    WriteBytes(caseFolder / "status", std::to_string(run.status) + "\n");
    fs::remove(caseFolder / "console");
    fs::remove(caseFolder / "console.raw");
    try {
        WriteBytes(caseFolder / "console", EscapeConsole(FromShiftJis(run.console)));
    } catch (const std::exception&) {
        WriteBytes(caseFolder / "console.raw", run.console);
    }
    fs::remove_all(caseFolder / "out");
    for (const auto& [name, bytes] : run.files) {
        const auto input = inputs.find(name);
        if (input != inputs.end() && input->second == bytes) continue;
        bool sameAsInput = false;
        for (const auto& [inputName, inputBytes] : inputs) {
            if (inputBytes == bytes) {
                WriteBytes(caseFolder / "out" / (name + ".same-as"), inputName + "\n");
                sameAsInput = true;
                break;
            }
        }
        if (sameAsInput) continue;
        std::string text;
        try {
            std::string lf;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
                lf += bytes[i];
            }
            text = FromShiftJis(lf);
            if (DosLines(ToShiftJis(text)) != bytes) throw std::runtime_error("not a text");
            WriteBytes(caseFolder / "out" / name, text);
        } catch (const std::exception&) {
            WriteBytes(caseFolder / "out" / (name + ".raw"), bytes);
        }
    }
}

const std::string kOldProgram = "%\r\nO0815 (the program of an earlier run)\r\nM30\r\n%\r\n";

struct CaseRun {
    std::string folder;
    bool withOldOutput = false;
};

void PrintTo(const CaseRun& c, std::ostream* out) {
    *out << c.folder << (c.withOldOutput ? ", with an old output" : "");
}

std::vector<CaseRun> CaseRuns() {
    std::vector<CaseRun> runs;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCasesFolder)) {
        if (!entry.is_directory() || !fs::exists(entry.path() / "args")) continue;
        const std::string folder = entry.path().filename().string();
        runs.push_back({folder, false});
        if (fs::exists(entry.path() / "old-output")) runs.push_back({folder, true});
    }
    std::sort(runs.begin(), runs.end(), [](const CaseRun& a, const CaseRun& b) {
        return std::tie(a.folder, a.withOldOutput) < std::tie(b.folder, b.withOldOutput);
    });
    return runs;
}

class EndToEnd : public ::testing::TestWithParam<CaseRun> {};

TEST_P(EndToEnd, LeavesExactlyTheExpectedFiles) {
    const fs::path caseFolder = kCasesFolder / GetParam().folder;
    std::map<std::string, std::string> inputs = LoadInputs(caseFolder);
    if (GetParam().withOldOutput) {
        std::string name = ReadFile(caseFolder / "old-output");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        inputs[name] = kOldProgram;
    }
    TestHost host;
    for (const auto& [name, bytes] : inputs) host.WriteFile(name, bytes);
    const HostRun run = host.RunProgram(ReadArguments(caseFolder));

    if (std::getenv("KOPA_UPDATE_E2E") != nullptr) {
        if (GetParam().withOldOutput) GTEST_SKIP() << "the case's first run writes its files";
        UpdateCase(caseFolder, inputs, run);
        GTEST_SKIP() << "expected files rewritten; read them before committing";
    }

    EXPECT_EQ(run.status, std::stoi(ReadFile(caseFolder / "status"))) << "exit status";
    const std::string expectedConsole = fs::exists(caseFolder / "console.raw")
                                            ? ReadFile(caseFolder / "console.raw")
                                            : ExpandConsole(ReadFile(caseFolder / "console"));
    EXPECT_EQ(expectedConsole, run.console)
        << "console, " << Difference(expectedConsole, run.console);

    std::map<std::string, std::string> expected = LoadFolder(caseFolder / "out");
    if (fs::exists(caseFolder / "out")) {
        for (const fs::directory_entry& entry : fs::directory_iterator(caseFolder / "out")) {
            if (entry.path().extension() != ".same-as") continue;
            std::string inputName = ReadFile(entry.path());
            while (!inputName.empty() && inputName.back() == '\n') inputName.pop_back();
            if (inputName.find('/') != std::string::npos) {
                expected[entry.path().stem().string()] =
                    LoadFixture(kCasesFolder / inputName).second;
                continue;
            }
            ASSERT_TRUE(inputs.count(inputName)) << entry.path() << " names no input";
            expected[entry.path().stem().string()] = inputs.at(inputName);
        }
    }
    for (const auto& [name, bytes] : inputs) expected.emplace(name, bytes);  // unchanged inputs

    for (const auto& [name, bytes] : expected) {
        const auto actual = run.files.find(name);
        if (actual == run.files.end()) {
            ADD_FAILURE() << "file " << name << " is missing";
            continue;
        }
        EXPECT_EQ(bytes, actual->second)
            << "file " << name << ", " << Difference(bytes, actual->second);
    }
    for (const auto& [name, bytes] : run.files) {
        EXPECT_TRUE(expected.count(name)) << "unexpected file " << name << ":\n"
                                          << ReadableShiftJis(bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(CaseRuns()),
                         [](const ::testing::TestParamInfo<CaseRun>& info) {
                             std::string name = info.param.folder;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return info.param.withOldOutput ? name + "_with_old_output" : name;
                         });

// Every exit status the program has is reached by at least one case here, or by the test named
// beside it (a run that needs more than a folder of files); and no case ends with a status the
// program does not have.
TEST(EndToEndCoverage, EveryExitStatusIsReached) {
    const std::map<int, std::string> statuses = {
        {0, ""},
        {1, ""},
        {2, ""},
        {3, ""},
        {4, "InputLimits.AThousandElementsInEveryMixAndNoMore"},
        {5, ""},
        {10, ""},
        {11, ""},
        {14, "FileSystemFaults.IntermediateFileNameTakenByAFolder"},
        {16, ""},
        {19, ""},
        {20, ""},
        {21, ""},
        {22, ""},
        {23, ""},
        {30, ""},
        {31, ""},
        {98, "RunKopa.AnExceptionOfTheLibraryClosesEveryFileAndKeepsTheOldProgram"},
        {99, ""},
    };
    std::map<int, std::string> firstCaseOfStatus;
    for (const CaseRun& run : CaseRuns()) {
        const int status = std::stoi(ReadFile(kCasesFolder / run.folder / "status"));
        EXPECT_TRUE(statuses.count(status))
            << run.folder << " ends with " << status << ", which is no status of the program";
        firstCaseOfStatus.emplace(status, run.folder);
    }
    for (const auto& [status, testElsewhere] : statuses) {
        if (!testElsewhere.empty()) continue;
        EXPECT_TRUE(firstCaseOfStatus.count(status)) << "no case ends with status " << status;
    }
}

}  // namespace
}  // namespace kopa::testing
