// The records of the host's exchange file as the converter reads them: the keys that open
// them, where their numbers start, and the texts that name files. The host's side writes
// them from here too.
#pragma once

#include <cstddef>
#include <string_view>

namespace kopa {

// The host's file, and the name it is given while the run reads it a second time.
inline constexpr const char* kExchangeFileName = "jwc_temp.txt";
inline constexpr const char* kKeptExchangeFileName = "kopa.$$2";

// A 30-byte and a 50-byte name buffer: the longest names the notes may give.
inline constexpr std::size_t kConfigFileNameLimit = 29;
inline constexpr std::size_t kOutputFileNameLimit = 49;

// The first line of the file the host hands over; the write-back never holds it.
inline constexpr std::string_view kFirstRecord = "hq";

// State records: the pen and the line type of the figures that follow, as one digit.
inline constexpr std::string_view kPenRecord = "lc";
inline constexpr std::string_view kLineTypeRecord = "lt";
inline constexpr char kCuttingLineType = '1';
inline constexpr char kRapidLineType = '2';  // 3 and 4 are rapid too

// Figures, read under line types 1 to 4: " x1 y1 x2 y2" and
// "ci x y r start end flatness tilt" (a flatness of 1 is a circular arc; a full circle,
// "ci x y r", is not part of the path).
inline constexpr std::string_view kLineRecord = " ";
inline constexpr std::string_view kArcRecord = "ci";
// A depth note "c2 x y dx dy \"start height,depth", whatever the line type.
inline constexpr std::string_view kDepthNoteRecord = "c2";
// A text "ch x y dx dy \"text": only its file name notes are read.
inline constexpr std::string_view kTextRecord = "ch";

// The indicated points: the program origin, the start of the path, where the notes go.
inline constexpr std::string_view kOriginRecord = "hp1";
inline constexpr std::string_view kStartPointRecord = "hp2";
inline constexpr std::string_view kNotePointRecord = "hp3";
// The width and spacing of the ten text types, ten values each.
inline constexpr std::string_view kCharWidthRecord = "hcw";
inline constexpr std::string_view kCharSpacingRecord = "hcd";
// The layer group as a hexadecimal number, and the scale of each layer group.
inline constexpr std::string_view kLayerGroupRecord = "lg";
inline constexpr std::string_view kScaleRecord = "hs";

// The character at which a record's numbers are first looked for, counted from 0. A number
// that begins before it is read from that character on.
inline constexpr int kLineFieldStart = 1;
inline constexpr int kArcFieldStart = 3;
inline constexpr int kDepthNoteFieldStart = 3;
inline constexpr int kPointFieldStart = 5;
inline constexpr int kTenValuesFieldStart = 6;
inline constexpr int kLayerGroupFieldStart = 2;
inline constexpr int kScaleFieldStart = 3;

// A text that holds the word, in capitals or in small letters, names a file: the rest of
// the record after the marker (in small letters, else in capitals), blanks included. The
// machining information note wins over the output note in one text.
struct FileNameNote {
    std::string_view word;
    std::string_view lowerWord;
    std::string_view lowerMarker;
    std::string_view upperMarker;
    std::size_t longestName;  // a longer one stops the run with error 5
};
inline constexpr FileNameNote kConfigNote{"_CFG", "_cfg", "fg=", "FG=", kConfigFileNameLimit};
inline constexpr FileNameNote kOutputNote{"_OUT", "_out", "ut=", "UT=", kOutputFileNameLimit};

}  // namespace kopa
