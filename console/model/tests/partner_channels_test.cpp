// The reader of a mirrored device's partner channels from its parameters.
#include "console/model/partner_channels.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/model/device.h"

namespace {

void SetParameters(Device& device, const std::vector<std::pair<std::string, std::string>>& parameters) {
  for (const auto& [name, value] : parameters) device.SetParameter(name, value);
}

TEST(PartnerChannelsReader, ReadsEachPartnersChannelsSynchronisationFirst) {
  Device device;
  SetParameters(device, {
                            {"ha_partner_nodes_count", "2"},
                            {"ha_partner_node1_target_name", "tgtA"},
                            {"ha_partner_node1_sync_channels", "10.0.0.2$3260$1;empty$1$1;10.0.1.2$3260$0"},
                            {"ha_partner_node1_heartbeat_channels", "Empty"},
                            {"ha_partner_node2_target_name", ""},
                            // A trailing ";", an entry of two parts: no channels.
                            {"ha_partner_node2_sync_channels", "10.0.2.2$3260;"},
                            {"ha_partner_node2_heartbeat_channels", "10.0.3.2$3270$yes;10.0.4.2$3270$1$x"},
                            {"ha_partner_node3_target_name", "beyond the count"},
                        });
  EXPECT_EQ(ReadPartnerChannels(device),
            (std::vector<PartnerNodeChannels>{
                {"tgtA",
                 {{"10.0.0.2", "3260", PartnerChannel::kSync, "1"}, {"10.0.1.2", "3260", PartnerChannel::kSync, "0"}}},
                {"",
                 {{"10.0.3.2", "3270", PartnerChannel::kHeartbeat, "yes"},
                  {"10.0.4.2", "3270", PartnerChannel::kHeartbeat, "1", 4}}}}));
}

TEST(PartnerChannelsReader, ACountThatIsNoNumberOrTooLargeReadsNoMoreThanTheDeviceHas) {
  const struct {
    const char* count;
    size_t partners;
  } cases[] = {{"", 0}, {"two", 0}, {"-3", 0}, {"1", 1}, {"2147483647", 2}};
  for (const auto& c : cases) {
    Device device;
    SetParameters(device, {{"ha_partner_nodes_count", c.count}, {"ha_partner_node1_target_name", "t"}});
    EXPECT_EQ(ReadPartnerChannels(device).size(), c.partners) << c.count;
  }
}

}  // namespace
