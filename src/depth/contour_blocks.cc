#include "depth/contour_blocks.h"

#include <array>
#include <cstring>
#include <utility>

#include "nc/nc_words.h"
#include "platform/dos_text_file.h"

namespace kopa {

namespace {

std::int32_t SequenceNumber(std::int32_t firstNumber, std::size_t block) {
    return static_cast<std::int32_t>(firstNumber + 2 * static_cast<std::int64_t>(block));
}

template <std::size_t kWidth>
void CopyIntoSlots(std::string& text, const std::vector<std::size_t>& slots, const char* word) {
    for (const std::size_t slot : slots) std::memcpy(&text[slot], word, kWidth);
}

using SlotCopy = void (*)(std::string&, const std::vector<std::size_t>&, const char*);

template <std::size_t... kWidths>
constexpr std::array<SlotCopy, sizeof...(kWidths)> SlotCopies(std::index_sequence<kWidths...>) {
    return {&CopyIntoSlots<kWidths>...};
}

// A pass writes the same word into a thousand slots: a copy of a width known to the compiler
// is a few moves, a copy of any width a call, which made the passes take twice the time.
void CopyIntoSlots(std::string& text, const std::vector<std::size_t>& slots,
                   std::string_view word) {
    static constexpr std::array<SlotCopy, 16> kCopies = SlotCopies(std::make_index_sequence<16>());
    if (word.size() < kCopies.size()) return kCopies[word.size()](text, slots, word.data());
    for (const std::size_t slot : slots) std::memcpy(&text[slot], word.data(), word.size());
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
    CopyIntoSlots(text_, zSlots_, zWord);
    if (numbered_) {
        for (std::size_t block = 0; block < nSlots_.size(); ++block) {
            const std::string word = NWordOf(SequenceNumber(firstNumber, block));
            std::memcpy(&text_[nSlots_[block]], word.data(), nWidth_);
        }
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
