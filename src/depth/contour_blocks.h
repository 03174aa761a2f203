// The motion blocks of one contour in depth mode, put together once for all its passes: from
// pass to pass only the Z word of the straight blocks and the N words change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kopa {

class ContourBlocks {
  public:
    struct Line {
        std::string words;  // the code and the words of the line, without its line end
        bool straight;      // a G01 block, which carries the pass depth
    };

    // tail: the pen tail text that ends every block; numbered: every block begins with an N
    // word.
    ContourBlocks(std::vector<Line> lines, std::string_view tail, bool numbered);

    // The blocks of one pass in the bytes of the file (CR LF line ends): the Z word after the
    // words of every straight block and, when numbered, the N words of the sequence numbers
    // from firstNumber on in steps of 2. Valid until the next call.
    std::string_view Compose(std::string_view zWord, std::int32_t firstNumber);
    // Where each block of the last pass composed ends in its text.
    std::span<const std::size_t> BlockEnds() const { return blockEnds_; }
    std::size_t BlockCount() const { return lines_.size(); }

  private:
    // Lays every block out anew; the slots of the N and Z words keep their places as long as
    // the words keep their widths.
    void LayOut(std::string_view zWord, std::int32_t firstNumber);

    std::vector<Line> lines_;
    std::string tail_;  // with CR LF line ends
    bool numbered_;

    std::string text_;
    std::vector<std::size_t> blockEnds_;
    std::vector<std::size_t> zSlots_;  // where the Z word of each straight block begins
    std::vector<std::size_t> nSlots_;  // where the N word of each block begins
    bool laidOut_ = false;
    std::size_t zWidth_ = 0;
    std::size_t nWidth_ = 0;  // 0: the N words of the layout differ in width
};

}  // namespace kopa
