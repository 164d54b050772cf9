// The console's forms of the interface change, the new partner and the header creation, as the
// plug-in's own requests and through the dispatcher to the device.
#include "mirror_plugin/control/console_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/control/tests/fake_device.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane::testing {
namespace {

std::vector<ssc::NameValuePair> Raw(const OwnedPairs& pairs) {
  std::vector<ssc::NameValuePair> raw;
  for (const auto& [name, value] : pairs) raw.push_back({name.c_str(), value.c_str()});
  return raw;
}

std::optional<ConsoleForm> Converted(const OwnedPairs& form) {
  const std::vector<ssc::NameValuePair> raw = Raw(form);
  return FromConsoleForm(raw.data(), static_cast<uint32_t>(raw.size()));
}

TEST(ConsoleForms, EachFormBecomesThePluginsRequests) {
  const struct {
    const char* what;
    OwnedPairs form;
    std::vector<OwnedPairs> requests;
  } cases[] = {
      {"an interface per channel, the sync ones first",
       {{"ChangePartnerInterface", "add"}, {"partnerTargetName", "iqn.p"}, {"syncInterface", "127.1.0.2:3270,127.1.0.3"},
        {"heartbeatInterface", "127.1.0.4"}},
       {{{"AddRemovePartnerInterface", ""}, {"Action", "add"}, {"PartnerTargetName", "iqn.p"}, {"ChannelType", "sync"},
         {"IP", "127.1.0.2"}, {"Port", "3270"}, {"Priority", "1"}},
        {{"AddRemovePartnerInterface", ""}, {"Action", "add"}, {"PartnerTargetName", "iqn.p"}, {"ChannelType", "sync"},
         {"IP", "127.1.0.3"}, {"Port", "3260"}, {"Priority", "2"}},
        {{"AddRemovePartnerInterface", ""}, {"Action", "add"}, {"PartnerTargetName", "iqn.p"},
         {"ChannelType", "heartbeat"}, {"IP", "127.1.0.4"}, {"Port", "3260"}, {"Priority", "1"}}}},
      {"a channel the plug-in refuses as written runs alone, so the list changes nothing",
       {{"ChangePartnerInterface", "add"}, {"partnerTargetName", "iqn.p"},
        {"syncInterface", "127.1.0.2,127.1.0.3:3260:9"}, {"heartbeatInterface", ":3270"}},
       {{{"AddRemovePartnerInterface", ""}, {"Action", "add"}, {"PartnerTargetName", "iqn.p"}, {"ChannelType", "sync"},
         {"IP", "127.1.0.3"}, {"Port", "3260:9"}, {"Priority", "2"}}}},
      {"a channel without an address runs alone",
       {{"ChangePartnerInterface", "remove"}, {"partnerTargetName", "iqn.p"}, {"syncInterface", "127.1.0.2"},
        {"heartbeatInterface", "127.1.0.4,:3270"}},
       {{{"AddRemovePartnerInterface", ""}, {"Action", "remove"}, {"PartnerTargetName", "iqn.p"},
         {"ChannelType", "heartbeat"}, {"IP", ""}, {"Port", "3270"}, {"Priority", "2"}}}},
      {"no interface, nothing to change",
       {{"ChangePartnerInterface", "remove"}, {"partnerTargetName", "iqn.p"}, {"syncInterface", ""}},
       {}},
      {"a new partner on its own port, without CHAP",
       {{"AddPartner", "iqn.p"}, {"partnerHost", "127.1.0.2"}, {"partnerPort", "3270"},
        {"syncInterface", "127.1.0.2"}, {"heartbeatInterface", "127.1.0.5:3280"}, {"priority", "2"}},
       {{{"AddPartner", ""}, {"PartnerTargetName", "#p1=iqn.p"}, {"Priority", "#p1=2"},
         {"PartnerIP", "#p1=127.1.0.2:sync:3270:1,127.1.0.5:heartbeat:3280:1"}, {"AuthChapType", "#p1=None"},
         {"AuthChapLogin", ""}, {"AuthChapPassword", ""}, {"AuthMChapName", ""}, {"AuthMChapSecret", ""}}}},
      {"a third node: one description for the asked node and one for its partner, each with its channels",
       {{"AddPartner", "iqn.n"}, {"partnerHost", "127.1.0.3"}, {"priority", "3"},
        {"syncInterface", "#p2=127.1.0.3:sync:3260:1;#p1=127.1.0.3:3270"}, {"heartbeatInterface", "#p1=127.1.0.7"}},
       {{{"AddPartner", ""}, {"PartnerTargetName", "#p1=iqn.n;#p2=iqn.n"}, {"Priority", "#p1=3;#p2=3"},
         {"PartnerIP", "#p1=127.1.0.3:sync:3260:1;#p2=127.1.0.3:sync:3270:1,127.1.0.7:heartbeat:3260:1"},
         {"AuthChapType", "#p1=None;#p2=None"}, {"AuthChapLogin", ""}, {"AuthChapPassword", ""}, {"AuthMChapName", ""},
         {"AuthMChapSecret", ""}}}},
      {"a node named only by its heartbeat channels is described too",
       {{"AddPartner", "iqn.n"}, {"syncInterface", "#p1=127.1.0.3"}, {"heartbeatInterface", "#p1=;#p3=127.1.0.8"}},
       {{{"AddPartner", ""}, {"PartnerTargetName", "#p1=iqn.n;#p2=iqn.n"}, {"Priority", "#p1=;#p2="},
         {"PartnerIP", "#p1=127.1.0.3:sync:3260:1;#p2=127.1.0.8:heartbeat:3260:1"},
         {"AuthChapType", "#p1=None;#p2=None"}, {"AuthChapLogin", ""}, {"AuthChapPassword", ""}, {"AuthMChapName", ""},
         {"AuthMChapSecret", ""}}}},
      {"a header's nodes under the console's names",
       {{"CreateHeader", ""}, {"DeviceHeaderPath", "C:\\d1.lvdsk"}, {"Type", "Vorlanset_HA"}, {"file", "C:\\d1.img"},
        {"size", "64"}, {"Priority", "#p0=1;#p1=0"}, {"SerialID", "S1"}, {"TargetName", "#p0=iqn.l;#p1=iqn.p"},
        {"SyncInterface", "#p0=127.1.0.1;#p1=127.1.0.2"}, {"HBInterface", "#p1=127.1.0.6:3261"},
        {"AuthChapType", "#p0=None;#p1=Chap"}},
       {{{"CreateHeader", ""}, {"DeviceHeaderPath", "C:\\d1.lvdsk"}, {"file", "C:\\d1.img"}, {"size", "64"},
         {"Priority", "#p0=1;#p1=0"}, {"serial", "S1"}, {"AuthChapType", "#p0=None;#p1=Chap"},
         {"PartnerTargetName", "#p0=iqn.l;#p1=iqn.p"},
         {"PartnerIP", "#p0=127.1.0.1:sync:3260:1;#p1=127.1.0.2:sync:3260:1,127.1.0.6:heartbeat:3261:1"},
         {"AuthChapLogin", ""}, {"AuthChapPassword", ""}, {"AuthMChapName", ""}, {"AuthMChapSecret", ""},
         {"SynchSessionsCount", "1"}}}},
      {"the automation library's header names the partners alone, their channels as the plug-in writes them",
       {{"CreateHeader", ""}, {"DeviceHeaderPath", "C:\\d1_HA.lvdsk"}, {"Type", "Vorlanset_HA"}, {"file", "imagefile1"},
        {"size", "16"}, {"Priority", "#p0=0;#p1=1;#p2=2"}, {"TargetName", "#p1=iqn.p;#p2=iqn.q"},
        {"PartnerInterface", "#p1=127.1.0.2:sync:3260:1,127.1.0.2:heartbeat:3262:2;#p2=127.1.0.3:sync:3260:1"},
        {"SynchSessionsCount", "2"}, {"AuthChapType", "#p1=Chap;#p2=None"}, {"AuthChapLogin", "#p1=u;#p2="}},
       {{{"CreateHeader", ""}, {"DeviceHeaderPath", "C:\\d1_HA.lvdsk"}, {"file", "imagefile1"}, {"size", "16"},
         {"Priority", "#p0=0;#p1=1;#p2=2"}, {"SynchSessionsCount", "2"}, {"AuthChapType", "#p1=Chap;#p2=None"},
         {"AuthChapLogin", "#p1=u;#p2="}, {"PartnerTargetName", "#p1=iqn.p;#p2=iqn.q"},
         {"PartnerIP", "#p1=127.1.0.2:sync:3260:1,127.1.0.2:heartbeat:3262:2;#p2=127.1.0.3:sync:3260:1"},
         {"AuthChapPassword", ""}, {"AuthMChapName", ""}, {"AuthMChapSecret", ""}}}},
      {"another header type is left for the plug-in to refuse",
       {{"CreateHeader", ""}, {"Type", "Other"}, {"TargetName", "#p0=iqn.l"}, {"SynchSessionsCount", "4"}},
       {{{"CreateHeader", ""}, {"Type", "Other"}, {"SynchSessionsCount", "4"}, {"PartnerTargetName", "#p0=iqn.l"},
         {"PartnerIP", "#p0="}, {"AuthChapType", "#p0=None"}, {"AuthChapLogin", ""}, {"AuthChapPassword", ""},
         {"AuthMChapName", ""}, {"AuthMChapSecret", ""}}}},
  };
  for (const auto& c : cases) {
    const std::optional<ConsoleForm> converted = Converted(c.form);
    ASSERT_TRUE(converted) << c.what;
    EXPECT_EQ(converted->requests, c.requests) << c.what;
    EXPECT_EQ(converted->refusal, "") << c.what;
  }
}

// A new partner's channel lists that would lose channels if read: a plain list beside a chain,
// or a chain item that is no "#pN=" entry. The form is refused by name, nothing to run.
TEST(ConsoleForms, ANewPartnersListsThatMixChainsAndPlainListsAreRefused) {
  const struct {
    const char* sync;
    const char* heartbeat;
    const char* named;
  } cases[] = {
      {"#p1=127.1.0.3:3260", "127.1.0.7", "heartbeatInterface is a plain list beside"},
      {"127.1.0.3", "#p1=127.1.0.7;#p2=127.1.0.8", "syncInterface is a plain list beside"},
      {"#p1=127.1.0.3;127.1.0.4", "", "syncInterface holds an item that is no '#pN=' entry"},
      {"#p1=127.1.0.3", "#p=127.1.0.7", "heartbeatInterface holds an item"},
      {"#p1=127.1.0.3", "#p2x=127.1.0.7", "heartbeatInterface holds an item"},
      {"#p1=127.1.0.3;p2=127.1.0.4", "", "syncInterface holds an item"},
  };
  for (const auto& c : cases) {
    const std::optional<ConsoleForm> converted =
        Converted({{"AddPartner", "iqn.n"}, {"partnerHost", "127.1.0.3"}, {"priority", "3"},
                   {"syncInterface", c.sync}, {"heartbeatInterface", c.heartbeat}});
    ASSERT_TRUE(converted) << c.sync << " | " << c.heartbeat;
    EXPECT_TRUE(converted->requests.empty()) << c.sync << " | " << c.heartbeat;
    EXPECT_EQ(converted->refusedRequest, "AddPartner");
    EXPECT_EQ(converted->refusal.rfind("Failed: the partner's ", 0), 0u) << converted->refusal;
    EXPECT_NE(converted->refusal.find(c.named), std::string::npos) << converted->refusal;
  }
  // Both plain, both chains, or one of them empty: read as before.
  for (const auto& [sync, heartbeat] : {std::pair{"127.1.0.3", "127.1.0.7"}, std::pair{"#p1=127.1.0.3", "#p1=127.1.0.7"},
                                        std::pair{"#p1=127.1.0.3;#p2=127.1.0.4", ""}, std::pair{"", "#p2=127.1.0.7"}}) {
    const std::optional<ConsoleForm> converted =
        Converted({{"AddPartner", "iqn.n"}, {"partnerHost", "127.1.0.3"}, {"syncInterface", sync},
                   {"heartbeatInterface", heartbeat}});
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->refusal, "") << sync << " | " << heartbeat;
    EXPECT_EQ(converted->requests.size(), 1u);
  }
}

