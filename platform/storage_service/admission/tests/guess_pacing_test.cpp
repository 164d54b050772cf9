// The pace of answers to a guesser: per address and name, each answer after failures waits its
// turn, the turns doubling up to the longest delay; a right answer ends the count; other pairs
// keep their pace, and an address's fresh names share one. On a ManualClock, so that every wait
// is seen and none is slept out.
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
  // moved on by each wait the answer is found in, until it is through, and no further (it stops
  // at the turn however late the answer's thread runs), so that later turns are still ahead.
  std::optional<uint64_t> Turn(const std::string& address, const std::string& name) {
    os::Event done(os::EventReset::kManual, false);
    std::optional<uint64_t> waited;
    std::thread answer([&] {
      waited = pacing_.AwaitTurn(address, name);
      done.Set();
    });
    while (clock_.AwaitSleepersStillDueUnless(1, done)) clock_.Advance(1);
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

// Counts are kept for one address and one name at a time (two each here); when they are full,
// the address whose last failure is oldest is forgotten, and only it.
TEST_F(GuessPacingTest, TheAddressWhoseLastFailureIsOldestGivesWayToANewOne) {
  pacing_.Failed("192.0.2.1", "first");
  clock_.Advance(1);
  const size_t fillers = (GuessPacing::kKept - 2) / 2;
  for (size_t i = 0; i < fillers; ++i) {
    pacing_.Failed("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), "filler");
  }
  clock_.Advance(1);
  pacing_.Failed("192.0.2.3", "newest");
  pacing_.Failed("192.0.2.3", "newest");  // a turn 200 ms on, beyond the filler's
  EXPECT_EQ(Turn("192.0.2.1", "first"), 0u) << "forgotten";
  EXPECT_GT(Turn("10.0.0.0", "filler"), 0u) << "the oldest filler, still counted";
  EXPECT_GT(Turn("192.0.2.3", "newest"), 0u) << "counted";
}

// A guesser that fails with fresh names between its guesses of the administrator's password
// cannot push its own count for the administrator out: an address's failures beyond the names it
// counts one by one share one count, which paces those fresh names instead, and its right login
// to a name of its own ends none of it. Another address's right login is still answered at once.
TEST_F(GuessPacingTest, FreshNamesBuyNoAddressItsPaceBack) {
  for (int i = 0; i < 8; ++i) pacing_.Failed("192.0.2.1", "admin");  // turns of the longest delay
  for (int i = 0; i < 5000; ++i) pacing_.Failed("192.0.2.1", "fresh-" + std::to_string(i));
  EXPECT_EQ(Turn("192.0.2.1", "admin"), GuessPacing::kLongestDelay) << "the administrator's pair";
  EXPECT_EQ(Turn("198.51.100.7", "admin"), 0u) << "another address";
  pacing_.Succeeded("192.0.2.1", "its-own-account");
  pacing_.Failed("192.0.2.1", "fresh-5000");
  EXPECT_EQ(Turn("192.0.2.1", "never-tried"), GuessPacing::kLongestDelay) << "the fresh names, paced as one";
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
