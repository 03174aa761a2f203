// Runs that need more than files in a folder: folders in place of files, permissions, a full
// disk, and inputs too large to keep as fixtures (generated here), all through the real binary.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace kopa::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCasesFolder = KOPA_E2E_DIR;

// Console texts in UTF-8, turned into Shift-JIS by Console().
const std::string kBanner =
    "\n\n   ＫＯＰＡ   Ver. 0.40  \n\n NC converter for JW_CAD drawings (GPL-2.0-or-later)\n";
const std::string kWait = "＊＊ しばらくお待ち下さい ＊＊\r";
const std::string kChaining = "\x1B[>5h\n                                   \n";

std::string Report(int code, const std::string& message) {
    return "\a\n ### エラー " + std::to_string(code) + " ### \n\n" + message + "\n";
}

std::string Console(const std::string& utf8) { return ToShiftJis(utf8); }

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// A machining information file or drawing of the end-to-end cases, as the host writes it.
std::string SharedFile(const std::string& name) {
    return DosLines(ToShiftJis(ReadBytes(kCasesFolder / "shared" / name)));
}

// The file names left in the folder, for a readable failure.
std::string Names(const std::map<std::string, std::string>& files) {
    std::string names;
    for (const auto& [name, bytes] : files) names += " " + name;
    return names.empty() ? " (none)" : names;
}

// Every file left behind, byte for byte, and no other.
void ExpectFiles(const HostRun& run, const std::map<std::string, std::string>& expected) {
    EXPECT_EQ(Names(expected), Names(run.files)) << "files left in the folder";
    for (const auto& [name, bytes] : expected) {
        const auto actual = run.files.find(name);
        if (actual == run.files.end()) continue;
        EXPECT_TRUE(bytes == actual->second)
            << "file " << name << "\n  expected: " << ReadableShiftJis(bytes)
            << "\n  got:      " << ReadableShiftJis(actual->second);
    }
}

std::string Fixture(const std::string& utf8) { return DosLines(ToShiftJis(utf8)); }

// A drawing with one cutting line from the start point, converted without a break.
const std::string kOneLine = Fixture("hq\nlt1\nlc1\n 0 0 10 0\n");

// ---------------------------------------------------------------------------------------------
// Running as an ordinary user. Tests run as root in CI, and root ignores file permissions; the
// converter is then started as "nobody", from a copy of the binary that user can reach, in a
// folder given to that user.

constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

bool RunningAsRoot() { return geteuid() == 0; }

const std::string& ReachableBinary() {
    // Kept until the exit handler has removed the folder, so never destroyed.
    static const std::string* const folder = [] {
        std::string name = (fs::temp_directory_path() / "kopa-binary-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        fs::permissions(name, fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
        fs::copy_file(ConverterBinary(), fs::path(name) / "kopa");
        std::atexit([] {
            std::error_code error;
            fs::remove_all(*folder, error);
        });
        return new std::string(name);
    }();
    static const std::string binary = (fs::path(*folder) / "kopa").string();
    return binary;
}

// Gives the folder and everything in it to the unprivileged user (as root; otherwise the
// folder is already ours).
void GiveToUnprivilegedUser(const TestHost& host) {
    if (!RunningAsRoot()) return;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host.Folder())) {
        if (lchown(entry.path().c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0) {
            throw std::runtime_error("lchown failed");
        }
    }
    if (chown(host.Folder().c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0) {
        throw std::runtime_error("chown failed");
    }
}

void SetMode(const TestHost& host, const std::string& name, mode_t mode) {
    const std::string path = name.empty() ? host.Folder() : host.Folder() + "/" + name;
    if (chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod failed: " + path);
}

// Runs the binary in the host's folder as the unprivileged user; console and files as
// TestHost::RunProgram hands them back.
HostRun RunUnprivileged(const TestHost& host, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{ReachableBinary()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        if (RunningAsRoot()) {
            if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedGroup) != 0 ||
                setuid(kUnprivilegedUser) != 0) {
                _exit(126);
            }
        }
        if (chdir(host.Folder().c_str()) != 0) _exit(127);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const int nullInput = open("/dev/null", O_RDONLY);
        dup2(nullInput, STDIN_FILENO);
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        alarm(120);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    HostRun result;
    char buffer[65536];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        result.console.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Let root read and later remove everything again.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host.Folder())) {
        if (entry.is_directory()) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
    }
    fs::permissions(host.Folder(), fs::perms::owner_all, fs::perm_options::add, error);
    result.files = host.Files();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be created, opened, renamed or deleted.

