// The table of texts read as its source: every literal, decoded from Shift-JIS, must be the
// text its comment shows, so a wrong byte shows here as the text the user would read.
#include "base/texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace kopa {
namespace {

struct Entry {
    int line = 0;
    std::string name;
    std::string comment;  // between the quotes, escapes as written
    std::string bytes;    // the literal's bytes, its pieces joined
};

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The escapes the table uses. A hexadecimal escape takes every hex digit that follows, as the
// compiler reads it.
std::string Unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        const char escape = text.at(++i);
        switch (escape) {
            case 'n':
                bytes += '\n';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 't':
                bytes += '\t';
                break;
            case 'a':
                bytes += '\a';
                break;
            case '\\':
            case '"':
                bytes += escape;
                break;
            case 'x': {
                std::size_t end = i + 1;
                while (end < text.size() && IsHexDigit(text[end])) ++end;
                bytes += static_cast<char>(std::stoi(text.substr(i + 1, end - i - 1), nullptr, 16));
                i = end - 1;
                break;
            }
            default:
                ADD_FAILURE() << "unknown escape \\" << escape << " in " << text;
        }
    }
    return bytes;
}

// The pieces "..." "..." of a literal up to its semicolon, each unescaped on its own.
std::string LiteralBytes(const std::string& declaration, std::size_t start) {
    std::string bytes;
    std::size_t i = start;
    while (true) {
        while (i < declaration.size() && declaration[i] == ' ') ++i;
        if (i >= declaration.size() || declaration[i] != '"') break;
        std::size_t end = i + 1;
        while (end < declaration.size() && declaration[end] != '"') {
            end += declaration[end] == '\\' ? 2 : 1;
        }
        bytes += Unescape(declaration.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    EXPECT_EQ(declaration.substr(i), ";") << declaration;
    return bytes;
}

std::vector<Entry> ReadTable() {
    std::ifstream file(std::string(KOPA_SOURCE_DIR) + "/src/base/texts.h");
    EXPECT_TRUE(file) << "the source of the table is not found";
    const std::string kCommentStart = "// \"";
    const std::string kDeclarationStart = "inline constexpr char ";
    std::vector<Entry> entries;
    std::string previous;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number, previous = line) {
        if (!line.starts_with(kDeclarationStart)) continue;
        Entry entry;
        entry.line = number;
        const std::size_t nameEnd = line.find("[] = ");
        entry.name = line.substr(kDeclarationStart.size(), nameEnd - kDeclarationStart.size());
        EXPECT_TRUE(previous.starts_with(kCommentStart) && previous.ends_with("\""))
            << entry.name << " has no comment with its text above it";
        if (previous.size() > kCommentStart.size()) {
            entry.comment =
                previous.substr(kCommentStart.size(), previous.size() - kCommentStart.size() - 1);
        }
        entry.bytes = LiteralBytes(line, nameEnd + 5);
        entries.push_back(entry);
    }
    return entries;
}

TEST(Texts, EveryTextReadsAsItsComment) {
    const std::vector<Entry> entries = ReadTable();
    ASSERT_FALSE(entries.empty());
    std::set<std::string> names;
    for (const Entry& entry : entries) {
        SCOPED_TRACE("texts.h:" + std::to_string(entry.line) + " " + entry.name);
        EXPECT_TRUE(names.insert(entry.name).second) << "a second text of this name";
        EXPECT_EQ(testing::FromShiftJis(entry.bytes), Unescape(entry.comment));
    }
}

}  // namespace
}  // namespace kopa
