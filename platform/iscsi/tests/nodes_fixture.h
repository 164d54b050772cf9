// Two storage-service nodes on loopback (node N on 127.B.0.N, standard ports) for the
// initiators' end-to-end tests: node 1 is the initiators' own, node 2 the partner whose
// targets they log in to (its demo target, and the CHAP and mutual-CHAP ones over the same
// device).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/iscsi/tests/node_targets.h"
#include "tests/support/storage_nodes.h"

namespace initiator::e2e {

class NodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    ASSERT_EQ(nodes_.Stop(2), 0);
    ASSERT_TRUE(AddSecuredTargets(partner().data_folder, partner().demo_target, &error)) << error;
    ASSERT_TRUE(nodes_.Start(2, &error)) << error;
  }

  test_support::StorageNode& own() { return nodes_.node(1); }
  test_support::StorageNode& partner() { return nodes_.node(2); }

  // 64 MiB demo images: room for large writes in flight.
  test_support::StorageNodes nodes_{2, [] {
                                      test_support::NodeOptions options;
                                      options.demo_image_mib = 64;
                                      return options;
                                    }()};
};

}  // namespace initiator::e2e
