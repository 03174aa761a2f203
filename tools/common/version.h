// The version the companion programs report: that of the project they are built with.
#pragma once

#ifndef KOPA_TOOLS_VERSION
#define KOPA_TOOLS_VERSION "unknown"
#endif

namespace kopa::tools {

inline constexpr const char* kVersion = KOPA_TOOLS_VERSION;

}  // namespace kopa::tools