TEST(ConsoleForms, ThePluginsOwnFormsAreLeftAlone) {
  const OwnedPairs own[] = {
      {{"AddPartner", ""}, {"PartnerTargetName", "#p1=iqn.p"}, {"PartnerIP", "#p1=127.1.0.2:sync:3260:1"}},
      {{"CreateHeader", ""}, {"PartnerTargetName", "#p0=iqn.l"}, {"TargetName", "#p0=x"}},
      {{"AddRemovePartnerInterface", ""}, {"Action", "add"}},
      {{"Synchronize", "iqn.t"}},
  };
  for (const OwnedPairs& request : own) EXPECT_FALSE(Converted(request)) << request[0].first;
}

// Through the dispatcher: every request of a form reaches the device, and the first failure ends
// the run.
TEST(ConsoleForms, TheDeviceGetsEachRequestOfAFormInOrder) {
  ImageFolderTable folders;
  const ControlContext context{&folders, {}};
  const auto dispatch = [&](FakeDevice& device, const OwnedPairs& form) {
    const std::vector<ssc::NameValuePair> raw = Raw(form);
    std::vector<uint8_t> answer(4096, 0);
    uint32_t length = static_cast<uint32_t>(answer.size());
    EXPECT_EQ(DispatchControlRequest(context, &device, raw.data(), static_cast<uint32_t>(raw.size()), answer.data(),
                                     &length),
              ssc::kStatusSuccess);
    const auto pairs = ssc::ReadAnswer(answer.data(), length);
    return pairs ? *pairs : ssc::Pairs{};
  };
  const OwnedPairs change = {{"ChangePartnerInterface", "remove"}, {"partnerTargetName", "iqn.p"},
                             {"syncInterface", "127.1.0.2"}, {"heartbeatInterface", "127.1.0.3:3270"}};
  FakeDevice device;
  EXPECT_EQ(dispatch(device, change), (ssc::Pairs{{"AddRemovePartnerInterface", "Completed"}}));
  EXPECT_EQ(device.partner_changes, (std::vector<std::string>{"RemovePartnerInterface(iqn.p,1,127.1.0.2:3260)",
                                                              "RemovePartnerInterface(iqn.p,2,127.1.0.3:3270)"}));
  FakeDevice refusing;
  refusing.result = 5;
  EXPECT_EQ(dispatch(refusing, change).size(), 1u);
  EXPECT_EQ(refusing.partner_changes.size(), 1u) << "the heartbeat channel is not tried after the sync one failed";

  FakeDevice adding;
  dispatch(adding, {{"AddPartner", "iqn.p"}, {"partnerHost", "127.1.0.2"}, {"partnerPort", "3260"},
                    {"syncInterface", "127.1.0.2"}, {"heartbeatInterface", "127.1.0.3"}, {"priority", "1"}});
  EXPECT_EQ(adding.partner_changes,
            (std::vector<std::string>{"AddPartner(iqn.p,1,1+1,127.1.0.2:3260:1 127.1.0.3:3260:1)"}));
  FakeDevice mixed;
  EXPECT_EQ(dispatch(mixed, {{"AddPartner", "iqn.n"}, {"partnerHost", "127.1.0.3"},
                             {"syncInterface", "#p1=127.1.0.3;#p2=127.1.0.13"}, {"heartbeatInterface", "127.1.0.7"}}),
            (ssc::Pairs{{"AddPartner", "Failed: the partner's heartbeatInterface is a plain list beside a '#pN=' "
                                       "chain; write both lists as chains or both as plain lists."}}));
  EXPECT_TRUE(mixed.partner_changes.empty()) << "a refused form reaches no device";
  FakeDevice third;
  dispatch(third, {{"AddPartner", "iqn.n"}, {"partnerHost", "127.1.0.3"}, {"priority", "3"},
                   {"syncInterface", "#p1=127.1.0.3:sync:3260:1;#p2=127.1.0.13:sync:3260:1"}});
  EXPECT_EQ(third.partner_changes, (std::vector<std::string>{"AddPartner(iqn.n,3,1+0,127.1.0.3:3260:1)",
                                                             "AddPartner(iqn.n,3,1+0,127.1.0.13:3260:1)"}))
      << "the device gets one description for itself and one for its partner";
}

}  // namespace
}  // namespace duplane::testing
