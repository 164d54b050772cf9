// The mirrored-device header as the automation library asks for it on each node: the form names
// the describing node by its priority alone and its partners by their targets, channels and CHAP
// values; the header made from it is a valid one with the local node and every partner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirror_plugin/browser/image_folders.h"
#include "mirror_plugin/control/console_forms.h"
#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane::testing {
namespace {

constexpr char kAutomationHeader[] = "C:\\disk_HA.lvdsk";

// The second node's form of a three-node device (its partners node 1 with mutual CHAP and node 3
// without), as the library sends it.
OwnedPairs AutomationHeaderForm() {
  return {{"CreateHeader", ""},
          {"DeviceHeaderPath", kAutomationHeader},
          {"Type", "Vorlanset_HA"},
          {"file", "imagefile2"},
          {"size", "16"},
          {"Priority", "#p0=1;#p1=0;#p2=2"},
          {"TargetName", "#p1=iqn.n1;#p2=iqn.n3"},
          {"IsAutoSynchEnabled", "0"},
          {"PartnerPort", "3260"},
          {"SyncStatus", "1"},
          {"PartnerInterface",
           "#p1=127.1.0.1:sync:3260:1,127.1.0.1:heartbeat:3262:2;#p2=127.1.0.3:sync:3260:1,127.1.0.3:heartbeat:3262:2"},
          {"SynchSessionsCount", "1"},
          {"Offset", "0"},
          {"AuthChapType", "#p1=MutualChap;#p2=None"},
          {"AuthChapLogin", "#p1=n1user;#p2="},
          {"AuthChapPassword", "#p1=n1-secret-0001;#p2="},
          {"AuthMChapName", "#p1=n1target;#p2="},
          {"AuthMChapSecret", "#p1=n1-mutual-0001;#p2="},
          {"CacheMode", "none"},
          {"CacheSizeMB", "0"}};
}

using AutomationHeaderFormTest = HeaderFixture;

TEST_F(AutomationHeaderFormTest, MakesAValidHeaderWithTheLocalNodeAndEveryPartner) {
  ImageFolderTable folders;
  ASSERT_TRUE(Browser_InitDirInfo(folders.entries[0], "C:\\|cdvfm|Disks|*", ""));
  folders.count = 1;
  const ControlContext context{&folders, {}};
  const OwnedPairs form = AutomationHeaderForm();
  std::vector<ssc::NameValuePair> raw;
  for (const auto& [name, value] : form) raw.push_back({name.c_str(), value.c_str()});
  std::vector<uint8_t> answer(4096, 0);
  uint32_t length = static_cast<uint32_t>(answer.size());
  ASSERT_EQ(DispatchControlRequest(context, nullptr, raw.data(), static_cast<uint32_t>(raw.size()), answer.data(),
                                   &length),
            ssc::kStatusSuccess);
  const auto answered = ssc::ReadAnswer(answer.data(), length);
  ASSERT_TRUE(answered);
  EXPECT_EQ(*answered, (ssc::Pairs{{"CreateHeader", "Completed"}}));

  HeaderDocument document;
  ASSERT_EQ(document.Open(kAutomationHeader, true), 0);
  EXPECT_EQ(document.GetNamedNode("Duplane", true).GetChild("priority").GetNumber(), 1u);
  const struct {
    const char* target;
    uint32_t priority;
    uint32_t auth;
    const char* login;
    const char* address;
  } partners[] = {
      {"iqn.n1", 0, kAuthenticationMutualChap, "n1user", "127.1.0.1"},
      {"iqn.n3", 2, kAuthenticationNone, "", "127.1.0.3"},
  };
  for (const auto& expected : partners) {
    HeaderNodeRef node = document.GetNamedNode(expected.target, true);
    ASSERT_FALSE(node.empty()) << expected.target;
    Lv_Partner_Info info;
    ASSERT_EQ(node.GetPartnerInfo(info), 0) << expected.target;
    EXPECT_EQ(info.priority, expected.priority) << expected.target;
    EXPECT_EQ(info.auth_type, expected.auth) << expected.target;
    EXPECT_STREQ(info.chap_login, expected.login) << expected.target;
    ASSERT_EQ(info.sync_channels.size(), 1u) << expected.target;
    ASSERT_EQ(info.heartbeat_channels.size(), 1u) << expected.target;
    EXPECT_STREQ(info.sync_channels[0].partner_address, expected.address) << expected.target;
    EXPECT_EQ(info.heartbeat_channels[0].partner_port, 3262) << expected.target;
  }
}

}  // namespace
}  // namespace duplane::testing