TEST(FileSystemFaults, OutputNameTakenByAFolder) {
    TestHost host;
    host.WriteFile("jwc_temp.txt", kOneLine);
    host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
    fs::create_directory(fs::path(host.Folder()) / "out.nc");
    const HostRun run = host.RunProgram({"out.nc"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.console, Console(kBanner + kWait + Report(2, "出力ファイルがオープン出来ません")));
    ExpectFiles(run, {{"jwc_temp.txt", kOneLine}, {"kopa.cfg", SharedFile("milling.cfg")}});
}

// A folder named kopa.$$2 that cannot be deleted: the drawing cannot take that name, and a
// jwc_temp.txt created anew would empty the host's only copy of it.
TEST(FileSystemFaults, KeptCopyNameTakenByAFolderLeavesTheDrawingUntouched) {
    TestHost host;
    host.WriteFile("jwc_temp.txt", kOneLine);
    host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
    fs::create_directories(fs::path(host.Folder()) / "kopa.$$2" / "inside");
    const HostRun run = host.RunProgram({"out.nc"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.console,
              Console(kBanner + kWait +
                      Report(5, "ファイル名が見つかりません 又はオープン出来ません")));
    ExpectFiles(run, {{"jwc_temp.txt", kOneLine},
                      {"kopa.cfg", SharedFile("milling.cfg")},
                      {"out.nc", ""}});
}

TEST(FileSystemFaults, IntermediateFileNameTakenByAFolder) {
    TestHost host;
    host.WriteFile("jwc_temp.txt", kOneLine);
    host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
    fs::create_directory(fs::path(host.Folder()) / "kopa_tmp.$$$");
    const HostRun run = host.RunProgram({"-G", "out.nc"});
    EXPECT_EQ(run.status, 14);
    EXPECT_EQ(run.console, Console(kBanner + Report(14, "tmpファイルがオープン出来ません")));
    ExpectFiles(run, {{"jwc_temp.txt", kOneLine}, {"kopa.cfg", SharedFile("milling.cfg")}});
}

// The same folder as the host leaves it, made unwritable or a file unreadable for the user
// the converter runs as. Every stop comes before jwc_temp.txt is given another name.
TEST(FileSystemFaults, PermissionsRefusedBeforeTheDrawingIsReplaced) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void(const TestHost&)> restrict;
        int status;
        std::string console;
        std::map<std::string, std::string> filesLeft;  // besides the untouched inputs
    };
    const std::string cfg = SharedFile("milling.cfg");
    const auto readOnlyFolder = [](const TestHost& host) { SetMode(host, "", 0555); };
    const Case cases[] = {
        {"output in a read-only folder",
         {"out.nc"},
         readOnlyFolder,
         2,
         kBanner + kWait + Report(2, "出力ファイルがオープン出来ません"),
         {}},
        {"intermediate file in a read-only folder",
         {"-G", "out.nc"},
         readOnlyFolder,
         14,
         kBanner + Report(14, "tmpファイルがオープン出来ません"),
         {}},
        {"unreadable machining information file",
         {"out.nc"},
         [](const TestHost& host) { SetMode(host, "kopa.cfg", 0); },
         19,
         kBanner + kWait + Report(19, "加工情報ファイルがオープン出来ません") + "kopa.cfg\n",
         {{"out.nc", ""}}},
        {"unreadable drawing",
         {"out.nc"},
         [](const TestHost& host) { SetMode(host, "jwc_temp.txt", 0); },
         5,
         kBanner + Report(5, "ファイル名が見つかりません 又はオープン出来ません"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.WriteFile("jwc_temp.txt", kOneLine);
        host.WriteFile("kopa.cfg", cfg);
        GiveToUnprivilegedUser(host);
        c.restrict(host);
        const HostRun run = RunUnprivileged(host, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.console, Console(c.console));
        std::map<std::string, std::string> expected = c.filesLeft;
        expected.emplace("jwc_temp.txt", kOneLine);
        expected.emplace("kopa.cfg", cfg);
        ExpectFiles(run, expected);
    }
}

// In a read-only folder an old kopa.$$2 (left by a -T run) can be neither deleted nor replaced,
// but it still opens, and jwc_temp.txt itself is writable: creating it anew would empty the
// host's drawing while the old copy stood in for it.
TEST(FileSystemFaults, OldKeptCopyInAReadOnlyFolderLeavesTheDrawingUntouched) {
    TestHost host;
    const std::string oldDrawing = Fixture("hq\nhs 9\nlg0\n");
    host.WriteFile("jwc_temp.txt", kOneLine);
    host.WriteFile("kopa.cfg", SharedFile("milling.cfg"));
    host.WriteFile("kopa.$$2", oldDrawing);
    fs::create_directory(fs::path(host.Folder()) / "programs");
    GiveToUnprivilegedUser(host);
    SetMode(host, "", 0555);
    const HostRun run = RunUnprivileged(host, {"programs/out.nc"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.console,
              Console(kBanner + kWait +
                      Report(5, "ファイル名が見つかりません 又はオープン出来ません")));
    ExpectFiles(run, {{"jwc_temp.txt", kOneLine},
                      {"kopa.$$2", oldDrawing},
                      {"kopa.cfg", SharedFile("milling.cfg")}});
    EXPECT_EQ(ReadBytes(fs::path(host.Folder()) / "programs" / "out.nc"), "");
}

// In a folder with the sticky bit a user cannot delete another user's file: the intermediate
// file, made by root beforehand and writable for all, is written by the run but stays at the
// end. That is error 22, never success; the program itself is complete.
TEST(FileSystemFaults, IntermediateFileThatCannotBeDeletedIsAnError) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "needs root, to give the intermediate file an owner other than the "
                        "user the converter runs as";
    }
    struct Case {
        const char* name;
        std::string switches;
        std::string drawing;
        std::string cfg;
    };
    const Case cases[] = {
        {"lathe", "-G", kOneLine, SharedFile("milling.cfg")},
        {"depth", "-Z", SharedFile("depth-example.jwc"), SharedFile("depth.cfg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost reference;
        reference.WriteFile("jwc_temp.txt", c.drawing);
        reference.WriteFile("kopa.cfg", c.cfg);
        const HostRun complete = reference.RunProgram({c.switches, "out.nc"});
        ASSERT_EQ(complete.status, 0);
        TestHost kept;
        kept.WriteFile("jwc_temp.txt", c.drawing);
        kept.WriteFile("kopa.cfg", c.cfg);
        const HostRun testMode = kept.RunProgram({c.switches, "-T", "out.nc"});
        ASSERT_EQ(testMode.status, 0);

        TestHost host;
        host.WriteFile("jwc_temp.txt", c.drawing);
        host.WriteFile("kopa.cfg", c.cfg);
        GiveToUnprivilegedUser(host);
        host.WriteFile("kopa_tmp.$$$", "");
        SetMode(host, "kopa_tmp.$$$", 0666);
        if (chown(host.Folder().c_str(), 0, 0) != 0) FAIL() << "chown failed";
        SetMode(host, "", 01777);
        const HostRun run = RunUnprivileged(host, {c.switches, "out.nc"});
        EXPECT_EQ(run.status, 22);
        EXPECT_EQ(run.console, complete.console + Console(Report(22, "FILE ERROR!!")));
        ExpectFiles(run, {{"jwc_temp.txt", ""},
                          {"kopa.cfg", c.cfg},
                          {"kopa_tmp.$$$", testMode.files.at("kopa_tmp.$$$")},
                          {"out.nc", complete.files.at("out.nc")}});
    }
}

}  // namespace
}  // namespace kopa::testing
