// The channel text of one partner, built from a node's
// synchronisation and heartbeat lists.
#include <gtest/gtest.h>

#include <string>

#include "automation/model/partner_channels/partner_channels.h"

namespace lumivanex {
namespace {

struct ChannelCase {
  const char* sync;
  const char* heartbeat;
  int partner;
  const char* text;
};

TEST(PartnerChannelsTest, EachPartnerGetsItsEntriesNumberedAcrossBothKinds) {
  const ChannelCase cases[] = {
      {"#p2=10.0.1.2:3260,10.0.2.2:3260", "#p2=192.168.0.2:3260", 2,
       "10.0.1.2:sync:3260:1,10.0.2.2:sync:3260:2,192.168.0.2:heartbeat:3260:3"},
      // The first entry that names the partner counts; empty entries and items are skipped.
      {";#p3=10.0.0.3:1;;#p2=10.0.0.2:2,,;#p2=10.0.0.9:9", "#p2=10.0.9.2:4;#p3=x:5", 2,
       "10.0.0.2:sync:2:1,10.0.9.2:heartbeat:4:2"},
      {"#p3=10.0.0.3:1", "#p3=10.0.9.3:2", 3, "10.0.0.3:sync:1:1,10.0.9.3:heartbeat:2:2"},
      // A partner the sync list does not name, or the heartbeat list does not name.
      {"#p3=10.0.0.3:1", "#p2=10.0.9.2:2", 2, "-1"},
      {"#p2=10.0.0.2:1", "#p3=10.0.9.3:2", 2, "-1"},
      {"#p2=10.0.0.2:1", "", 2, "-1"},
      {"", "#p2=10.0.0.2:1", 2, "-1"},
      {";;", "#p2=10.0.0.2:1", 2, "-1"},
      // An entry whose channel lists are empty in both gives an empty text.
      {"#p2=", "#p2=", 2, ""},
      // An item without ":" is a port without an address.
      {"#p2=3260", "#p2=a:1", 2, ":sync:3260:1,a:heartbeat:1:2"},
      // Entries too short to name a partner name none, whatever follows.
      {"#p;p2;#p2=10.0.0.2:1", "p;#p2=10.0.9.2:2", 2, "10.0.0.2:sync:1:1,10.0.9.2:heartbeat:2:2"},
      {"#p", "#p", 2, "-1"},
      {"ab", "#p2=a:1", 1, "-1"},
      // The number is the third character itself: "#p12" is partner 1.
      {"#p12=10.0.0.1:1", "#p1=10.0.9.1:2", 1, "=10.0.0.1:sync:1:1,10.0.9.1:heartbeat:2:2"},
  };
  for (const ChannelCase& c : cases) {
    EXPECT_EQ(BuildPartnerChannels(c.sync, c.heartbeat, c.partner), c.text)
        << c.sync << " / " << c.heartbeat << " for " << c.partner;
  }
}

}  // namespace
}  // namespace lumivanex
