/*
 * Turns the text of an NC program into a list of moves in millimetres, together with lists of what
 * was not understood or would be refused. ReadWith cuts the text into lines and blocks;
 * ProgramReader splits each block into words, asks whether the controller would take it, and then
 * executes it into moves. Motion code, unit, feed, position, height and drilling cycle carry over
 * from block to block, so the blocks must be read in program order. A faulty block is recorded and
 * reading goes on with the next one. MoveLength measures the finished moves in the plane.
 */
#include "nc_read/nc_program.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "nc_read/canned_cycle.h"
#include "nc_read/tab_mark.h"

namespace kopa::tools {

namespace {

struct Word {
    char letter = 0;
    std::string number;   // as written
    double rawValue = 0;  // as written; InMillimetres gives a coordinate's length
    bool hasDecimalPoint = false;
};

// A word without a decimal point counts the least input step of the unit: a thousandth of a
// millimetre, a ten-thousandth of an inch.
constexpr double kStepsPerMillimetre = 1000.0;
// X12500 under G20 is therefore 1.25 inch, or 31.75 mm, and not 12.5 of anything.
constexpr double kStepsPerInch = 10000.0;
constexpr double kMillimetresPerInch = 25.4;

// The codes a controller without a tool changer, cutter compensation or canned cycles
// refuses.
constexpr int kToolLengthOffset = 43;  // G43
constexpr int kToolChange = 6;         // M06
// G and M codes have at most three digits: a larger number is none of them.
constexpr double kLargestCode = 999;

bool IsCutterCompensation(int code) { return code == 41 || code == 42; }
// Wider than IsDrillingCycle: G76 and G84 to G89 are known here only so that a controller without
// cycles can refuse them by name. Where the controller does have cycles, ApplyGCode still reports
// these codes as not understood.
bool IsCannedCycle(int code) { return code == 73 || code == 76 || (code >= 81 && code <= 89); }

// Holds the letters of milling and lathe programs together, since SplitWords only asks whether a
// letter is known at all. CheckLetters later narrows them to the kind of program being read.
bool IsCoordinateLetter(char letter) {
    switch (letter) {
        case 'X':
        case 'Y':
        case 'Z':
        case 'I':
        case 'J':
        case 'K':
        case 'U':
        case 'W':
            return true;
        default:
            return false;
    }
}

// The R level, the peck depth and the repeat count of a drilling cycle: understood only while
// one is in force.
bool IsCycleLetter(char letter) { return letter == 'R' || letter == 'Q' || letter == 'L'; }

// More holes from one block than any drawing needs: a bound on what a mistyped L word costs.
constexpr int kMostRepeats = 10000;

// The drilling cycles read into moves, as LinuxCNC runs them.
bool IsDrillingCycle(int code) { return code == 73 || (code >= 81 && code <= 83); }

// Letters whose numbers do not move the tool: sequence, feed, speed, tool, miscellaneous,
// program number, dwell, offsets.
bool IsPlainNumberLetter(char letter) {
    switch (letter) {
        case 'N':
        case 'F':
        case 'S':
        case 'T':
        case 'M':
        case 'O':
        case 'P':
        case 'H':
        case 'D':
            return true;
        default:
            return false;
    }
}

// G codes that a controller accepts and that leave the drawn path as it is.
bool IsNeutralGCode(int code) {
    // G21 gets here only when there is no dialect; with one, ApplyGCode handles it earlier. G4 is
    // listed because it draws nothing, but Execute also notes it, as the numbers of a dwell block
    // are not a destination.
    switch (code) {
        case 4:
        case 17:
        case 21:
        case 40:
        case 43:  // the tool length offset changes no drawn point
        case 49:
        case 94:
            return true;
        default:
            return code >= 54 && code <= 59;
    }
}

std::string Printable(char c) {
    // Without the cast a byte above 0x7F could be negative as a char and print with leading FF
    // digits, where 0xE2 is wanted. Blanks and control characters are shown in hex too, as they
    // would be invisible between quotes.
    const auto byte = static_cast<unsigned char>(c);
    char text[16];
    if (byte >= 0x21 && byte < 0x7F) {
        std::snprintf(text, sizeof text, "'%c'", c);
    } else {
        std::snprintf(text, sizeof text, "0x%02X", byte);
    }
    return text;
}

// std::isspace also covers the carriage return, so lines that end in CR LF leave no stray
// character for SplitWords to report.
std::string Trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one program: call ReadBlock for each block in order, then Finish once, which moves the
// result out. Faults go to separate lists because their consequences differ. After Problem the
// block usually yields no move, and after a controller refusal it is not executed at all, while
// blocks noted by Refused and words noted as too wide are still carried out as written.
class ProgramReader {
  public:
    // The dialect may be null, which means no particular controller. Otherwise only its address is
    // kept, here and in the program, so the traits must outlive both.
    ProgramReader(NumberForm form, bool lathe, int maxDigits, const DialectTraits* dialect)
        : form_(form), maxDigits_(maxDigits), dialect_(dialect) {
        program_.lathe = lathe;
        program_.dialect = dialect;
    }

