// The entities kopa-host takes from a drawing: the reader counts every other one as left out,
// and the warning about those names these.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace kopa::tools {

// The figures and texts the reader's callbacks take, in the order the warning names them.
const std::vector<std::string>& TakenFigureEntities();
// Those, and the records that only frame them (vertices, attributes, blocks, section ends).
const std::set<std::string>& TakenRecords();

}  // namespace kopa::tools
