/*
 * Turns error codes into fixed console texts and ends a run by throwing. StopWithError has
 * ReportError write the banner and message, adds the detail, and leaves through StopRun with the
 * code as status. The throw has to come last, since nothing after it would run.
 */
#include "base/stop.h"

#include "base/texts.h"
#include "platform/format.h"

namespace kopa {

namespace {

const char* MessageFor(int code) {
    switch (code) {
        case kErrorPathBroken:
            return texts::kMessagePathBroken;
        case kErrorOutputOpen:
            return texts::kMessageOutputOpen;
        case kErrorInputFormat:
            return texts::kMessageInputFormat;
        case kErrorTooManyElements:
            return texts::kMessageTooManyElements;
        case kErrorFileName:
            return texts::kMessageFileName;
        case kErrorSwitchForm:
            return texts::kMessageSwitchForm;
        case kErrorSwitch:
            return texts::kMessageSwitch;
        case kErrorTemporaryFile:
            return texts::kMessageTemporaryFile;
        case kErrorConfigOpen:
            return texts::kMessageConfigOpen;
        case kErrorConfigContent:
            return texts::kMessageConfigContent;
        case kErrorTolerance:
            return texts::kMessageTolerance;
        case kErrorFile:
            return texts::kMessageFile;
        case kErrorOutputName:
            return texts::kMessageOutputName;
        case kErrorNoDepthNote:
            return texts::kMessageNoDepthNote;
        case kErrorDepthNotBelowStart:
            return texts::kMessageDepthNotBelowStart;
        // A code without a case still shows its own number in the banner, followed by this general
        // text.
        default:  // 16 and 99 among them
            return texts::kMessageOther;
    }
}

}  // namespace

void ReportError(platform::Console& console, int code) {
    console.Write(platform::FormatText(texts::kErrorBanner, code));
    console.Write(MessageFor(code));
    console.Write("\n");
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

}  // namespace kopa
