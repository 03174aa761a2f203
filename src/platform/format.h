// printf-family formatting into a string, for output that must match those formats byte for byte.
#pragma once

#include <string>

namespace kopa::platform {

#if defined(__MINGW32__)
// MinGW's own printf family is in use (__USE_MINGW_ANSI_STDIO), not msvcrt's.
__attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
FormatText(const char* format, ...);

}  // namespace kopa::platform
