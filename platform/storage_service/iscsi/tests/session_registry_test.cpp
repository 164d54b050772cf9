// A stopping engine waits for every connection whose thread it made, also one that has not yet
// run far enough to join the registry: the engine, its listener and the registry go once the
// wait is over, and such a thread still reaches all three.
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "platform/storage_service/iscsi/session_registry.h"

namespace storage_service::iscsi {
namespace {

TEST(SessionRegistryTest, CloseAllWaitsForAConnectionStartedButNotYetJoined) {
  SessionRegistry registry;
  registry.Starting();  // the accepting thread made a connection's thread, which has not run yet
  std::future<void> stopped = std::async(std::launch::async, [&] { registry.CloseAllAndWait(); });
  // No stop may end before that thread does: a stop ended now would free what it reaches. The
  // bound only limits how long the test looks; with the thread still counted, no wait ends it.
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  registry.Ended();  // the thread is done: the stop ends with it
  stopped.get();
}

}  // namespace
}  // namespace storage_service::iscsi
