// The pace of answers to a guesser: per address and name, each answer after failures waits its
// turn, the turns doubling up to the longest delay; a right answer ends the count; other pairs
// keep their pace. On a ManualClock, so that every wait is seen and none is slept out.
#include "platform/storage_service/admission/guess_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/sync.h"

namespace storage_service {
namespace {

class GuessPacingTest : public ::testing::Test {
 protected:
  // The wait of one answer of `address` for `name`, run on a thread of its own: the clock is
  // moved on by each wait the answer is found in, until it is through.
  std::optional<uint64_t> Turn(const std::string& address, const std::string& name) {
    os::Event done(os::EventReset::kManual, false);
    std::optional<uint64_t> waited;
    std::thread answer([&] {
      waited = pacing_.AwaitTurn(address, name);
      done.Set();
    });
    while (clock_.AwaitSleepersUnless(1, done)) clock_.Advance(1);
    answer.join();
    return waited;
  }

  os::ManualClock clock_;
  os::ScopedClockOverride on_{clock_};
  GuessPacing pacing_;
};

TEST_F(GuessPacingTest, AnswersAfterFailuresWaitTurnsThatDoubleUpToTheLongestDelay) {
  EXPECT_EQ(Turn("192.0.2.1", "alice"), 0u) << "no failure yet";
  const uint64_t expected[] = {100, 200, 400, 800, 1600, 3200, 3200};
  for (const uint64_t delay : expected) {
    pacing_.Failed("192.0.2.1", "alice");
    EXPECT_EQ(Turn("192.0.2.1", "alice"), delay);
  }
  // A guesser that waits out its turn itself gains nothing: its next answer is checked at once,
  // but no sooner than the turn.
  pacing_.Failed("192.0.2.1", "alice");
  clock_.Advance(3200);
  EXPECT_EQ(Turn("192.0.2.1", "alice"), 0u);
  pacing_.Succeeded("192.0.2.1", "alice");
  pacing_.Failed("192.0.2.1", "alice");
  EXPECT_EQ(Turn("192.0.2.1", "alice"), 100u) << "a right answer starts the count afresh";
}

TEST_F(GuessPacingTest, AnswersSentAtOnceComeOneByOneAndOtherPairsKeepTheirPace) {
  pacing_.Failed("192.0.2.1", "alice");
  pacing_.Failed("192.0.2.1", "alice");  // turns of 200 ms from now on
  // Three answers sent at once: each waits for the turn after the one before.
  os::Event done(os::EventReset::kManual, false);
  uint64_t waited[3] = {};
  std::thread answers[3];
  for (int i = 0; i < 3; ++i) answers[i] = std::thread([&, i] { waited[i] = pacing_.AwaitTurn("192.0.2.1", "alice").value_or(0); });
  ASSERT_TRUE(clock_.AwaitSleepersUnless(3, done));
  EXPECT_EQ(Turn("192.0.2.1", "bob"), 0u) << "another name of the address";
  EXPECT_EQ(Turn("198.51.100.7", "alice"), 0u) << "the name from another address";
  for (int step = 0; step < 800; ++step) clock_.Advance(1);
  for (std::thread& answer : answers) answer.join();
  uint64_t sorted[3] = {waited[0], waited[1], waited[2]};
  std::sort(std::begin(sorted), std::end(sorted));
  EXPECT_EQ(sorted[0], 200u);
  EXPECT_EQ(sorted[1], 400u);
  EXPECT_EQ(sorted[2], 600u);
}

TEST_F(GuessPacingTest, ThePairWhoseLastFailureIsOldestGivesWayToANewOne) {
  pacing_.Failed("192.0.2.1", "first");
  clock_.Advance(1);
  for (size_t i = 1; i < GuessPacing::kKept; ++i) pacing_.Failed("192.0.2.2", "name-" + std::to_string(i));
  clock_.Advance(1);
  pacing_.Failed("192.0.2.3", "newest");
  EXPECT_EQ(Turn("192.0.2.1", "first"), 0u) << "forgotten";
  EXPECT_GT(Turn("192.0.2.3", "newest"), 0u) << "counted";
}

// A guesser that drops its connections keeps their turns: the turns it may book end at the
// furthest turn, and an answer beyond it is refused unchecked, so that the pair's owner never
// waits longer than that.
TEST_F(GuessPacingTest, NoTurnIsBookedBeyondTheFurthestTurn) {
  for (int i = 0; i < 8; ++i) pacing_.Failed("192.0.2.1", "alice");  // turns of the longest delay
  // Answers that take their turns one after another, none waited out yet.
  std::vector<std::optional<uint64_t>> turns(64);
  std::vector<std::thread> answers;
  os::Event refused(os::EventReset::kManual, false);
  size_t booked = 0;
  for (; booked + 1 < turns.size(); ++booked) {
    answers.emplace_back([&, i = booked] {
      turns[i] = pacing_.AwaitTurn("192.0.2.1", "alice");
      if (!turns[i]) refused.Set();
    });
    if (!clock_.AwaitSleepersUnless(booked + 1, refused)) break;
  }
  EXPECT_EQ(booked, GuessPacing::kFurthestTurn / GuessPacing::kLongestDelay);
  for (uint64_t moved = 0; moved <= (booked + 1) * GuessPacing::kLongestDelay; moved += 100) clock_.Advance(100);
  for (std::thread& answer : answers) answer.join();
  for (size_t i = 0; i < booked; ++i) EXPECT_EQ(turns[i], (i + 1) * GuessPacing::kLongestDelay) << i;
  EXPECT_FALSE(turns[booked]) << "refused unchecked";
}

}  // namespace
}  // namespace storage_service