    // The order matters: TakenByController needs the words and the character count from
    // SplitWords, and Execute must not see a block that the controller stops at. A block dropped
    // on the way still counts in blockCount, while its coordinates leave the position untouched
    // and the next move starts from the last executed one.
    void ReadBlock(std::string_view block, int lineNumber) {
        lineNumber_ = lineNumber;
        block_ = Trimmed(block);
        if (block_.empty()) return;
        ++program_.blockCount;
        std::vector<Word> words;
        if (!SplitWords(words)) return;
        if (dialect_ && !TakenByController(words)) return;
        Execute(words);
    }

    // Words after the ";" at `comment` of a line, which the dialect's controller never
    // executes.
    void ReadCommentedOut(std::string_view line, std::size_t comment, int lineNumber) {
        // A semicolon that merely ends the line hides nothing, so it is passed over.
        if (Trimmed(line.substr(comment + 1)).empty()) return;
        std::string message = dialect_->controller;
        message += " reads everything after the ; at column ";
        message += std::to_string(comment + 1);
        message += " as a comment: it never executes those words";
        program_.controllerRefusals.push_back({lineNumber, Trimmed(line), std::move(message)});
    }

    NcProgram Finish() { return std::move(program_); }

  private:
    void Problem(std::string message) {
        program_.problems.push_back({lineNumber_, block_, std::move(message)});
    }

    // Notes a block that controllers refuse but whose meaning is clear. The caller carries on, so
    // its moves still appear in the path.
    void Refused(std::string message) {
        program_.refusedBlocks.push_back({lineNumber_, block_, std::move(message)});
    }

    // "Grbl refuses the block (error 20): ", or without the number where it gives none.
    void ControllerRefuses(int errorNumber, const std::string& why) {
        program_.controllerRefusals.push_back(
            {lineNumber_, block_, RefusalOpening(*dialect_, errorNumber) + why});
    }

