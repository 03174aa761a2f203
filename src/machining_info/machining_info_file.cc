/*
 * Fetches numbered texts from the machining information file and keeps the values taken from them
 * in MachiningInfo. TakeMachiningInfo has to come before the other fetches, because it puts the
 * file into info and tests its first line; OpenMachiningInfo does the same after opening the file
 * by name. Both the sections read at the start and the tail texts PenTailText takes later go
 * through SectionText, which searches the whole file anew for each request. Bad content does not
 * come back as a result: it stops the run.
 */
#include "machining_info/machining_info_file.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "base/numbers.h"
#include "base/stop.h"
#include "base/texts.h"
#include "platform/format.h"

namespace kopa {

namespace {

enum class FetchState { Searching, HeaderFound, TextOpen, TextContinued };

// Kept for the whole run because PenTailText returns a reference to it.
const std::string kPenZeroTailText = "\n";

// The depth values must be numbers that fit the 32-bit values they go into.
float DepthValue(MachiningInfo& info, int code, const std::string& text) {
    const float value = NarrowToFloat(SectionNumber(text));
    // Refuses NaN as well as both infinities.
    if (!std::isfinite(value)) FailOnSection(info, code);
    return value;
}

float Tolerance(MachiningInfo& info, const std::string& text) {
    const float tolerance = NarrowToFloat(SectionNumber(text));
    // 0.001 as a double: a written 0.001 passes, its nearest float lies just above it.
    const double widened = tolerance;
    // Written as a negated "inside the range" so that NaN, which fails both comparisons, is
    // refused too. Both limits are allowed.
    if (!(widened >= 0.001 && widened <= 1.0)) StopWithError(info.console, kErrorTolerance);
    return tolerance;
}

}  // namespace

void FailOnSection(MachiningInfo& info, int code) {
    StopWithError(info.console, kErrorConfigContent,
                  platform::FormatText(texts::kSectionCode, code));
}

double SectionNumber(const std::string& text) { return ConvertDecimal(text); }

std::string SectionText(MachiningInfo& info, int code) {
    // Only the first four characters of a header are compared: "##1#", "##13", "##99".
    const std::string key = platform::FormatText("##%d##", code).substr(0, 4);
    platform::DosTextReader& file = *info.file;
    std::string text;
    // Starting from the top each time makes the order of the sections in the file irrelevant.
    if (!file.Rewind()) FailOnSection(info, code);
    FetchState state = FetchState::Searching;
    std::string line;
    while (file.ReadLine(line)) {
        if (line.starts_with('\'')) continue;  // comment lines count nowhere
        // Tested in every state, so the same header inside an open text starts the search for a
        // brace again, while other headers there are plain text.
        if (line.compare(0, 4, key) == 0) {
            state = FetchState::HeaderFound;
            continue;
        }
        // HeaderFound lasts over any lines in between, so a header without a brace takes the next
        // "{" line, even one below another header. The rest of the brace line is dropped.
        if (line.starts_with('{') && state == FetchState::HeaderFound) {
            state = FetchState::TextOpen;
            continue;
        }
        const bool inText = state == FetchState::TextOpen || state == FetchState::TextContinued;
        if (line.starts_with('}') && inText) return text;
        if (!inText) continue;
        if (state == FetchState::TextOpen) {
            text = line;
        } else {
            text += line;
        }
        // A "}" anywhere closes the text there, so a text can end without its line end.
        const std::size_t close = text.find('}');
        // "G00}rest" becomes "G00". Cutting comes before the length test, so characters behind the
        // brace do not count towards the limit.
        if (close != std::string::npos) text.resize(close);
        // A cut text could drop an M05: refuse it instead.
        if (text.size() > kSectionTextLimit) FailOnSection(info, code);
        if (close != std::string::npos) return text;
        state = FetchState::TextContinued;
    }
    // The file ended without the header, its opening brace or its closing brace.
    FailOnSection(info, code);
}

void OpenMachiningInfo(MachiningInfo& info, const std::string& fileName, bool depthMachining) {
    std::unique_ptr<platform::DosTextReader> file = platform::DosTextReader::Open(fileName);
    if (!file) {
        StopWithError(info.console, kErrorConfigOpen,
                      platform::FormatText("%s\n", fileName.c_str()));
    }
    TakeMachiningInfo(info, std::move(file), depthMachining);
}

void TakeMachiningInfo(MachiningInfo& info, std::unique_ptr<platform::DosTextReader> file,
                       bool depthMachining) {
    // Stored first, since SectionText reads from info.file and continues with this same reader.
    info.file = std::move(file);
    std::string signature;
    if (!info.file->ReadLine(signature) || signature.find("KOPA") == std::string::npos) {
        StopWithError(info.console, kErrorConfigContent);
    }

    for (const sections::SectionReadAtStart& section :
         sections::SectionsReadAtStart(depthMachining)) {
        std::string text = SectionText(info, section.code);
        switch (section.value) {
            case sections::StartValue::Tolerance:
                info.tolerance = Tolerance(info, text);
                break;
            case sections::StartValue::RapidHeight:
                info.rapidHeight = DepthValue(info, section.code, text);
                break;
            case sections::StartValue::ApproachOffset:
                info.approachOffset = DepthValue(info, section.code, text);
                break;
            case sections::StartValue::TailText:
                info.penTailTexts[static_cast<std::size_t>(section.pen)] = std::move(text);
                break;
        }
    }
}

const std::string& PenTailText(MachiningInfo& info, std::int16_t pen) {
    // Answered before any lookup; otherwise pen 0 would ask for section 0 * 10 + 3 = 3.
    if (pen == 0) return kPenZeroTailText;
    std::optional<std::string>& slot = info.penTailTexts[static_cast<std::uint8_t>(pen)];
    // Pen 7 fetches section 73 once; later calls return the kept text. The reference stays valid
    // as long as info lives and the slot is not assigned again.
    if (!slot) slot = SectionText(info, sections::PenSection(pen, sections::PenText::Tail));
    return *slot;
}

}  // namespace kopa
