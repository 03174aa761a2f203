// A Run whose output and intermediate files lie in a fresh folder, for tests of the writers.
#pragma once

#include <string>

#include "base/stop.h"
#include "platform/console.h"
#include "state/run.h"
#include "support/test_host.h"

namespace kopa::testing {

class RunFixture {
  public:
    RunFixture();
    Run& run() { return run_; }
    platform::CapturingConsole& console() { return console_; }
    TestHost& host() { return host_; }

    // Closes the file and returns its text with CR LF taken back to one newline.
    std::string OutputText();
    std::string IntermediateText();
    // Opens the machining information file from a UTF-8 text with LF line ends.
    void UseMachiningInfo(const std::string& text);

  private:
    TestHost host_;
    platform::CapturingConsole console_;
    Run run_;
};

// The status of the stop a callable ends with, or -1 when it returns.
template <typename Callable>
int StopStatusOf(Callable&& callable) {
    try {
        callable();
    } catch (const RunStop& stop) {
        return stop.status;
    }
    return -1;
}

}  // namespace kopa::testing
