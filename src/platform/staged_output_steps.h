// The steps of a staged output that each system takes its own way, for the parts they share.
#pragma once

#include <cstdio>
#include <string>

namespace kopa::platform::staging {

// A new file of that name and no other, never through a link; a leftover of a run that was
// killed is removed first where removeLeftover.
std::FILE* CreateNewFile(const std::string& name, bool removeLeftover);
// After CreateNewFile failed: true when the name was taken, so that another may be free.
bool FreeNameTaken();
// A temporary file of the system's temporary folder; its name in temporaryName.
std::FILE* CreateInTemporaryFolder(std::string& temporaryName);
// The staged program renamed over the output, with the permission bits of an existing one.
bool RenameOverOutput(const std::string& temporaryName, const std::string& name, bool outputExists);
void CloseHeldOutput(int descriptor);

// The staged program beside the output: under its first name, a leftover of that name removed,
// or under another free one where the leftover stays (a folder); never over anything else.
std::FILE* CreateBesideOutput(const std::string& target, std::string& temporaryName);

}  // namespace kopa::platform::staging
