#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/control/request_aliases.h"
#include "mirror_plugin/control/tests/fake_device.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane::testing {
namespace {

using Names = std::vector<std::string>;

Names NamesOf(const ssc::Pairs& request, uint32_t count) {
  std::vector<ssc::NameValuePair> raw;
  for (const auto& [name, value] : request) raw.push_back({name.c_str(), value.c_str()});
  raw.push_back({nullptr, nullptr});
  Names names;
  for (const ssc::NameValuePair& pair : WithDispatcherNames(raw.data(), count)) names.push_back(pair.name);
  return names;
}

TEST(RequestAliases, AClientsRequestAndItsParametersGetTheDispatchersNames) {
  const struct {
    ssc::Pairs request;
    Names names;
  } cases[] = {
      {{{"RemovePartners", ""}, {"deleteTarget", "1"}, {"deleteDevices", "1"}, {"deleteStoredData", "0"},
        {"deleteServiceData", "1"}},
       {"DeleteTargetDevicesAtPartners", "IsDeleteTarget", "IsDeleteDevices", "StoredData", "ServiceData"}},
      // Names are compared without regard to case; a parameter of no row keeps its name.
      {{{"removepartners", ""}, {"DELETETARGET", "1"}, {"other", "x"}},
       {"DeleteTargetDevicesAtPartners", "IsDeleteTarget", "other"}},
      // A parameter's alias belongs to its request: alone it is no one's.
      {{{"SetFlag", "SMISHidden"}, {"deleteTarget", "1"}}, {"SetFlag", "deleteTarget"}},
      {{{"DeleteTargetDevicesAtPartners", ""}, {"IsDeleteTarget", "1"}},
       {"DeleteTargetDevicesAtPartners", "IsDeleteTarget"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesOf(c.request, static_cast<uint32_t>(c.request.size() + 1)), c.names)
        << (c.request.empty() ? "" : c.request[0].first);
  }
  // The pairs end at the count given or at the first null name, whichever comes first.
  EXPECT_EQ(NamesOf({{"RemovePartners", ""}, {"deleteTarget", "1"}}, 1), Names{"DeleteTargetDevicesAtPartners"});
}

TEST(RequestAliases, ThePartnersRemovalReachesTheDeviceWithItsFourFlags) {
  ImageFolderTable folders;
  const ControlContext context{&folders, {}};
  FakeDevice device;
  const ssc::Pairs request = {{"RemovePartners", ""},
                              {"deleteTarget", "1"},
                              {"deleteDevices", "0"},
                              {"deleteStoredData", "1"},
                              {"deleteServiceData", "1"}};
  std::vector<ssc::NameValuePair> raw;
  for (const auto& [name, value] : request) raw.push_back({name.c_str(), value.c_str()});
  std::vector<uint8_t> answer(4096, 0);
  uint32_t length = static_cast<uint32_t>(answer.size());
  ASSERT_EQ(DispatchControlRequest(context, &device, raw.data(), static_cast<uint32_t>(raw.size()), answer.data(),
                                   &length),
            ssc::kStatusSuccess);
  EXPECT_EQ(device.partners_removal, (std::vector<uint32_t>{1, 0, 1, 1}));
  const auto pairs = ssc::ReadAnswer(answer.data(), length);
  ASSERT_TRUE(pairs);
  EXPECT_EQ(*pairs, (ssc::Pairs{{"DeleteTargetDevicesAtPartners", "Completed"}}));
}

}  // namespace
}  // namespace duplane::testing
