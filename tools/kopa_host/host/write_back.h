// What the converter wrote back into jwc_temp.txt: break circles, messages and notes.
#pragma once

#include <string>
#include <vector>

#include "geometry/geometry.h"

namespace kopa::tools {

struct WriteBackCircle {
    Point centre;
    double radius = 0;
};

struct WriteBackText {
    Point at;
    std::string utf8;
};

struct WriteBack {
    // The file still begins with "hq": the converter stopped before it wrote anything back.
    bool untouched = false;
    std::vector<WriteBackCircle> circles;
    std::vector<std::string> messages;  // "h#" records, UTF-8
    std::vector<std::string> errors;    // "he" records, UTF-8
    std::vector<WriteBackText> notes;   // "ch" records
};

WriteBack ReadWriteBack(const std::string& bytes);

// The write-back in words, one item a line, in UTF-8. `origin` turns drawing coordinates
// into the program's.
std::vector<std::string> DescribeWriteBack(const WriteBack& writeBack, Point origin);

}  // namespace kopa::tools
