/*
 * Runs two tables of cases, one through the number parser and one through the exception wrapper.
 * Each row holds an input and its expected result, and a loop compares them, so a new case is a
 * new row. Failures show the row's text or name.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>

namespace kopa::tools {
namespace {

struct NumberCase {
    const char* text;
    std::optional<double> value;
};

TEST(ParseDecimalNumber, TakesFiniteDecimalNumbersOnly) {
    // The limits are tried from both sides: 3.4e38 still fits a float and 3.5e38 does not, while
    // 1e-400 is too small even for a double.
    const NumberCase cases[] = {
        {"0", 0.0},
        {"-2.5", -2.5},
        {"+7", 7.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"-1.5E-2", -0.015},
        {"3.4e38", 3.4e38},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"nan", std::nullopt},
        {"-inf", std::nullopt},
        {"infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"1e400", std::nullopt},
        {"3.5e38", std::nullopt},  // beyond the float range
        {"-1e39", std::nullopt},
        {"1e-400", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        // The comparison is exact, with no tolerance; an empty optional equals only another empty
        // one, so a refusal is never mistaken for 0.
        EXPECT_EQ(ParseDecimalNumber(c.text), c.value) << "\"" << c.text << "\"";
    }
}

TEST(RunReportingInternalErrors, EndsEveryExceptionWithTheInternalErrorStatus) {
    struct Case {
        const char* name;
        std::function<int()> run;
        int status;
        // Empty for the run that ends normally, which also checks that nothing is written then.
        std::string message;
    };
    const Case cases[] = {
        {"a run that ends", [] { return 3; }, 3, ""},
        {"a standard exception",
         []() -> int { throw std::runtime_error("iconv cannot convert from UTF-8 to NOPE"); }, 70,
         "kopa-host: internal error: iconv cannot convert from UTF-8 to NOPE\n"},
        {"memory exhausted", []() -> int { throw std::bad_alloc(); }, 70,
         "kopa-host: internal error: std::bad_alloc\n"},
        {"anything else", []() -> int { throw 5; }, 70,
         "kopa-host: internal error: an exception of unknown type\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream err;
        EXPECT_EQ(RunReportingInternalErrors("kopa-host", c.run, err), c.status);
        EXPECT_EQ(err.str(), c.message);
    }
}

}  // namespace
}  // namespace kopa::tools
