// One run of kopa-view: read an NC program, draw it, check it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kopa::tools {

// Exit statuses: 0 done, 1 the check found problems, 2 the command line or a file failed.
int RunKopaView(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace kopa::tools
