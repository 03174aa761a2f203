// Numbered errors with fixed texts, and the one stop path of a run.
#pragma once

#include <string_view>

#include "platform/console.h"

namespace kopa {

enum ErrorCode : int {
    kErrorPathBroken = 1,
    kErrorOutputOpen = 2,
    kErrorInputFormat = 3,
    kErrorTooManyElements = 4,
    kErrorFileName = 5,
    kErrorSwitchForm = 10,
    kErrorSwitch = 11,
    kErrorTemporaryFile = 14,
    kErrorTooManyPasses = 16,
    kErrorConfigOpen = 19,
    kErrorConfigContent = 20,
    kErrorTolerance = 21,
    kErrorFile = 22,
    kErrorOutputName = 23,
    kErrorNoDepthNote = 30,
    kErrorDepthNotBelowStart = 31,
    // Anything that fails inside the program without a code of its own, such as memory that
    // runs out: reported with the message of the codes that have none.
    kErrorUnexpected = 98,
    kErrorIntermediateLine = 99,
};

// Thrown to leave a run from anywhere; the run catches it at its top, flushes and closes
// every open file, deletes only an unfinished program and returns the status.
struct RunStop {
    int status;
};

// Prints the error banner and the message of the code; never stops by itself. The message of
// error 4 names the kopa program's capacity.
void ReportError(platform::Console& console, int code);

// A stop without a report: the usage text (status 2) and a broken path (status 1) have been
// told on the console already.
[[noreturn]] void StopRun(int status);

// The report of the code, then the detail line when there is one (the name of a file, the
// code of a section, the switch refused), then the stop with the code as exit status.
[[noreturn]] void StopWithError(platform::Console& console, int code, std::string_view detail = {});

// Error 4, its message naming the capacity of the run's element table.
[[noreturn]] void StopWithTooManyElements(platform::Console& console, int capacity);

}  // namespace kopa
