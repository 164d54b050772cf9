// The rows that run a child out of memory at each allocation of one path in turn: in round N the
// child's allocation after N of its own fails (preloaded_allocation_failure.h), from round 0 on,
// until a round in which none failed, so the whole path has been through with each of its
// allocations failing once. What the path does, and what must be served after it, is the row's.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/preloaded_allocation_failure.h"

namespace test_support {

// One round's steps; `what` names the round in their messages.
struct AllocationFailureRound {
  // Before the failure is armed (a login that must not run out itself); may be empty.
  std::function<void(const std::string& what)> prepare;
  // While it is armed: whether the path was served, and what was seen when it was not.
  std::function<::testing::AssertionResult(const std::string& what)> attempt;
  // Once the failure is gone and the child is known to run: that it serves what comes next.
  std::function<void(const std::string& what)> after;
};

// Runs `round` with the failure at each allocation of the path in turn, at most `limit` rounds.
// Each round the child must acknowledge the failure armed and disarmed and still run, and a
// round in which nothing failed must have been served; the rows end at a fatal failure of a step.
inline void FailEachAllocationInTurn(ChildProcess& child, const std::string& subject, int limit,
                                     const AllocationFailureRound& round) {
  bool path_through = false;
  for (int skip = 0; skip < limit && !path_through; ++skip) {
    const std::string what = subject + " failing allocation " + std::to_string(skip);
    if (round.prepare) round.prepare(what);
    if (::testing::Test::HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(ArmAllocationFailure(child, skip, &error)) << what << ": " << error;
    const ::testing::AssertionResult served = round.attempt(what);
    if (::testing::Test::HasFatalFailure()) return;
    const std::optional<bool> failed = DisarmAllocationFailure(child);
    ASSERT_TRUE(failed) << what << ": the child did not say whether it failed:\n" << child.output();
    ASSERT_TRUE(child.IsRunning()) << what << ":\n" << child.output();
    path_through = !*failed;
    if (path_through) {
      EXPECT_TRUE(served) << what;
    }
    round.after(what);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_TRUE(path_through) << subject << ": every one of " << limit << " rounds ran out of memory";
}

}  // namespace test_support
