// kopa-host's own machining values (--safe-z, --step, --feed, --plunge-feed, --spindle) written
// into a copy of the run's machining information file, which the converter is given instead
// of the user's: the user's file stays as it is. Sections are found by the converter's own
// reading, so the copy's values are the ones it takes.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "nc/nc_words.h"

namespace kopa::tools {

// The copy's name, beside the exchange file: short enough for -C, which takes 28 characters.
inline constexpr const char* kMachiningInfoCopyName = "kopa-host.cfg";

// The values of the command line, in millimetres (feeds per minute, the spindle in turns).
struct MachiningValues {
    std::optional<double> safeHeight;  // section 5, and the safe-height move of section 4
    std::optional<double> depthStep;   // above 0, written negated into n6
    std::optional<double> feed;        // the F of n3
    std::optional<double> plungeFeed;  // the F of n4
    std::optional<double> spindle;     // the S of n1

    bool Any() const { return safeHeight || depthStep || feed || plungeFeed || spindle; }
};

struct MachiningInfoEdit {
    MachiningValues values;
    std::set<int> pens;  // the pens that cut: their texts take the values
    kopa::NumberForm wordForm = kopa::NumberForm::Thousandths;  // of section 4's Z word
    // A run in depth passes: a section 4 without a safe-height move gets one, at the safe
    // height given or else at section 5's, since the converter's first move is a rapid one
    // in X and Y from wherever the tool stands.
    bool depthPasses = false;
};

// The file's bytes with the values written in: a number section (5, n6) gets the value as
// its whole text, added at the end when the file lacks it; a text keeps all but the number
// of its word, and gains the word where it has none. A text section the file lacks stays
// missing, for the check of the sections to name.
std::string EditMachiningInfo(std::string_view bytes, const MachiningInfoEdit& edit);

// The number of the section as the converter reads it; nothing when the file lacks it.
std::optional<double> SectionNumberIn(std::string_view bytes, int code);

}  // namespace kopa::tools
