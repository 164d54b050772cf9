// Records parsed from the replies of the storage service's own command handlers on loopback,
// fetched through the client in the automation library's profile.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation/model/records/acl_rules.h"
#include "automation/model/records/device.h"
#include "automation/model/records/network_interface.h"
#include "automation/model/records/permission.h"
#include "automation/model/records/reply_body.h"
#include "automation/model/records/target.h"
#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/tests/loopback_service.h"
#include "control_client/response.h"
#include "foundation/xml/node_list.h"
#include "platform/os/tests/temp_folder.h"

namespace {

constexpr char kTarget[] = "iqn.2026-12.local.lumivane:records";

// Gives each test a service of its own on a fresh data folder, holding two devices and one target
// that exports both, with the client already logged in. Whatever a test changes, such as the
// default action, is gone before the next one starts.
class RepliesFromService : public ::testing::Test {
 protected:
  // Runs once for the whole suite, whereas SetUp repeats for each test.
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }

  void SetUp() override {
    std::string error;
    {
      // The inner block ends the life of this configuration object before the service is started
      // on the same folder, so the records are written and the object is gone by then.
      auto config = storage_service::ServiceConfig::Open(data_.path(), &error);
      // A failed ASSERT leaves only SetUp itself, but GoogleTest then skips the test body, so no
      // test runs on a half-prepared service.
      ASSERT_TRUE(config) << error;
      for (const char* name : {"disk1", "disk2"}) {
        ASSERT_TRUE(config->PutDevice(
            {name, "Vorlanset", {{"file", std::string("C:\\") + name + ".img"}, {"size", "64"}}},
            &error))
            << error;
      }
      storage_service::TargetRecord target;
      target.name = kTarget;
      target.alias = "records";
      // LUN 0 is disk1 and LUN 1 is disk2. The device test expects exactly these pairs.
      target.luns = {{0, "disk1"}, {1, "disk2"}};
      ASSERT_TRUE(config->PutTarget(target, &error)) << error;
    }
    // The facade has to be initialised before the login below, and TearDown shuts it down again
    // for the next test.
    LumivaneFacade::Initialise(Profile::kAutomation);
    service_ = std::make_unique<LoopbackService>(data_.path());
    host_ = service_->Host();
    // Built without a host name, so the key of every record made with this id comes from the
    // address and port alone.
    id_ = lumivanex::LVHostID("", host_.GetIPAddressText(), host_.GetPort().GetValueText());
    CLVResponse response(Profile::kAutomation);
    // Two separate checks: the return value 0 says that the exchange worked, IsOK says that the
    // service accepted the command. A refusal shows up only in the second.
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", kLoopbackPassword), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  void TearDown() override {
    // The reverse of SetUp's order: the client is shut down while the service it talks to still
    // exists.
    LumivaneFacade::Shutdown();
    service_.reset();
  }

  // Sends a command built here and expects an OK reply.
  void Send(LVCommandBuilder& command) {
    // The ASSERTs return from this helper only. After a failure the calling test carries on, with
    // the failure recorded.
    CLVResponse response(Profile::kAutomation);
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response, command.GetXml()), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }

  // Declared before the service so that it is destroyed after it: members go in reverse order, and
  // the folder must outlast the service that uses it.
  os::testing::TempFolder data_;
  std::unique_ptr<LoopbackService> service_;
  HostID host_;
  lumivanex::LVHostID id_;
};

