// The console's own cluster wizards behind the controller's cluster operations, against three
// storage services on loopback: a wizard the user cancels changes nothing on any member.
#include <gtest/gtest.h>

#include "console/controller/tests/cluster_operations_fixture.h"
#include "console/wizards/cluster/cluster_wizards.h"
#include "foundation/values/host_id/host_id.h"

namespace cluster_testing {
namespace {

TEST_F(ClusterOperationsTest, TheConsolesOwnWizardsAreCancelledAndChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(StartMembers());
  MakeCluster();
  ClusterWizards seats;
  controller_.SetClusterWizards(&seats);
  HostID added = hosts_[0];
  controller_.RunAddServerToClusterWizard(added, cluster_, members_[0]);
  EXPECT_TRUE(added.IsEmpty());
  EXPECT_EQ(controller_.CreateCluster().Get(), nullptr);
  EXPECT_EQ(cluster_->GetNodeCount(), 0u);
  EXPECT_EQ(OptionsOf(1), Cleared());
  EXPECT_EQ(views_.Calls().size(), 0u);
}

}  // namespace
}  // namespace cluster_testing
