// Which connections a listener takes, by arrivals from peer addresses: the pool of those that
// have not logged in, its caps, who gives way to a newcomer, and the logged-in caps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/storage_service/admission/connection_admission.h"

namespace storage_service {
namespace {

using Id = ConnectionAdmission::Id;

// Small caps: 2 logged in (1 a peer), 6 pending (3 a peer).
ConnectionAdmission::Limits SmallLimits() { return {2, 1, 6, 3}; }

TEST(ConnectionAdmissionTest, AFloodGivesUpItsOwnPlacesAndNobodyElses) {
  ConnectionAdmission admission(SmallLimits());
  std::map<std::string, std::vector<Id>> ids;
  // Two flooding peers fill the pool, 3 each.
  for (const char* peer : {"10.0.0.1", "10.0.0.2"}) {
    for (int i = 0; i < 3; ++i) {
      const auto arrival = admission.Arrive(peer);
      ASSERT_TRUE(arrival.admitted);
      EXPECT_FALSE(arrival.give_way);
      ids[peer].push_back(*arrival.admitted);
    }
  }
  EXPECT_EQ(admission.pending(), 6u);
  // A fourth from a flooding peer: over its own cap.
  const auto over = admission.Arrive("10.0.0.1");
  EXPECT_FALSE(over.admitted);
  EXPECT_EQ(over.why, "3 connections from this address have not logged in, the most allowed");
  // A newcomer from elsewhere: the oldest of the first peer that holds the most gives way.
  const auto admin = admission.Arrive("10.0.0.9");
  ASSERT_TRUE(admin.admitted);
  ASSERT_TRUE(admin.give_way);
  EXPECT_EQ(*admin.give_way, ids["10.0.0.1"][0]);
  EXPECT_EQ(admission.pending(), 6u);
  // The flood comes back and takes places from itself, never the newcomer's.
  for (int round = 0; round < 10; ++round) {
    for (const char* peer : {"10.0.0.1", "10.0.0.2"}) {
      const auto arrival = admission.Arrive(peer);
      if (!arrival.admitted) continue;
      ASSERT_TRUE(arrival.give_way);
      EXPECT_NE(*arrival.give_way, *admin.admitted) << round;
      admission.Leave(*arrival.give_way);
    }
  }
  std::string why;
  EXPECT_TRUE(admission.LogIn(*admin.admitted, &why)) << why;
  EXPECT_EQ(admission.logged_in(), 1u);
  EXPECT_EQ(admission.pending(), 5u);
  EXPECT_TRUE(admission.LogIn(*admin.admitted, &why)) << "a second time changes nothing";
  EXPECT_EQ(admission.logged_in(), 1u);
}

TEST(ConnectionAdmissionTest, APoolFullOfOnePeerEachRefusesRatherThanTakeAnEqualsPlace) {
  ConnectionAdmission admission({4, 4, 3, 1});
  for (const char* peer : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) ASSERT_TRUE(admission.Arrive(peer).admitted);
  const auto fourth = admission.Arrive("10.0.0.4");
  EXPECT_FALSE(fourth.admitted);
  EXPECT_FALSE(fourth.give_way);
  EXPECT_EQ(fourth.why, "3 connections have not logged in, the most allowed");
}

TEST(ConnectionAdmissionTest, TheLoggedInCapsHoldInAllAndPerPeerAndLeavingFreesThePlace) {
  ConnectionAdmission admission(SmallLimits());
  std::vector<Id> ids;
  for (const char* peer : {"10.0.0.1", "10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
    ids.push_back(*admission.Arrive(peer).admitted);
  }
  std::string why;
  EXPECT_TRUE(admission.LogIn(ids[0], &why));
  EXPECT_FALSE(admission.LogIn(ids[1], &why));
  EXPECT_EQ(why, "1 connections from this address are logged in, the most allowed");
  EXPECT_TRUE(admission.LogIn(ids[2], &why));
  EXPECT_FALSE(admission.LogIn(ids[3], &why));
  EXPECT_EQ(why, "2 connections are logged in, the most allowed");
  admission.Leave(ids[0]);
  EXPECT_TRUE(admission.LogIn(ids[3], &why)) << why;
  EXPECT_FALSE(admission.LogIn(ids[0], &why));
  EXPECT_EQ(why, "the connection has ended");
}

}  // namespace
}  // namespace storage_service
