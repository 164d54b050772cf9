/*
 * Checks that a result text given to RequestState comes out of FinishSinglePair whole when it
 * fits, and that kInternalError takes its place when it does not.
 */
#include "mirror_plugin/control/request_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

// A result text fits its 511 characters whole, or is refused: cut, it could say something else.
TEST(RequestStateTest, AResultTextTooLongForItsRoomIsRefusedNeverCut) {
  struct Case {
    size_t length;
    bool kept;
  };
  for (const Case& c : {Case{kResultTextCapacity, true}, Case{kResultTextCapacity + 1, false},
                        Case{4000, false}}) {
    // The prefix has 8 characters, so the text is exactly c.length long: 503 letters make up the
    // 511 that still fit.
    const std::string text = "Failed: " + std::string(c.length - 8, 'x');
    RequestState state;
    state.Answer("CheckExists", text);
    std::vector<uint8_t> buffer(8192);
    uint32_t length = static_cast<uint32_t>(buffer.size());
    ASSERT_EQ(FinishSinglePair(state, buffer.data(), &length, length), ssc::kStatusSuccess);
    const auto pairs = ssc::ReadAnswer(buffer.data(), length);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(*pairs, (ssc::Pairs{{"CheckExists", c.kept ? text : kInternalError}})) << c.length;
  }
}

}  // namespace
}  // namespace duplane