    // What the dialect's controller refuses before it executes anything of the block; only
    // the first fault is reported, as the controller stops at it.
    bool TakenByController(const std::vector<Word>& words) {
        // Must run after SplitWords, which counts blockCharacters_. The length is tested before
        // any word, then the words from left to right, and the first fault returns false.
        const DialectTraits& traits = *dialect_;
        const ControllerErrorNumbers& errors = traits.errorNumbers;
        if (traits.longestBlock > 0 && blockCharacters_ > traits.longestBlock) {
            ControllerRefuses(errors.blockTooLong,
                              std::to_string(blockCharacters_) +
                                  " characters without blanks and comments, more than the " +
                                  std::to_string(traits.longestBlock) + " of its line buffer");
            return false;
        }
        std::string seen;
        bool toolLengthOffset = false;
        for (const Word& word : words) {
            const std::string text = word.letter + word.number;
            // Needed beside the code itself, since the conversion below cuts off decimals: G43.1
            // would also give 43, but is a different code from G43.
            const bool wholeNumber = !word.hasDecimalPoint;
            // Numbers outside 0 to 999 become -1, which matches none of the codes asked for below.
            const int code = word.rawValue >= 0 && word.rawValue <= kLargestCode
                                 ? static_cast<int>(word.rawValue)
                                 : -1;
            // G and M words of different groups may share a block. For the controllers that
            // want N first, a second N is reported as a misplaced sequence number.
            const bool mayRepeat = word.letter == 'G' || word.letter == 'M' ||
                                   (word.letter == 'N' && traits.lineNumberFirst);
            if (!mayRepeat && seen.find(word.letter) != std::string::npos) {
                ControllerRefuses(errors.repeatedWord, "the word " + text + " repeats the " +
                                                           word.letter + " word of its block");
                return false;
            }
            // Entered only after the repeat test, so that a word is not taken for its own
            // repetition.
            seen += word.letter;
            std::string unknown;
            if (word.letter == 'O' && !traits.programNumber) {
                unknown = "the program number " + text + ": it takes no O words";
            } else if (word.letter == 'G' && wholeNumber && code == kToolLengthOffset &&
                       !traits.toolChange) {
                unknown = "G43, a tool length offset from the tool table: it has none";
                toolLengthOffset = true;
            } else if (word.letter == 'H' && !traits.toolChange && !toolLengthOffset) {
                unknown = "the word " + text + ", an offset from the tool table: it has none";
            } else if (word.letter == 'M' && wholeNumber && code == kToolChange &&
                       !traits.toolChange) {
                unknown = text + ", a tool change: it has no tool changer";
            } else if (word.letter == 'G' && wholeNumber && IsCutterCompensation(code) &&
                       !traits.cutterCompensation) {
                unknown = text + ", cutter compensation: it cuts the path as written";
            } else if (word.letter == 'G' && wholeNumber && IsCannedCycle(code) &&
                       !traits.cannedCycles) {
                unknown = text + ", a canned cycle: it has none";
            }
            if (!unknown.empty()) {
                ControllerRefuses(errors.unsupportedCommand, "it does not know " + unknown);
                return false;
            }
            // Compared as doubles, so that a sequence number with more digits than an integer
            // holds is refused like any other that is too large.
            if (word.letter == 'N' &&
                word.rawValue > static_cast<double>(traits.highestLineNumber)) {
                ControllerRefuses(errors.lineNumber, "the line number " + text +
                                                         " is above its largest, " +
                                                         std::to_string(traits.highestLineNumber));
                return false;
            }
        }
        return true;
    }

