/*
 * Puts a test's settings on disk in the host's encoding and line ends, then opens them through the
 * program's own reader.
 */
#include "support/run_fixture.h"

namespace kopa::testing {

void RunFixture::UseMachiningInfo(const std::string& text) {
    host_.WriteHostText("kopa.cfg", text);
    info_.file = platform::DosTextReader::Open(host_.Folder() + "/kopa.cfg");
}

}  // namespace kopa::testing
