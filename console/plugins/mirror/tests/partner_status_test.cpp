// A mirrored device's partner status as its description's state and value functions read it,
// from the device's parameters as the server reports them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "console/plugins/generic/generic_plugin.h"

#include "console/plugins/loader/plugin_descriptions.h"
#include "console/plugins/mirror/partner_status.h"
#include "console/plugins/testing/fake_device.h"
#include "console/services/localization/localization_manager.h"

namespace {

using plugins_testing::FakeDevice;
namespace HA = GenericPluginExtensions::HA;

// The tests share no device: each builds its own from a table of parameters and calls the
// functions on it. Only the language is set once for the suite.
class PartnerStatus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us")); }
};

TEST_F(PartnerStatus, CountTakesItsBaseFromTheTextAndNeverExceedsTheParameters) {
  // The prefix sets the base: "0x2" is hexadecimal and "02" octal, both 2. "010" is 8 in octal and
  // is cut to 3, the number of parameters on the device. Text without a number and a negative
  // count give 0. The last value does not fit in 32 bits and must still end at 3 instead of
  // wrapping.
  const struct {
    std::string count;
    unsigned expected;
  } cases[] = {{"2", 2}, {"0x2", 2}, {"02", 2}, {"010", 3}, {"", 0}, {"two", 0}, {"-1", 0},
               {"4294967295", 3}, {"0xffffffffffff", 3}};
  for (const auto& c : cases) {
    // The count and two more parameters: a count beyond them names partners that cannot exist.
    const FakeDevice device({{"ha_partner_nodes_count", c.count}, {"a", ""}, {"b", ""}});
    EXPECT_EQ(HA::PartnerCount(device), c.expected) << c.count;
  }
}

TEST_F(PartnerStatus, AnAsynchronousPartnerOutOfSynchronisationMakesTheStateHold) {
  // One and the same partner must have type "2" and status 3. In the first row partner 2 has both,
  // so the state holds. In the second, partner 1 has the status and partner 2 the type, so it does
  // not. A count of 1 keeps partner 2 from being looked at, and the count "garbage" leaves no
  // partner at all.
  const struct {
    FakeDevice::Values values;
    std::string function;
    bool holds;
  } cases[] = {
      {{{"ha_partner_nodes_count", "2"}, {"ha_partner_node1_type", "1"}, {"ha_partner_node1_sync_status", "3"},
        {"ha_partner_node2_type", "2"}, {"ha_partner_node2_sync_status", "3"}},
       "IsAsyncPartnerNotSynchronized", true},
      {{{"ha_partner_nodes_count", "2"}, {"ha_partner_node1_type", "1"}, {"ha_partner_node1_sync_status", "3"},
        {"ha_partner_node2_type", "2"}, {"ha_partner_node2_sync_status", "1"}},
       "IsAsyncPartnerNotSynchronized", false},
      // Partners are numbered from 1 up to the count, whose base comes from the text.
      {{{"ha_partner_nodes_count", "0x2"}, {"ha_partner_node2_type", "2"}, {"ha_partner_node2_sync_status", "3"}},
       "IsAsyncPartnerNotSynchronized", true},
      {{{"ha_partner_nodes_count", "1"}, {"ha_partner_node2_type", "2"}, {"ha_partner_node2_sync_status", "3"}},
       "IsAsyncPartnerNotSynchronized", false},
      // The status is read by its leading digits, the type must be exactly "2".
      {{{"ha_partner_nodes_count", "1"}, {"ha_partner_node1_type", "2"}, {"ha_partner_node1_sync_status", "3 (lost)"}},
       "IsAsyncPartnerNotSynchronized", true},
      {{{"ha_partner_nodes_count", "1"}, {"ha_partner_node1_type", "2 "}, {"ha_partner_node1_sync_status", "3"}},
       "IsAsyncPartnerNotSynchronized", false},
      // The name is case-sensitive and the only one known.
      {{{"ha_partner_nodes_count", "1"}, {"ha_partner_node1_type", "2"}, {"ha_partner_node1_sync_status", "3"}},
       "isasyncpartnernotsynchronized", false},
      {{{"ha_partner_nodes_count", "garbage"}}, "IsAsyncPartnerNotSynchronized", false},
  };
  // The rows carry no names, so a failure prints the function and the parameters to show which row
  // it was.
  for (const auto& c : cases) {
    EXPECT_EQ(HA::EvaluateStateFunction(FakeDevice(c.values), c.function), c.holds)
        << c.function << " over " << ::testing::PrintToString(c.values);
  }
}

