/*
 * Formats into a small stack buffer first and repeats the work in a string of the exact size only
 * when the reported length does not fit.
 */
#include "platform/format.h"

#include <cstdarg>
#include <cstdio>

namespace kopa::platform {

std::string FormatText(const char* format, ...) {
    char small[128];
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;
    // The first vsnprintf uses up its argument list, so a second pass needs its own.
    va_copy(copy, arguments);
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    std::string text;
    if (length < 0) {
        va_end(copy);
        return text;
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, copy);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(copy);
    return text;
}

}  // namespace kopa::platform
