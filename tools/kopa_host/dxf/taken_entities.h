// The entities kopa-host takes from a drawing: the reader counts every other one as left out,
// and the warning about those names the figures that are cut.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace kopa::tools {

// The figures the path is made of, inserts of blocks of them too, in the order the warning
// names them.
const std::vector<std::string>& CutFigureEntities();
// The texts: read for depth notes and the file names a drawing gives, never cut.
const std::vector<std::string>& TextEntities();
// Those, and the records that only frame them (vertices, attributes, blocks, section ends).
const std::set<std::string>& TakenRecords();

}  // namespace kopa::tools
