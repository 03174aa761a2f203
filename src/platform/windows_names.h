// Windows only: names as the wide-character calls take them.
#pragma once

#include <optional>
#include <string>

namespace kopa::platform {

// The name in the code page of the file functions (ANSI, or OEM where the program set it),
// as fopen reads it; nothing when it does not convert.
std::optional<std::wstring> WideName(const std::string& name);

}  // namespace kopa::platform
