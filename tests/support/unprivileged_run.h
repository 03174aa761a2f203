// Running the converter as an ordinary user. Tests run as root in CI, and root ignores file
// permissions; the converter is then started as "nobody", from a copy of the binary that user
// can reach, in a folder given to that user.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/test_host.h"

namespace kopa::testing {

bool RunningAsRoot();

// The converter binary copied where every user can run it, for the whole test process.
const std::string& ReachableBinary();

// Gives the folder and everything in it to the unprivileged user (as root; otherwise the
// folder is already ours).
void GiveToUnprivilegedUser(const TestHost& host);

// The permission bits of a file in the host's folder; the empty name: of the folder itself.
void SetMode(const TestHost& host, const std::string& name, mode_t mode);

// Runs the binary in the host's folder as the unprivileged user; console and files as
// TestHost::RunProgram hands them back.
HostRun RunUnprivileged(const TestHost& host, const std::vector<std::string>& arguments);

}  // namespace kopa::testing