TEST_F(PartnerStatus, ASynchronisationConnectionCountsOnlyAsTheExactOne) {
  // Without partners the answer is "Yes". With partners, one of them must have exactly "1": "0"
  // and "yes" give "No", while "0" and "1" give "Yes". An unknown function gives an empty text,
  // even over a device that has a connection.
  const struct {
    FakeDevice::Values values;
    std::string function;
    std::string value;
  } cases[] = {
      {{}, "AsyncReplica_IsSyncValidConnectionExist", "Yes"},
      {{{"ha_partner_nodes_count", "0"}}, "AsyncReplica_IsSyncValidConnectionExist", "Yes"},
      {{{"ha_partner_nodes_count", "2"}, {"ha_partner_node1_is_exist_sync_valid_connection", "0"},
        {"ha_partner_node2_is_exist_sync_valid_connection", "yes"}},
       "AsyncReplica_IsSyncValidConnectionExist", "No"},
      {{{"ha_partner_nodes_count", "2"}, {"ha_partner_node1_is_exist_sync_valid_connection", "0"},
        {"ha_partner_node2_is_exist_sync_valid_connection", "1"}},
       "AsyncReplica_IsSyncValidConnectionExist", "Yes"},
      {{{"ha_partner_nodes_count", "1"}, {"ha_partner_node1_is_exist_sync_valid_connection", "1"}},
       "OtherFunction", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HA::GetFunctionValue(FakeDevice(c.values), c.function), c.value)
        << c.function << " over " << ::testing::PrintToString(c.values);
  }
}

// The shipped descriptions: the mirrored-device plug-in answers the functions, the image-file
// one knows none of them.
TEST_F(PartnerStatus, OnlyTheMirroredDevicePluginAnswersTheFunctions) {
  // This one partner satisfies both functions: type 2 with status 3 makes the state hold, and the
  // connection "1" gives "Yes". A different answer therefore comes from the plug-in and not from
  // the device.
  const FakeDevice device({{"ha_partner_nodes_count", "1"}, {"ha_partner_node1_type", "2"},
                           {"ha_partner_node1_sync_status", "3"}, {"ha_partner_node1_is_exist_sync_valid_connection", "1"}});
  const std::string folder = LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/";
  const struct {
    std::string description;
    bool answers;
  } cases[] = {{"Duplane/Duplane.plg", true}, {"ImageFile/ImageFile.plg", false}};
  for (const auto& c : cases) {
    // The unique_ptr takes ownership of the loaded plug-in. The ASSERT below it ends the test on a
    // failed load, before the pointer is used.
    const std::unique_ptr<GenericPlugin> plugin(LoadPluginFromXmlFile(folder, c.description, nullptr));
    ASSERT_NE(plugin, nullptr) << c.description;
    // The flag starts as the opposite of what is expected, so the plug-in has to write it in both
    // rows. For the image-file plug-in it starts true and must come back false.
    bool holds = !c.answers;
    plugin->EvaluateStateFunction(&device, "IsAsyncPartnerNotSynchronized", "", "", holds);
    EXPECT_EQ(holds, c.answers) << c.description;
    // The value behaves differently from the flag: a plug-in that does not know the function
    // leaves the text as it was, so "unchanged" must survive for the image-file one.
    std::string value = "unchanged";
    plugin->GetFunctionValue(&device, "AsyncReplica_IsSyncValidConnectionExist", value);
    EXPECT_EQ(value, c.answers ? "Yes" : "unchanged") << c.description;
    // Of these two plug-ins, only the mirrored-device one has a notifications controller, so for
    // the other the getter returns null.
    EXPECT_EQ(plugin->GetNotificationsController() != nullptr, c.answers) << c.description;
  }
}

}  // namespace
