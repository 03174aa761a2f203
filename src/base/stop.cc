#include "base/stop.h"

#include <array>
#include <string>

#include "base/element_capacity.h"
#include "base/texts.h"
#include "platform/format.h"

namespace kopa {

namespace {

struct ErrorMessage {
    int code;
    const char* message;
};

// The message of every code that has one of its own; each row names its code, so that a
// message cannot slide to the neighbouring code.
constexpr ErrorMessage kErrorMessages[] = {
    {kErrorPathBroken, texts::kMessagePathBroken},
    {kErrorOutputOpen, texts::kMessageOutputOpen},
    {kErrorInputFormat, texts::kMessageInputFormat},
    {kErrorTooManyElements, texts::kMessageTooManyElements},  // a format: the capacity goes in
    {kErrorFileName, texts::kMessageFileName},
    {kErrorSwitchForm, texts::kMessageSwitchForm},
    {kErrorSwitch, texts::kMessageSwitch},
    {kErrorTemporaryFile, texts::kMessageTemporaryFile},
    {kErrorConfigOpen, texts::kMessageConfigOpen},
    {kErrorConfigContent, texts::kMessageConfigContent},
    {kErrorTolerance, texts::kMessageTolerance},
    {kErrorFile, texts::kMessageFile},
    {kErrorOutputName, texts::kMessageOutputName},
    {kErrorNoDepthNote, texts::kMessageNoDepthNote},
    {kErrorDepthNotBelowStart, texts::kMessageDepthNotBelowStart},
};

// An exit status is one byte.
constexpr int kStatusCount = 256;

// The rows looked up by code; a code without a row (16, 98 and 99 among them) has the
// message of the codes that have none.
constexpr std::array<const char*, kStatusCount> MessagesByCode() {
    std::array<const char*, kStatusCount> byCode{};
    byCode.fill(texts::kMessageOther);
    for (const ErrorMessage& row : kErrorMessages) byCode[row.code] = row.message;
    return byCode;
}

constexpr bool EveryCodeOnce() {
    for (const ErrorMessage& row : kErrorMessages) {
        if (row.code <= 0 || row.code >= kStatusCount) return false;
        int rows = 0;
        for (const ErrorMessage& other : kErrorMessages) rows += other.code == row.code ? 1 : 0;
        if (rows != 1) return false;
    }
    return true;
}
static_assert(EveryCodeOnce(), "an error code without a status of its own, or with two rows");

constexpr std::array<const char*, kStatusCount> kMessageOfCode = MessagesByCode();

const char* MessageFor(int code) {
    return code >= 0 && code < kStatusCount ? kMessageOfCode[code] : texts::kMessageOther;
}

void ReportMessage(platform::Console& console, int code, std::string_view message) {
    console.Write(platform::FormatText(texts::kErrorBanner, code));
    console.Write(message);
    console.Write("\n");
}

std::string TooManyElementsMessage(int capacity) {
    return platform::FormatText(texts::kMessageTooManyElements, capacity);
}

}  // namespace

void ReportError(platform::Console& console, int code) {
    if (code == kErrorTooManyElements) {
        ReportMessage(console, code, TooManyElementsMessage(kProgramElementCapacity));
        return;
    }
    ReportMessage(console, code, MessageFor(code));
}

// Throwing instead of exiting unwinds the stack, so local objects between here and the handler are
// destroyed.
void StopRun(int status) { throw RunStop{status}; }

void StopWithError(platform::Console& console, int code, std::string_view detail) {
    ReportError(console, code);
    // The detail goes out as it comes, after the newline that ends the message; a caller that
    // wants its line ended includes the newline.
    if (!detail.empty()) console.Write(detail);
    StopRun(code);
}

void StopWithTooManyElements(platform::Console& console, int capacity) {
    ReportMessage(console, kErrorTooManyElements, TooManyElementsMessage(capacity));
    StopRun(kErrorTooManyElements);
}

}  // namespace kopa
