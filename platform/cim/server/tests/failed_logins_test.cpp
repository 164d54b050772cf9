// The delays before the answers to wrong credentials: doubling per source up to the limit, each
// source counted on its own, a success starting its count afresh, and the table bounded.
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

}  // namespace
}  // namespace cimserver
