// The hold of client writes until a counted-out partner's word has lapsed, on a manual clock:
// nothing is held without a count-out or once the word has lapsed, a write held during a
// count-out waits for the count-out's end and then for the lapse to the millisecond, the later
// of two words decides, and a stop answers what is held as not acknowledged.
#include "mirror_plugin/core/word_lapse_hold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/os/clock.h"
#include "tests/support/eventually.h"

namespace duplane {
namespace {

using test_support::Eventually;

class WordLapseHoldTest : public ::testing::Test {
 protected:
  // Holds one write whose answer is recorded in `answers` (1 lapsed, 2 not): whether it was held.
  bool HoldOne() {
    return hold_.Hold([this](bool lapsed) { answers_.push_back(lapsed ? 1 : 2); });
  }
  uint64_t Now() const { return clock_.MonotonicMilliseconds(); }
  // Waits until the hold's thread waits again, so that what it answers is what the clock says.
  void Settle() { clock_.AwaitBlockedWaiters(1); }

  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
  WordLapseHold hold_;
  std::vector<int> answers_;  // written by the hold's thread while the test thread waits
};

TEST_F(WordLapseHoldTest, NothingIsHeldWithoutACountOutOrOnceTheWordHasLapsed) {
  EXPECT_FALSE(hold_.Holding());
  EXPECT_FALSE(HoldOne());
  hold_.BeginCountOut();
  hold_.EndCountOut(Now());  // its word lapsed already
  EXPECT_FALSE(HoldOne());
  EXPECT_FALSE(hold_.Holding()) << "the writes' path still asks after the lapse";
  hold_.BeginCountOut();
  hold_.EndCountOut(0);  // a partner given no word
  EXPECT_FALSE(HoldOne());
  EXPECT_TRUE(answers_.empty());
}

TEST_F(WordLapseHoldTest, AWriteHeldDuringACountOutIsAnsweredWhenTheWordLapses) {
  hold_.BeginCountOut();
  EXPECT_TRUE(hold_.Holding());
  ASSERT_TRUE(HoldOne());
  Settle();
  clock_.Advance(60'000);  // no deadline before the count-out ends
  Settle();
  EXPECT_EQ(hold_.HeldCount(), 1u);
  hold_.EndCountOut(Now() + 4'080);
  ASSERT_TRUE(HoldOne());
  Settle();
  clock_.Advance(4'079);
  Settle();
  EXPECT_EQ(hold_.HeldCount(), 2u) << "answered before the word lapsed";
  clock_.Advance(1);
  ASSERT_TRUE(Eventually([&] { return hold_.HeldCount() == 0; }));
  Settle();
  EXPECT_EQ(answers_, (std::vector<int>{1, 1}));
  EXPECT_FALSE(HoldOne()) << "held once more after the lapse";
}

TEST_F(WordLapseHoldTest, TheLaterOfTwoWordsDecidesAndAStopAcknowledgesNothing) {
  hold_.BeginCountOut();
  hold_.BeginCountOut();
  hold_.EndCountOut(Now() + 9'000);
  ASSERT_TRUE(HoldOne());
  Settle();
  clock_.Advance(10'000);  // the first word lapsed, the second count-out is still under way
  Settle();
  EXPECT_EQ(hold_.HeldCount(), 1u);
  hold_.EndCountOut(Now() + 2'000);
  clock_.Advance(1'000);
  Settle();
  EXPECT_EQ(hold_.HeldCount(), 1u);
  hold_.Stop();
  EXPECT_EQ(answers_, std::vector<int>{2});
  EXPECT_FALSE(HoldOne()) << "held after the stop";
  EXPECT_FALSE(hold_.Holding()) << "the writes' path asks a stopped hold";
}

}  // namespace
}  // namespace duplane
