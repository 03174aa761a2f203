/*
 * Checks numbers typed on a command line and settles a program's exit status outside its normal
 * work. Decimal text passes a grammar check first, then conversion, then a range check, so words
 * such as nan never reach the conversion. The functions keep no state between calls; messages go
 * to the streams handed in.
 */
#include "cli/command_line.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <exception>

#include "kopa_version.h"

namespace kopa::tools {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        // The digits on both sides of the point count together: "5." gives 1 + 0 and ".5" gives 0
        // + 1, while "." gives 0 and is refused below.
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

std::optional<double> ParseDecimalNumber(std::string_view text) {
    if (!IsDecimalNumber(text)) return std::nullopt;
    // from_chars reads the same in every locale, but takes no plus sign.
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // A double reaches much further than a float, so 3.5e38 converts without error and is refused
    // only here.
    if (!(std::fabs(value) <= FLT_MAX)) return std::nullopt;
    return value;
}

std::optional<int> AnswerInsteadOfRunning(const char* program,
                                          const std::optional<std::string>& error,
                                          const StandardOptions& options, const char* usage,
                                          int usageStatus, std::ostream& out, std::ostream& err) {
    // The error comes first, so a bad command line that also holds --help still ends with
    // usageStatus.
    if (error) {
        err << program << ": " << *error << "\n\n" << usage;
        return usageStatus;
    }
    if (options.help) {
        out << usage;
        return 0;
    }
    if (options.version) {
        out << program << " " << kVersion << "\n";
        return 0;
    }
    return std::nullopt;
}

int RunReportingInternalErrors(const char* program, const std::function<int()>& run,
                               std::ostream& err) {
    try {
        return run();
    } catch (const std::exception& error) {
        err << program << ": internal error: " << error.what() << "\n";
    } catch (...) {
        err << program << ": internal error: an exception of unknown type\n";
    }
    err.flush();
    return kStatusInternalError;
}

std::optional<int> ParseMaxDigits(const std::optional<std::string>& text) {
    constexpr int kMostDigits = 100;
    // Three digits at most keep std::stoi within int, so it cannot throw; refused text becomes 0,
    // which the range check turns down. "007" gives 7, "0100" is too long.
    const bool digitsOnly = text && !text->empty() && text->size() <= 3 &&
                            text->find_first_not_of("0123456789") == std::string::npos;
    const int digits = digitsOnly ? std::stoi(*text) : 0;
    if (digits < 1 || digits > kMostDigits) return std::nullopt;
    return digits;
}

}  // namespace kopa::tools