    // Returns false when the block must not be executed. Most faults end the loop at once, because
    // after them it is unclear where the next word begins. An unknown letter with a proper number
    // does not, so a block with two such words gives two reports.
    bool SplitWords(std::vector<Word>& words) {
        const std::string& text = block_;
        std::size_t i = 0;
        bool understood = true;
        blockCharacters_ = 0;
        // Counted ahead of the words, over the whole block. An unclosed comment stops the count,
        // which does no harm, as the loop below rejects that block.
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '(') {
                const std::size_t close = text.find(')', at);
                if (close == std::string::npos) break;
                at = close;
            } else if (!IsBlank(text[at])) {
                ++blockCharacters_;
            }
        }
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '%') {
                ++i;
                continue;
            }
            if (c == '(') {
                const std::size_t close = text.find(')', i);
                if (close == std::string::npos) {
                    Problem("a comment opened with ( is not closed");
                    return false;
                }
                // Comments are read while the block is still being split, before Execute applies
                // its G codes. A tab mark therefore takes the unit left by the blocks before it.
                ReadTabMark(std::string_view(text).substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            // Only capitals begin a word: x1. is reported, and so is a digit left over from a
            // number with a blank inside, such as the 2 in X1 2.
            if (c < 'A' || c > 'Z') {
                Problem("the character " + Printable(c) + " at column " + std::to_string(i + 1) +
                        " is not the letter of a word");
                return false;
            }
            std::size_t end = i + 1;
            std::string number;
            while (end < text.size() && IsBlank(text[end])) ++end;
            // Blanks are skipped before and after the sign but not stored, so X - 5. is kept as
            // the number -5. and shown that way in messages.
            if (end < text.size() && (text[end] == '+' || text[end] == '-')) number += text[end++];
            while (end < text.size() && IsBlank(text[end])) ++end;
            std::size_t digits = 0;
            bool point = false;
            while (end < text.size() &&
                   (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
                if (text[end] == '.') {
                    // A second point ends the number. X1.2.3 gives the word X1.2, and the next
                    // turn of the loop reports the point that follows it.
                    if (point) break;
                    point = true;
                } else {
                    ++digits;
                }
                number += text[end++];
            }
            const int significantDigits = SignificantDigits(number);
            // Catches a bare X as well as X-. and the like. strtod would turn these into 0 and
            // send the tool to the origin's coordinate.
            if (digits == 0) {
                Problem(std::string("the word ") + c + number + " has no number");
                return false;
            }
            // Only noted: the word keeps its full value and is used for the move.
            if (significantDigits > maxDigits_) {
                program_.wideWords.push_back(
                    {lineNumber_, block_,
                     std::string("the word ") + c + number + " has " +
                         std::to_string(significantDigits) + " digits, more than the " +
                         std::to_string(maxDigits_) +
                         (dialect_ ? std::string(" ") + dialect_->controller + " reads"
                                   : std::string(" a controller takes"))});
            }
            // For a dialect that takes N anywhere nothing is noted here, and a second N is left to
            // the repeat test in TakenByController. The block is executed either way.
            if (c == 'N' && !words.empty() && (!dialect_ || dialect_->lineNumberFirst)) {
                Refused("the sequence number N" + number +
                        " stands after other words of its block, where RS274 controllers "
                        "refuse it (LinuxCNC: bad character used; Grbl: error 25); kopa writes "
                        "such a block on the first motion line of a 2D program under -N (N0014 "
                        "G90N0016 G00X...)");
            }
            Word word;
            word.letter = c;
            word.number = number;
            word.rawValue = std::strtod(number.c_str(), nullptr);
            word.hasDecimalPoint = point;
            if (!IsCoordinateLetter(c) && !IsPlainNumberLetter(c) && !IsCycleLetter(c) &&
                c != 'G') {
                Problem(std::string("the word ") + c + number + " is not understood");
                understood = false;
            }
            words.push_back(word);
            i = end;
        }
        return understood;
    }

    // Goes through the words twice. The first pass takes the feed and the unit, because they hold
    // for words to their left as well: with a dialect, X1.G20 is 25.4 mm. The second applies the G
    // codes and collects the coordinates, and only then is a move made, so the motion code may
    // also stand after its coordinates.
    void Execute(const std::vector<Word>& words) {
        std::map<char, double> coordinates;
        std::map<char, double> cycleWords;
        std::map<char, std::string> cycleTexts;
        bool dwell = false;
        for (const Word& word : words) {
            // A feed word counts for the whole block it stands in, wherever it stands, and so
            // does the unit.
            if (word.letter == 'F') feed_ = word.rawValue;
            if (word.letter == 'G' && !word.hasDecimalPoint &&
                (word.rawValue == 20 || word.rawValue == 21)) {
                // Asks for an empty list of moves, so a unit code in the same block as the first
                // move still counts as given before it.
                if (program_.moves.empty()) program_.unitsBeforeFirstMove = true;
                // Without a dialect the unit stays millimetres, and ApplyGCode reports G20 as a
                // problem.
                if (dialect_) inches_ = word.rawValue == 20;
            }
        }
        for (const Word& word : words) {
            if (word.letter == 'G') {
                // Codes applied before the faulty one stay in force for later blocks; only the
                // rest of this block is dropped.
                if (!ApplyGCode(word)) return;
                // In G04X1.5 the X word is a time. The flag makes the block end without a move
                // instead of travelling to X1.5.
                if (word.rawValue == 4) dwell = true;
                continue;
            }
            if (IsCycleLetter(word.letter)) {
                // R and Q are lengths; L counts.
                cycleWords[word.letter] = word.letter == 'L' ? word.rawValue : InMillimetres(word);
                cycleTexts[word.letter] = word.letter + word.number;
                continue;
            }
            if (!IsCoordinateLetter(word.letter)) continue;
            // With a dialect TakenByController has already refused such a block; this catches it
            // when no controller is given, where the second value would otherwise replace the
            // first.
            if (coordinates.count(word.letter) != 0) {
                Problem(std::string("the letter ") + word.letter + " stands twice in the block");
                return;
            }
            coordinates[word.letter] = InMillimetres(word);
        }
        // Asked after all G codes have been applied, so that R1. may stand before the G81 of its
        // own block. Without a cycle the first of these words in letter order is reported and the
        // block dropped.
        if (!cycles_.Active()) {
            for (const auto& [letter, text] : cycleTexts) {
                Problem("the word " + text + " is not understood");
                return;
            }
        }
        // A block with only codes, feed or speed changes the state and moves nothing.
        if (dwell || coordinates.empty()) return;
        if (!CheckLetters(coordinates)) return;
        // Comes before motion_, since selecting a cycle does not clear the motion code given
        // earlier. While a cycle is active, X20. alone drills another hole instead of repeating
        // the last G00 or G01.
        if (cycles_.Active()) {
            RunCycle(coordinates, cycleWords);
            return;
        }
        // True before the first motion code and again after G80.
        if (!motion_) {
            Problem("a move without a motion code (G00 to G03) in force");
            return;
        }
        Move(*motion_, coordinates);
    }

    void ReadTabMark(std::string_view inside) {
        if (!IsTabComment(inside)) return;
        TabCommentNumbers numbers;
        if (const auto refusal = ReadTabComment(inside, numbers)) {
            Problem(*refusal);
            return;
        }
        // Wraps the number in a Word so that tab marks follow the same rules for unit and decimal
        // point as the coordinates they refer to.
        auto length = [&](const TabNumber& number) {
            Word word;
            word.rawValue = number.value;
            word.hasDecimalPoint = number.hasDecimalPoint;
            return InMillimetres(word);
        };
        TabMark tab;
        tab.at = {length(numbers.x), length(numbers.y)};
        tab.width = length(numbers.width);
        tab.top = length(numbers.top);
        tab.lineNumber = lineNumber_;
        tab.block = block_;
        // The index that the next move will get, as the block's own move has not been made yet. It
        // equals moves.size() at the end if no move follows.
        tab.firstMove = program_.moves.size();
        program_.tabs.push_back(std::move(tab));
    }

    // A coordinate word's value in millimetres, in the unit and number form in force.
    double InMillimetres(const Word& word) const {
        // With Thousandths, X12500 is 12.5 mm and X12.5 is the same length; with Decimal, X12500
        // stays 12500 mm. The steps are divided out first, in the unit in force, and the result is
        // then brought from inches to millimetres.
        double value = word.rawValue;
        if (form_ == NumberForm::Thousandths && !word.hasDecimalPoint) {
            value /= inches_ ? kStepsPerInch : kStepsPerMillimetre;
        }
        return inches_ ? value * kMillimetresPerInch : value;
    }

    // Updates the modal state for one G code. It returns false after recording a problem, and
    // Execute then gives up the block.
    bool ApplyGCode(const Word& word) {
        const double code = word.rawValue;
        // Arc centres relative to the arc's start, as the reader takes them anyway.
        if (word.hasDecimalPoint && word.number == "91.1") return true;
        // A code beyond any controller's is not understood, and is never turned into an int.
        if (word.hasDecimalPoint || code != std::floor(code) || code < 0 || code > kLargestCode) {
            Problem("the G code G" + FormatValue(code) + " is not understood");
            return false;
        }
        const int number = static_cast<int>(code);
        if (number >= 0 && number <= 3 && !program_.lathe) {
            // The cast relies on the values of MoveKind running in the order of G00 to G03.
            motion_ = static_cast<MoveKind>(number);
            // A motion code ends a drilling cycle, so the coordinates after it are plain moves
            // again.
            cycles_.Cancel();
        } else if (IsDrillingCycle(number) && !program_.lathe) {
            cycles_.Select(number);
        } else if (number == 80) {
            // LinuxCNC takes no axis word after G80 until a motion code is given again.
            cycles_.Cancel();
            motion_.reset();
        } else if (number == 98 || number == 99) {
            cycles_.RetractToInitialLevel(number == 98);
        } else if (number >= 600 && number <= 603 && program_.lathe) {
            // The lathe codes swap the arc directions: G602 turns counter-clockwise.
            static constexpr MoveKind kLatheMotions[] = {MoveKind::Rapid, MoveKind::Cutting,
                                                         MoveKind::ArcCounterClockwise,
                                                         MoveKind::ArcClockwise};
            // The index stays within 0 to 3 through the range test in the condition above.
            motion_ = kLatheMotions[number - 600];
        } else if ((number >= 0 && number <= 3) || (number >= 600 && number <= 603)) {
            // Reached only by a motion code of the other kind of program, since the matching ones
            // were taken above. One G600 anywhere makes the whole text a lathe program, so a G01
            // in it ends here.
            std::string message = "G";
            message += std::to_string(number);
            message += program_.lathe ? " in a lathe program (G600 to G603)"
                                      : " in a milling program (G00 to G03)";
            Problem(std::move(message));
            return false;
        } else if (number == 90) {
            incremental_ = false;
        } else if (number == 91) {
            // Concerns the target coordinates only. Arc centres keep their own rule, relative to
            // the start in milling and absolute in lathe programs, whichever of G90 and G91 is in
            // force.
            incremental_ = true;
        } else if ((number == 20 || number == 21) && dialect_) {
            // Applied with the block's other words.
        } else if (number == 20) {
            Problem("G20 switches to inches, which is not drawn");
            return false;
        } else if (!IsNeutralGCode(number)) {
            Problem("the G code G" + std::to_string(number) + " is not understood");
            return false;
        }
        return true;
    }

    bool CheckLetters(const std::map<char, double>& coordinates) {
        // The lathe set has no Y, as Z takes its place in the drawing, and the milling set has no
        // K, as arcs are drawn in the X/Y plane.
        const std::string allowed = program_.lathe ? "XZIKUW" : "XYZIJ";
        for (const auto& [letter, value] : coordinates) {
            if (allowed.find(letter) == std::string::npos) {
                Problem(std::string("the letter ") + letter + " is not understood in a " +
                        (program_.lathe ? "lathe" : "milling") + " program");
                return false;
            }
        }
        return true;
    }

    // Makes one move from the current position. Every check that can drop the block returns before
    // position_ and z_ are written, so after a faulty block the next move still starts from the
    // last good point.
    void Move(MoveKind kind, const std::map<char, double>& coordinates) {
        auto word = [&](char letter) -> std::optional<double> {
            auto found = coordinates.find(letter);
            if (found == coordinates.end()) return std::nullopt;
            return found->second;
        };
        // feed_ is an optional, and an empty one does not equal 0. A program that has not given
        // any F word is therefore not reported here, only one that wrote F0.
        if (kind != MoveKind::Rapid && feed_ == 0) {
            Refused(
                "a cutting move at feed 0 (F0 in force): a controller does not cut at feed 0 "
                "(LinuxCNC refuses the block)");
        }
        NcMove move;
        move.kind = kind;
        move.from = position_;
        move.zFrom = z_;
        move.lineNumber = lineNumber_;
        move.block = block_;
        move.feed = feed_;
        Point target = position_;
        double z = z_;
        // In a lathe program X is a diameter and Z runs along the drawing's y axis.
        const char xLetter = 'X';
        const char yLetter = program_.lathe ? 'Z' : 'Y';
        // A lathe word X20000 is a diameter of 20 mm and becomes x = 10. Incremental X words are
        // halved in the same way.
        const double xScale = program_.lathe ? 0.5 : 1.0;
        if (auto x = word(xLetter)) target.x = incremental_ ? target.x + *x * xScale : *x * xScale;
        if (auto y = word(yLetter)) target.y = incremental_ ? target.y + *y : *y;
        if (!program_.lathe) {
            // Left out for a lathe, whose Z word has already been used as the drawing's y.
            if (auto depth = word('Z')) {
                program_.hasZWord = true;
                // An incremental Z word before any height is known counts from 0, since adding to
                // NaN would leave the height unknown for good.
                const double base = std::isnan(z) ? 0.0 : z;
                z = incremental_ ? base + *depth : *depth;
            }
        }
        // Asks whether a word was written, not whether the point changes, so G00X10. at x = 10
        // still counts as a move in the plane.
        const bool movesInPlane = word(xLetter) || word(yLetter);
        move.movesInPlane = movesInPlane;
        if (IsArc(kind)) {
            if (program_.lathe) {
                if (!word('I') && !word('K')) {
                    Problem("an arc without its centre words I and K");
                    return;
                }
                move.centre = {word('I').value_or(0) * 0.5, word('K').value_or(0)};
                if (word('U') || word('W')) {
                    move.declaredStart = Point{word('U').value_or(0) * 0.5, word('W').value_or(0)};
                }
            } else {
                if (!word('I') && !word('J')) {
                    Problem("an arc without its centre words I and J");
                    return;
                }
                // Relative to the arc's start: from (10, 0), I5.J0 puts the centre at (15, 0).
                move.centre = {position_.x + word('I').value_or(0),
                               position_.y + word('J').value_or(0)};
            }
            // The radius is measured from the start point, so an arc needs a real one. A move in Z
            // alone does not provide it.
            if (!positioned_) {
                Problem("an arc from an unknown position: no move has placed the tool yet");
                return;
            }
        } else if (word('I') || word('J') || word('K') || word('U') || word('W')) {
            Problem("arc words in a straight move");
            return;
        }
        // The first move in the plane comes from an unknown place, so its starting point means
        // nothing. The mark lets later code leave it out, for instance from the path lengths.
        if (movesInPlane && !positioned_) {
            move.positioning = true;
            positioned_ = true;
        }
        move.to = target;
        move.zTo = z;
        position_ = target;
        z_ = z;
        program_.moves.push_back(std::move(move));
    }

    void RunCycle(const std::map<char, double>& coordinates,
                  const std::map<char, double>& cycleWords) {
        // Takes the map as a parameter because it serves both the coordinates and the cycle words.
        auto word = [](const std::map<char, double>& words, char letter) -> std::optional<double> {
            auto found = words.find(letter);
            if (found == words.end()) return std::nullopt;
            return found->second;
        };
        if (word(coordinates, 'I') || word(coordinates, 'J')) {
            Problem("arc words in a drilling cycle");
            return;
        }
        // Words that were not written stay empty, so that the cycle can tell a missing R from R0.
        CycleWords words;
        words.x = word(coordinates, 'X');
        words.y = word(coordinates, 'Y');
        words.z = word(coordinates, 'Z');
        words.r = word(cycleWords, 'R');
        words.q = word(cycleWords, 'Q');
        if (const auto repeats = word(cycleWords, 'L')) {
            // Refuses L0, L2.5 and L10001 alike. The bounds also make sure that the conversion to
            // int below is defined.
            if (*repeats != std::floor(*repeats) || *repeats < 1 || *repeats > kMostRepeats) {
                Problem("the L word of a drilling cycle is not a count from 1 to " +
                        std::to_string(kMostRepeats));
                return;
            }
            words.repeats = static_cast<int>(*repeats);
        }
        std::vector<CycleMove> moves;
        // All steps are worked out before any is added, so a refused cycle leaves neither half a
        // hole in the path nor a changed position.
        if (const auto refusal = cycles_.Run(words, incremental_, position_, z_, moves)) {
            Problem(*refusal);
            return;
        }
        if (words.z) program_.hasZWord = true;
        // A pecking cycle has several feed strokes; the flag keeps it to one report for the block.
        bool feedRefused = false;
        for (const CycleMove& step : moves) {
            if (!step.rapid && feed_ == 0 && !feedRefused) {
                Refused(
                    "a drilling cycle at feed 0 (F0 in force): a controller does not cut at feed "
                    "0 (LinuxCNC refuses the block)");
                feedRefused = true;
            }
            NcMove move;
            move.kind = step.rapid ? MoveKind::Rapid : MoveKind::Cutting;
            // position_ and z_ are advanced at the end of each turn, so every step begins exactly
            // where the one before it ended.
            move.from = position_;
            move.zFrom = z_;
            move.to = step.to;
            move.zTo = step.z;
            move.cannedCycle = true;
            // Compares points, unlike Move, because most steps of a cycle go straight up or down
            // and carry the hole's unchanged X and Y.
            move.movesInPlane = step.to.x != position_.x || step.to.y != position_.y;
            move.feed = feed_;
            move.lineNumber = lineNumber_;
            move.block = block_;
            if (!positioned_ && move.movesInPlane) {
                move.positioning = true;
                positioned_ = true;
            }
            position_ = step.to;
            z_ = step.z;
            program_.moves.push_back(std::move(move));
        }
        // The block named the hole's place, as a motion block does, even where the tool stood
        // there already.
        if (words.x || words.y) positioned_ = true;
    }

    static std::string FormatValue(double value) {
        char text[64];
        // Drops trailing zeros, so that 91.1 is printed as such and not as 91.100000.
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    NumberForm form_;
    int maxDigits_;
    const DialectTraits* dialect_;
    NcProgram program_;
    int blockCharacters_ = 0;  // of the block being read, without blanks and comments
    bool inches_ = false;
    int lineNumber_ = 0;
    // The trimmed text of the block, comments included, copied into each report and move so that
    // messages can quote it.
    std::string block_;
    // Empty until the first motion code and after G80.
    std::optional<MoveKind> motion_;
    CannedCycles cycles_;
    bool incremental_ = false;
    // Whether a block has placed the tool in the plane; until then position_ is only a
    // placeholder.
    bool positioned_ = false;
    // Nothing until a block gives an F word: the controller's own feed is not known here.
    std::optional<double> feed_;
    Point position_;
    // NaN marks an unknown height. It compares unequal to everything, itself included, so it must
    // be tested with std::isnan.
    double z_ = std::numeric_limits<double>::quiet_NaN();
};

// A lathe program is one that uses the lathe motion codes anywhere.
bool UsesLatheCodes(std::string_view text) {
    // Looks through the raw text before any block is read, since the kind of program already
    // decides how the first X word is scaled. The digit after the code is checked so that G6000
    // does not count as G600.
    for (std::size_t i = 0; i + 3 < text.size(); ++i) {
        if (text[i] != 'G' || text[i + 1] != '6' || text[i + 2] != '0') continue;
        const char last = text[i + 3];
        const bool followedByDigit =
            i + 4 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 4]));
        if (last >= '0' && last <= '3' && !followedByDigit) return true;
    }
    return false;
}

}  // namespace

