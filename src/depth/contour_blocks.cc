#include "depth/contour_blocks.h"

#include <array>
#include <cstring>
#include <utility>

#include "nc/nc_words.h"
#include "platform/dos_text_writer.h"

namespace kopa {

namespace {

std::int32_t SequenceNumber(std::int32_t firstNumber, std::size_t block) {
    return static_cast<std::int32_t>(firstNumber + 2 * static_cast<std::int64_t>(block));
}

// The N word of the number 2 higher, of the same width: its last digit raised by 2, carried.
void RaiseByTwo(std::string& nWord, std::size_t lastDigit) {
    char* digit = &nWord[lastDigit];
    *digit = static_cast<char>(*digit + 2);
    if (*digit <= '9') return;
    *digit = static_cast<char>(*digit - 10);
    for (--digit; *digit == '9'; --digit) *digit = '0';
    ++*digit;
}

constexpr std::size_t kSameWord = std::string::npos;

// The word into every slot; an N word raised by 2 from slot to slot (lastDigit), a Z word
// the same in all.
template <std::size_t kWidth>
void FillSlots(std::string& text, const std::vector<std::size_t>& slots, std::string& word,
               std::size_t lastDigit) {
    for (const std::size_t slot : slots) {
        std::memcpy(&text[slot], word.data(), kWidth);
        if (lastDigit != kSameWord) RaiseByTwo(word, lastDigit);
    }
}

using SlotFill = void (*)(std::string&, const std::vector<std::size_t>&, std::string&, std::size_t);

template <std::size_t... kWidths>
constexpr std::array<SlotFill, sizeof...(kWidths)> SlotFills(std::index_sequence<kWidths...>) {
    return {&FillSlots<kWidths>...};
}

// A pass writes its words into a thousand slots each: a copy of a width known to the
// compiler is a few moves, a copy of any width a call, which made the passes take twice the
// time.
void FillSlots(std::string& text, const std::vector<std::size_t>& slots, std::string word,
               std::size_t lastDigit) {
    static constexpr std::array<SlotFill, 16> kFills = SlotFills(std::make_index_sequence<16>());
    if (word.size() < kFills.size()) return kFills[word.size()](text, slots, word, lastDigit);
    for (const std::size_t slot : slots) {
        std::memcpy(&text[slot], word.data(), word.size());
        if (lastDigit != kSameWord) RaiseByTwo(word, lastDigit);
    }
}

}  // namespace

ContourBlocks::ContourBlocks(std::vector<Line> lines, std::string_view tail, bool numbered)
    : lines_(std::move(lines)), tail_(platform::WithDosLineEnds(tail)), numbered_(numbered) {}

std::string_view ContourBlocks::Compose(std::string_view zWord, std::int32_t firstNumber) {
    // The N words widen at N10000, N100000, ...: a pass across such a number is laid out anew.
    std::size_t nWidth = 0;
    if (numbered_ && !lines_.empty()) {
        const std::size_t first = NWordOf(firstNumber).size();
        const std::size_t last = NWordOf(SequenceNumber(firstNumber, lines_.size() - 1)).size();
        if (first == last) nWidth = first;
    }
    const bool fits = laidOut_ && zWord.size() == zWidth_ && (!numbered_ || nWidth == nWidth_);
    if (!fits || (numbered_ && nWidth == 0)) {
        LayOut(zWord, firstNumber);
        nWidth_ = nWidth;
        return text_;
    }
    FillSlots(text_, zSlots_, std::string(zWord), kSameWord);
    if (numbered_) {
        // All the numbers of the pass have as many digits as the first.
        const std::string nWord = NWordOf(firstNumber);
        FillSlots(text_, nSlots_, nWord, nWord.find_last_of("0123456789"));
    }
    return text_;
}

void ContourBlocks::LayOut(std::string_view zWord, std::int32_t firstNumber) {
    text_.clear();
    blockEnds_.clear();
    zSlots_.clear();
    nSlots_.clear();
    for (std::size_t block = 0; block < lines_.size(); ++block) {
        const Line& line = lines_[block];
        if (numbered_) {
            nSlots_.push_back(text_.size());
            text_ += NWordOf(SequenceNumber(firstNumber, block));
        }
        text_ += line.words;
        if (line.straight) {
            zSlots_.push_back(text_.size());
            text_ += zWord;
        }
        text_ += tail_;
        blockEnds_.push_back(text_.size());
    }
    laidOut_ = true;
    zWidth_ = zWord.size();
}

}  // namespace kopa
