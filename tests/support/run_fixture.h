// The parts of a run for the unit tests: a fresh folder for the files that must be real, a
// console that keeps what the parts print, and the machining information file.
#pragma once

#include <string>

#include "base/stop.h"
#include "machining_info/machining_info_file.h"
#include "platform/console.h"
#include "support/test_host.h"

namespace kopa::testing {

class RunFixture {
  public:
    RunFixture() : info_(console_) {}
    platform::CapturingConsole& console() { return console_; }
    TestHost& host() { return host_; }
    MachiningInfo& info() { return info_; }

    // Opens the machining information file from a UTF-8 text with LF line ends.
    void UseMachiningInfo(const std::string& text);

  private:
    TestHost host_;
    platform::CapturingConsole console_;
    MachiningInfo info_;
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
