// Two storage nodes on loopback for the partner link's end-to-end tests: node 1 is this node's
// own (its initiator service in DIR/initiator), node 2 the partner whose targets the link logs
// in to: its demo target, and two more over the demo device that this fixture makes over the
// control protocol, one requiring CHAP and one where the target also proves itself (mutual
// CHAP). The test process hosts an initiator service of its own for the operating system's
// transport, as a node hosts one.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "platform/iscsi/testing/initiator_service_library.h"
#include "platform/os/tests/temp_folder.h"
#include "tests/support/storage_nodes.h"

namespace duplane::e2e {

inline constexpr char kChapTarget[] = "iqn.2026-12.local.lumivane:link-chap";
inline constexpr char kMutualTarget[] = "iqn.2026-12.local.lumivane:link-mutual";
inline constexpr char kChapName[] = "partner-node";
inline constexpr char kChapSecret[] = "partner-secret-12";
inline constexpr char kTargetChapName[] = "node-target";
inline constexpr char kTargetChapSecret[] = "node-target-secret-34";
inline constexpr char kOwnInitiator[] = "iqn.2026-12.local.lumivane.duplane:node1-e2e";

class PartnerNodesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  test_support::StorageNode& own() { return nodes_.node(1); }
  test_support::StorageNode& partner() { return nodes_.node(2); }

  // One line to node `n` over its control port, logged in: the reply as it came, and parsed with
  // its result under `result_key`.
  std::string Exchange(size_t n, const std::string& line);
  CLVResponse Line(size_t n, const std::string& line, const std::string& result_key = "");
  // Logs in to node `n`'s control port (again, after a restart).
  void LogIn(size_t n);
  // The initiators with a session on the partner's target `target`.
  std::vector<std::string> PartnerSessions(const std::string& target);

  // A connection to the partner's `target` (the demo target when empty).
  ConnParams Connection(const std::string& target = "", const std::string& initiator = kOwnInitiator);
  CHAPAuthParams Chap(uint32_t type);

  // Starts the test process's initiator service on `folder`.
  void HostInitiatorService(const std::string& folder);

  test_support::StorageNodes nodes_{2};
  os::testing::TempFolder initiator_state_;
  initiator::testing::InitiatorServiceLibrary service_;
  bool service_running_ = false;
};

}  // namespace duplane::e2e
