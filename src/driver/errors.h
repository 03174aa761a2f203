// Numbered errors with fixed texts, and the one stop path of a run.
#pragma once

#include "platform/console.h"

namespace kopa {

struct Run;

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
    kErrorIntermediateLine = 99,
};

// Thrown to leave a run from anywhere; the run catches it at its top, flushes and closes
// every open file, deletes only an unfinished program and returns the status.
struct RunStop {
    int status;
};

// Prints the error banner and the message of the code; never stops by itself.
void ReportError(platform::Console& console, int code);

[[noreturn]] void StopRun(int status);

// ReportError, then the stop with the code as exit status.
[[noreturn]] void FailWithError(Run& run, int code);

}  // namespace kopa