// Leading zeros do not count, on either side of the point: 0.005 has one digit, 100.0 has four and
// a plain 0 has none. Sign and point are skipped.
int SignificantDigits(std::string_view number) {
    int digits = 0;
    for (const char c : number) {
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        if (digits > 0 || c != '0') ++digits;
    }
    return digits;
}

NumberForm NumberFormOf(const DialectTraits& dialect) {
    return dialect.thousandthsWithoutPoint ? NumberForm::Thousandths : NumberForm::Decimal;
}

namespace {

NcProgram ReadWith(std::string_view text, NumberForm form, int maxDigits,
                   const DialectTraits* dialect) {
    ProgramReader reader(form, UsesLatheCodes(text), maxDigits, dialect);
    int lineNumber = 0;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        // The last line may lack its line feed.
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        ++lineNumber;
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // Cuts the line at its first semicolon before the splitting below, so for these
        // controllers each line is a single block.
        if (dialect && dialect->semicolonComment) {
            const std::size_t comment = line.find(';');
            if (comment != std::string_view::npos) {
                reader.ReadCommentedOut(line, comment, lineNumber);
                line = line.substr(0, comment);
            }
        }
        // Blocks end at a line end, or at the semicolon of another block delimiter.
        std::size_t blockStart = 0;
        // The comparison includes line.size() so that an empty line or the rest behind a final
        // semicolon still passes through once; ReadBlock ignores such empty blocks. The loop ends
        // because blockStart then lies one past the size.
        while (blockStart <= line.size()) {
            std::size_t blockEnd = line.find(';', blockStart);
            if (blockEnd == std::string_view::npos) blockEnd = line.size();
            // All blocks of a line are reported under the same line number.
            reader.ReadBlock(line.substr(blockStart, blockEnd - blockStart), lineNumber);
            blockStart = blockEnd + 1;
        }
        lineStart = lineEnd + 1;
    }
    return reader.Finish();
}

}  // namespace

NcProgram ReadNcProgram(std::string_view text, NumberForm form, int maxDigits) {
    // Without traits no controller's refusals are collected, and G20 counts as not understood.
    return ReadWith(text, form, maxDigits, nullptr);
}

NcProgram ReadNcProgram(std::string_view text, const DialectTraits& dialect) {
    // The program keeps the address of the traits, so the caller's object must live at least as
    // long as the program.
    return ReadWith(text, NumberFormOf(dialect), dialect.digitsRead, &dialect);
}

// Height is left out, so a move in Z alone has length 0. A quarter turn of radius 10 gives 10 × 2π
// × 90 / 360, about 15.708 mm. The radius is taken at the start, also where the end lies slightly
// off the circle.
double MoveLength(const NcMove& move) {
    if (!IsArc(move.kind)) return Distance(move.from, move.to);
    const double radius = Distance(move.from, move.centre);
    const double sweep =
        ArcSweepDegrees(move.centre, move.from, move.to, move.kind == MoveKind::ArcClockwise);
    return radius * 2.0 * kPi * sweep / 360.0;
}

}  // namespace kopa::tools
