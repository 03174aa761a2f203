// The texts of a DXF file as plain UTF-8: the file's encoding, the \U+XXXX escapes, the
// %% codes of TEXT entities and the formatting codes of MTEXT entities.
#pragma once

#include <string>
#include <vector>

namespace kopa::tools {

// A text as the file holds it, in UTF-8. `version` is $ACADVER (AC1021, R2007, and later
// files are UTF-8), `codePage` is $DWGCODEPAGE (ANSI_1252 and the like; older files use it).
std::string DecodeDxfText(const std::string& raw, const std::string& version,
                          const std::string& codePage);

// %%d, %%p and %%c as the degree, plus-minus and diameter signs, %%% as %; %%u and %%o
// switch under- and overlining, which a plain text cannot show.
std::string TextSpecialCodes(const std::string& text);

// The plain lines of an MTEXT: paragraph and column breaks split it, stacked fractions read
// a/b, formatting codes and braces go.
std::vector<std::string> MTextLines(const std::string& text);

}  // namespace kopa::tools
