// One run of kopa-host: DXF drawing in, exchange file written, converter run, write-back
// reported, pictures drawn.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kopa::tools {

int RunKopaHost(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace kopa::tools
