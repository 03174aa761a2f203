// A machine profile is a machining information file whose comment lines also tell kopa-host
// and kopa-view which controller it is for and which converter switches it needs:
//     ' kopa-host: dialect=grbl switches=-J
// The converter skips the line as any other comment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kopa::tools {

struct ProfileDialect {
    // As written, which need not be any dialect's name: the caller says what it expected.
    std::string dialectName;
    // Each blank-separated word after switches=, up to the next key=value word.
    std::vector<std::string> switches;
};

// The settings of one line of a profile, or nothing when the line is not a kopa-host comment
// line. A line end (LF or CR LF) is allowed.
std::optional<ProfileDialect> ProfileDialectLine(std::string_view line);

// The first kopa-host comment line among the comments that follow a profile file's signature
// line, before its first section; or nothing.
std::optional<ProfileDialect> FindProfileDialect(std::string_view fileText);

}  // namespace kopa::tools
