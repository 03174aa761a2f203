// Sinks for the tests of the writers: one that keeps the text in memory, line ends as the
// program writes them, and one that refuses every write, as a full disk does.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_sink.h"

namespace kopa::testing {

class MemorySink : public platform::TextSink {
  public:
    bool Write(std::string_view text) override {
        text_.append(text);
        return true;
    }
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

class FullSink : public platform::TextSink {
  public:
    bool Write(std::string_view) override { return false; }
};

}  // namespace kopa::testing
