#pragma once

#include <cstdint>
#include <string>

#include "foundation/delegates/delegate_base.h"

namespace Delegates::Console {

// A search in a log stream (the server log viewer's find): calls the search function with the
// search text, the start position as low and high words and three find options. Keeps no
// result and always succeeds.
class StreamSearchDelegate : public DelegateBase {
 public:
  using SearchFunction = void (*)(std::string text, uint32_t positionLow, uint32_t positionHigh,
                                  uint32_t option1, uint32_t option2, uint32_t option3);

  StreamSearchDelegate(SearchFunction search, std::string text, int64_t position,
                       uint32_t option1, uint32_t option2, uint32_t option3)
      : search_(search),
        text_(std::move(text)),
        positionLow_(static_cast<uint32_t>(static_cast<uint64_t>(position))),
        positionHigh_(static_cast<uint32_t>(static_cast<uint64_t>(position) >> 32)),
        option1_(option1),
        option2_(option2),
        option3_(option3) {}

  void Invoke() override { search_(text_, positionLow_, positionHigh_, option1_, option2_, option3_); }
  bool IsSucceeded() override { return true; }
  std::string GetErrorText() override { return {}; }

 private:
  SearchFunction search_;
  std::string text_;
  uint32_t positionLow_;
  uint32_t positionHigh_;
  uint32_t option1_;
  uint32_t option2_;
  uint32_t option3_;
};

}  // namespace Delegates::Console
