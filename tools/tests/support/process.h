// Runs a program of the build in a folder, the way a user runs it in a terminal.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kopa::tools::testing {

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `program` with `arguments` in `folder`, with the locale LC_ALL=`locale` and the
// variables of `environment` set.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::string& locale = "C.UTF-8",
                         const Environment& environment = {});

// A program started and left running, its standard output on a pipe that the caller reads
// or closes; its standard error is this process's.
struct StartedProcess {
    int process = -1;
    int output = -1;
};

// Starts `program` as RunProcess runs it, but does not wait for it.
StartedProcess StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& folder, const std::string& locale = "C.UTF-8",
                            const Environment& environment = {});

}  // namespace kopa::tools::testing