TEST_F(RepliesFromService, DevicesOfATargetWithTwoLuns) {
  CLVResponse response(Profile::kAutomation);
  ASSERT_EQ(LumivaneFacade::GetListTargets(host_, &response, 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  // Keyed by target name. It has to be filled before the devices are parsed, because
  // CreateDeviceFromXml is given this table along with each device element.
  lumivanex::TargetTable targets;
  const xml::XmlNodeList targetElements = lumivanex::ReplyResponseElement(response.GetXmlText()).GetChildren("Target");
  for (int i = 0; i < targetElements.GetCount(); ++i) {
    auto target = lumivanex::CreateTargetFromXml(targetElements.GetItem(i), id_);
    ASSERT_NE(target.Get(), nullptr) << response.GetXmlText();
    targets[target->GetName()] = target;
  }
  // One entry is expected although the target has two LUNs: the reply describes the target once
  // and lists its devices in one comma-separated text.
  ASSERT_EQ(targets.size(), 1u) << response.GetXmlText();
  const auto& target = targets.at(kTarget);
  EXPECT_EQ(target->GetAlias(), "records");
  EXPECT_EQ(target->GetTargetDevices(), "disk1,disk2");
  EXPECT_EQ(target->GetHostID().GetKey(), id_.GetKey());

  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  const xml::XmlNodeList deviceElements = lumivanex::ReplyResponseElement(response.GetXmlText()).GetChildren("Device");
  // A fatal check, since the loop below reads items 0 and 1 without testing the count again.
  ASSERT_EQ(deviceElements.GetCount(), 2) << response.GetXmlText();
  const struct {
    const char* name;
    const char* lun;
  } expected[] = {{"disk1", "0"}, {"disk2", "1"}};
  for (int i = 0; i < 2; ++i) {
    auto device = lumivanex::CreateDeviceFromXml(deviceElements.GetItem(i), id_, &targets);
    ASSERT_NE(device.Get(), nullptr);
    EXPECT_EQ(device->GetName(), expected[i].name);
    EXPECT_EQ(device->GetParam("size"), "64");
    EXPECT_EQ(device->GetDeviceType(), "Vorlanset");
    EXPECT_EQ(device->GetTargetName(), kTarget);
    EXPECT_EQ(device->GetLun(), expected[i].lun);
    EXPECT_EQ(device->GetState(), 1);
  }
  // With two devices in the reply, the name returned is that of the first.
  EXPECT_EQ(lumivanex::GetDeviceNameFromReply(response.GetXmlText()), "disk1");
}

TEST_F(RepliesFromService, AccessRulesAndTheDefaultActionTheServiceKeeps) {
  CLVResponse response(Profile::kAutomation);
  lumivanex::ACLRules rules;
  ASSERT_EQ(LumivaneFacade::GetDefaultACLPolicy(host_, &response), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  // The one response object is used for every command in this test, so each reply is parsed before
  // the next command is sent.
  rules.ParseDefaultRule(response.GetXmlText(), id_);
  ASSERT_NE(rules.GetDefaultRule().Get(), nullptr) << response.GetXmlText();
  EXPECT_EQ(rules.GetDefaultRule()->GetAction(), lumivanex::ACLRule::kAllow) << "the service's default";

  // Set to the opposite of the action just read, so that the later reading cannot pass on the old
  // value.
  ASSERT_EQ(LumivaneFacade::SetDefaultACLPolicy(host_, &response, "deny"), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  for (const char* name : {"office", "lab"}) {
    LVCommandBuilder rule("addACLPolicy");
    rule.AddParam("ruleName", name);
    // One source of each kind: an address, a host name and an initiator name. The command carries
    // plain texts, and the kinds checked further down are worked out from them.
    for (const char* source : {"10.1.1.5", "host-a", "iqn.2001-04.test:init1"}) {
      rule.GetGroup("sources")->AddItem(source);
    }
    rule.GetGroup("destinations")->AddItem(kTarget);
    rule.GetGroup("interfaces")->AddItem("127.0.0.1");
    // The std::string matters: comparing two const char pointers with == would compare addresses
    // and not texts.
    rule.AddParam("action", name == std::string("office") ? "allow" : "deny");
    Send(rule);
  }

  ASSERT_EQ(LumivaneFacade::GetDefaultACLPolicy(host_, &response), 0);
  // Parsing again replaces the default rule held since the first reading, so pointers taken
  // earlier should not be relied on for the current action.
  rules.ParseDefaultRule(response.GetXmlText(), id_);
  EXPECT_EQ(rules.GetDefaultRule()->GetAction(), lumivanex::ACLRule::kDeny) << response.GetXmlText();
  EXPECT_TRUE(rules.GetDefaultRule()->IsDefault());
  EXPECT_EQ(rules.GetDefaultRule()->GetHost().GetKey(), id_.GetKey());

  ASSERT_EQ(LumivaneFacade::GetACL(host_, &response, 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  rules.ParseRules(response.GetXmlText(), id_);
  // Only the two added rules count. The default rule is kept apart from them and reached through
  // GetDefaultRule.
  ASSERT_EQ(rules.GetCount(), 2) << response.GetXmlText();
  const auto office = rules.GetRule(0);
  EXPECT_EQ(office->GetName(), "office");
  EXPECT_EQ(office->GetAction(), lumivanex::ACLRule::kAllow);
  EXPECT_EQ(rules.GetRule(1)->GetAction(), lumivanex::ACLRule::kDeny);
  // Positions start at 0 and follow the order in which the rules were added, so "lab" is at 1.
  EXPECT_EQ(rules.GetRule(1)->GetPosition(), 1);
  ASSERT_EQ(office->GetSources()->size(), 3u);
  EXPECT_EQ((*office->GetSources())[0]->GetKind(), lumivanex::ACLRuleDescriptorFROM::kAddress);
  EXPECT_EQ((*office->GetSources())[1]->GetKind(), lumivanex::ACLRuleDescriptorFROM::kDnsName);
  EXPECT_EQ((*office->GetSources())[2]->GetKind(), lumivanex::ACLRuleDescriptorFROM::kIqn);
  // The rule already lists this target and this interface, and for both the answer is false.
  EXPECT_FALSE(office->IsDestinationUnique(kTarget));
  EXPECT_FALSE(office->IsInterfaceUnique("127.0.0.1"));
  auto found = lumivanex::FindACLRuleById(response.GetXmlText(), rules.GetRule(1)->GetId());
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_EQ(found->GetName(), "lab");

  // Set as an option, the default action still lands with the rules, checked as they check it.
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &response, "DefaultAccessPolicy", "permit", 0), 0);
  // The send itself returned 0; "permit" is turned down in the response, because the action must
  // be one the rules know.
  EXPECT_FALSE(response.IsOK());
  // The stored action is still "deny" at this point, so reading back "allow" proves that the
  // option reached the rules.
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &response, "DefaultAccessPolicy", "allow", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::GetDefaultACLPolicy(host_, &response), 0);
  EXPECT_EQ(lumivanex::ParseDefaultACLRule(response.GetXmlText(), id_)->GetAction(),
            lumivanex::ACLRule::kAllow);
  EXPECT_FALSE(service_->store().Value("option.DefaultAccessPolicy").has_value())
      << "the default action is kept once, with the rules";
}

TEST_F(RepliesFromService, PermissionsWithoutTheirSecrets) {
  LVCommandBuilder permission("addPermission");
  permission.AddParam("TargetName", kTarget);
  permission.AddParam("initiator", "iqn.2026-12.local.lumivane:host1");
  permission.AddParam("access", "allow");
  permission.AddParam("chapName", "chapuser");
  // Twelve characters long, which is the shortest secret the validity rule accepts. The mask must
  // keep that length for IsValid to hold below.
  permission.AddParam("chapSecret", "chapsecret12");
  Send(permission);

  CLVResponse response(Profile::kAutomation);
  ASSERT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  const xml::XmlNodeList elements =
      lumivanex::ReplyResponseElement(response.GetXmlText()).GetChildren("Permission");
  ASSERT_EQ(elements.GetCount(), 1) << response.GetXmlText();
  auto record = lumivanex::ParsePermission(elements.GetItem(0));
  ASSERT_NE(record.Get(), nullptr);
  // The command names no id, so the service has assigned this one.
  EXPECT_FALSE(record->GetId().empty());
  EXPECT_EQ(record->GetTarget(), kTarget);
  EXPECT_TRUE(record->HasLocalName("CHAPUSER"));
  // A star per character: the library can judge the secret's length, never read it.
  EXPECT_EQ(record->GetCHAPParameters().GetLocalSecret(), "************");
  EXPECT_EQ(record->GetType(), lumivanex::Chap);
  EXPECT_TRUE(record->IsValid());
  // Searches the raw reply and not the parsed record, so the secret would be found in whatever
  // field it appeared.
  EXPECT_EQ(response.GetXmlText().find("chapsecret12"), std::string::npos) << response.GetXmlText();
}

}  // namespace
