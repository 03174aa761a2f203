#include "machining_info/machining_info_file.h"

#include <cmath>
#include <string_view>

#include "base/numbers.h"
#include "base/stop.h"
#include "base/texts.h"
#include "platform/format.h"
#include "state/run.h"

namespace kopa {

namespace {

enum class FetchState { Searching, HeaderFound, TextOpen, TextContinued };

const std::string kPenZeroTailText = "\n";

// Sections 5 and 6 must hold numbers that fit the 32-bit values they go into.
float DepthValue(Run& run, int code) {
    FetchSection(run, code);
    const float value = NarrowToFloat(SectionNumber(run.info.sectionText));
    if (!std::isfinite(value)) FailOnSection(run, code);
    return value;
}

}  // namespace

void FailOnSection(Run& run, int code) {
    StopWithError(run.console, kErrorConfigContent,
                  platform::FormatText(texts::kSectionCode, code));
}

double SectionNumber(const std::string& text) { return ConvertDecimal(text); }

void FetchSection(Run& run, int code) {
    // Only the first four characters of a header are compared: "##1#", "##13", "##99".
    const std::string key = platform::FormatText("##%d##", code).substr(0, 4);
    platform::DosTextReader& file = *run.info.file;
    std::string& text = run.info.sectionText;
    text.clear();
    if (!file.Rewind()) FailOnSection(run, code);
    FetchState state = FetchState::Searching;
    std::string line;
    while (file.ReadLine(line)) {
        if (line.starts_with('\'')) continue;  // comment lines count nowhere
        if (line.compare(0, 4, key) == 0) {
            state = FetchState::HeaderFound;
            continue;
        }
        if (line.starts_with('{') && state == FetchState::HeaderFound) {
            state = FetchState::TextOpen;
            continue;
        }
        const bool inText = state == FetchState::TextOpen || state == FetchState::TextContinued;
        if (line.starts_with('}') && inText) return;
        if (!inText) continue;
        if (state == FetchState::TextOpen) {
            text = line;
        } else {
            text += line;
        }
        // A "}" anywhere closes the text there, so a text can end without its line end.
        const std::size_t close = text.find('}');
        if (close != std::string::npos) text.resize(close);
        // A cut text could drop an M05: refuse it instead.
        if (text.size() > kSectionTextLimit) FailOnSection(run, code);
        if (close != std::string::npos) return;
        state = FetchState::TextContinued;
    }
    FailOnSection(run, code);
}

void OpenMachiningInfo(Run& run) {
    RunOptions& options = run.options;
    if (options.configSource == 0) options.configFileName = kDefaultConfigFileName;
    run.info.file = platform::DosTextReader::Open(options.configFileName);
    if (!run.info.file) {
        StopWithError(run.console, kErrorConfigOpen,
                      platform::FormatText("%s\n", options.configFileName.c_str()));
    }
    std::string signature;
    if (!run.info.file->ReadLine(signature) || signature.find("KOPA") == std::string::npos) {
        StopWithError(run.console, kErrorConfigContent);
    }

    FetchSection(run, 1);
    run.info.tolerance = NarrowToFloat(SectionNumber(run.info.sectionText));
    // 0.001 as a double: a written 0.001 passes, its nearest float lies just above it.
    const double tolerance = run.info.tolerance;
    if (!(tolerance >= 0.001 && tolerance <= 1.0)) StopWithError(run.console, kErrorTolerance);

    if (options.depthMode == 1) {
        run.state.rapidHeight = DepthValue(run, 5);
        run.state.approachOffset = DepthValue(run, 6);
    }
    for (int pen = 1; pen <= 6; ++pen) {
        FetchSection(run, pen * 10 + 3);
        run.info.penTailTexts[static_cast<std::size_t>(pen)] = run.info.sectionText;
    }
}

const std::string& PenTailText(Run& run, std::int16_t pen) {
    if (pen == 0) return kPenZeroTailText;
    std::optional<std::string>& slot = run.info.penTailTexts[static_cast<std::uint8_t>(pen)];
    if (!slot) {
        FetchSection(run, pen * 10 + 3);
        slot = run.info.sectionText;
    }
    return *slot;
}

}  // namespace kopa
