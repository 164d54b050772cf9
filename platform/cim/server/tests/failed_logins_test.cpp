// The delays before the answers to wrong credentials: doubling per source up to the limit, each
// source counted on its own, a success starting its count afresh, failures at once answered in
// turn, and the table bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cim/server/failed_logins.h"

namespace cimserver {
namespace {

using std::chrono::milliseconds;

TEST(FailedLogins, EachSourceWaitsLongerWithEachFailureInARowUntilItAuthenticates) {
  Failed_Logins logins(milliseconds(250), milliseconds(8000));
  const std::vector<long> doubling = {250, 500, 1000, 2000, 4000, 8000, 8000, 8000};
  for (const long expected : doubling) EXPECT_EQ(logins.failed("10.0.0.1").count(), expected);
  // Another source starts at the first delay; the first goes on at the limit.
  EXPECT_EQ(logins.failed("10.0.0.2").count(), 250);
  EXPECT_EQ(logins.failed("10.0.0.1").count(), 8000);
  logins.succeeded("10.0.0.1");
  EXPECT_EQ(logins.failed("10.0.0.1").count(), 250);
  EXPECT_EQ(logins.failed("10.0.0.2").count(), 500);
}

TEST(FailedLogins, TheTableKeepsItsNewestSourcesWhenFull) {
  Failed_Logins logins(milliseconds(10), milliseconds(1000));
  EXPECT_EQ(logins.failed("first").count(), 10);
  for (std::size_t i = 0; i < Failed_Logins::kSources; ++i) logins.failed("source-" + std::to_string(i));
  // "first" was the oldest: it gave way, and counts from the start again.
  EXPECT_EQ(logins.failed("first").count(), 10);
  EXPECT_EQ(logins.failed("source-4095").count(), 20);
}

// Guesses sent on many connections at once: each answer goes its own delay after the one before,
// so they are no faster than guesses sent in turn; another source's answers do not queue behind.
TEST(FailedLogins, FailuresAtOnceAreAnsweredOneAfterAnother) {
  Failed_Logins logins(milliseconds(250), milliseconds(1000));
  const auto before = std::chrono::steady_clock::now();
  std::vector<std::chrono::steady_clock::time_point> answers(5);
  for (auto& answer : answers) logins.failed("10.0.0.1", &answer);
  const std::vector<long> gaps = {500, 1000, 1000, 1000};
  EXPECT_GE(answers[0], before + milliseconds(250));
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(answers[i + 1] - answers[i]).count(), gaps[i]) << i;
  }
  std::chrono::steady_clock::time_point other;
  logins.failed("10.0.0.2", &other);
  EXPECT_LT(other, answers[1]);
  // A success ends the queue with the count.
  logins.succeeded("10.0.0.1");
  std::chrono::steady_clock::time_point afresh;
  logins.failed("10.0.0.1", &afresh);
  EXPECT_LT(afresh, answers[1]);
}

}  // namespace
}  // namespace cimserver
