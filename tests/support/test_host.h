// A stand-in for the CAD host: writes the exchange file and the machining information file
// into a fresh folder, runs the converter there and hands back everything it left behind.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/element_capacity.h"
#include "support/dos_lines.h"
#include "support/scratch_folder.h"

namespace kopa::testing {

// Shift-JIS bytes of a UTF-8 text, and back. Throws std::runtime_error on bytes that do
// not convert.
std::string ToShiftJis(std::string_view utf8);
std::string FromShiftJis(std::string_view shiftJis);
// Shift-JIS to UTF-8 for messages, with bytes that do not convert shown as '?'.
std::string ReadableShiftJis(std::string_view shiftJis);

struct HostRun {
    int status = -1;
    std::string console;                       // raw bytes
    std::map<std::string, std::string> files;  // every file left in the folder, raw bytes
};

class TestHost {
  public:
    TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const std::string& Folder() const { return folder_.Path(); }
    void WriteFile(const std::string& name, std::string_view bytes);
    // A text in UTF-8 with LF line ends, written as the host writes: Shift-JIS, CR LF.
    void WriteHostText(const std::string& name, std::string_view utf8);
    std::map<std::string, std::string> Files() const;

    // Runs the converter binary (KOPA_TEST_BINARY, or the one built beside the tests; with
    // KOPA_TEST_RUNNER, e.g. "wine", put in front) in the folder with the arguments.
    HostRun RunProgram(const std::vector<std::string>& arguments) const;
    // Who a command runs as (by default the user of the tests), and a file size limit for it
    // with the signal of the limit ignored: a file then takes the bytes up to the limit and no
    // more, as on a full disk.
    struct ChildIdentity {
        int user = -1;
        int group = -1;
        long long fileSizeLimit = -1;  // none
    };
    // Runs a command in the folder with no input; hands back its status and console only.
    HostRun RunCommand(std::vector<std::string> command, const ChildIdentity& identity) const;
    HostRun RunCommand(std::vector<std::string> command) const {
        return RunCommand(std::move(command), ChildIdentity{});
    }
    // Runs the converter in the folder with its output on a pseudo-terminal that passes the
    // bytes unchanged, and the locale variables of the environment replaced by these
    // ("LC_ALL=C.UTF-8"; none: the C locale).
    HostRun RunOnTerminal(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& localeVariables) const;
    // Runs the converter inside this process, in the folder, with a table of this capacity.
    HostRun RunInProcess(const std::vector<std::string>& arguments,
                         int elementCapacity = kProgramElementCapacity) const;

  private:
    ScratchFolder folder_;
};

// The converter binary the end-to-end tests run.
std::string ConverterBinary();

}  // namespace kopa::testing
