// The comment line kopa-host writes before a contour for each of its holding tabs,
// "(TAB X12.5 Y0. W5. TOP-1.5)": the tab's place on the part's wall, its width along the wall
// and the height of its top, in the program's number form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/geometry.h"

namespace kopa::tools {

struct TabMark {
    Point at;
    double width = 0;
    double top = 0;
    int lineNumber = 0;
    std::string block;
    // The tab belongs to the contour that the moves from this one on cut.
    std::size_t firstMove = 0;
};

// One number of the comment as written: the reader turns it into millimetres by the number
// form and unit in force, as it does a coordinate.
struct TabNumber {
    double value = 0;
    bool hasDecimalPoint = false;
};

struct TabCommentNumbers {
    TabNumber x, y, width, top;
};

// Whether the text inside a comment's parentheses is a tab mark: it begins with "TAB" and a
// blank.
bool IsTabComment(std::string_view inside);

// The numbers of a tab mark, or why the comment is not one: every one of X, Y, W and TOP
// once, nothing else.
std::optional<std::string> ReadTabComment(std::string_view inside, TabCommentNumbers& numbers);

}  // namespace kopa::tools
