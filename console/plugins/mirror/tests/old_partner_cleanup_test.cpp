// The old partner's target and device of a switched mirror removed on a real storage node, over
// the console's connection when it is connected, else with a login of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/target.h"
#include "control_client/command_builder.h"
#include "console/model/reply_response.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/plugins/mirror/old_partner_cleanup.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/xml/node_list.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"

namespace {

namespace HA = GenericPluginExtensions::HA;

// The two targets are set up the same way. The tests clean up after this one and use the other to
// show that nothing beyond the old target goes.
constexpr char kOldTarget[] = "iqn.2026-12.local.lumivane:old-partner";
constexpr char kOtherTarget[] = "iqn.2026-12.local.lumivane:other";

// Every test gets a node of its own with two targets, each carrying one device, and no session
// open on it. A test then either leaves it so, and RemoveOldPartner has to log in with the
// credentials it is given, or opens a session and enters the server in the connections storage,
// and the clean-up goes over that. Results are read from the node itself, not from the console's
// model.
class OldPartnerCleanup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  // The facade has to be initialised before the first login, and StartLoggedInNode supplies the
  // password that later logins use. The devices are added over that first session, so the logoff
  // comes last.
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_, &password_));
    AddDeviceOn(kOldTarget, "oldmirror", "C:\\old.img");
    AddDeviceOn(kOtherTarget, "kept", "C:\\kept.img");
    // The clean-up's own login is the one that must work: the fixture's session ends here.
    CLVResponse reply;
    LumivaneFacade::Logoff(host_, &reply);
  }
  // The connections storage is shared by the whole process, so an entry that a test added is
  // dropped here lest the next test find it. The node goes last, after the console's side has been
  // shut down.
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  // The device has to exist before it can be attached to the target. Each facade call is checked
  // twice: the return value 0 for the call itself, then the reply for the server's answer. A
  // failed ASSERT leaves only this helper, so SetUp goes on, but gtest then skips the test body.
  void AddDeviceOn(const char* target, const char* device, const char* image) {
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, device, image, 4));
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &reply, target, "", false, "", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &reply, target, device, 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  }
  // The target names and device names the node lists, read on a login of the test's own.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    CLVResponse reply;
    // EXPECT is used because gtest's ASSERT macros work only in functions that return void.
    EXPECT_EQ(LumivaneFacade::Login(host_, &reply, "root", password_), 0);
    // The first pass asks for targets and the second for devices; the other two values name the
    // record element and the child that holds its name. Both kinds end up in one vector, targets
    // first.
    for (const auto& [command, record, name] : {std::tuple{0, "Target", "TargetName"}, {1, "Device", "DeviceName"}}) {
      CLVResponse list;
      EXPECT_EQ(command == 0 ? LumivaneFacade::GetListTargets(host_, &list, 0)
                             : LumivaneFacade::GetListDevice(host_, &list, false, 0),
                0);
      xml::XmlDocument document;
      const xml::XmlNodeList records = ResponseOf(document, list.GetXmlText()).GetChildren(record);
      for (int i = 0; i < records.GetCount(); ++i) names.push_back(records.GetItem(i).GetChildText(name, ""));
    }
    // The session is closed again, so that a RemoveOldPartner call after a listing finds none left
    // over from it.
    LumivaneFacade::Logoff(host_, &reply);
    return names;
  }
  // The match is exact and case-sensitive, and does not tell a target from a device. Each call
  // makes a new login and reads both lists again.
  bool Lists(const std::string& name) {
    const std::vector<std::string> names = Listed();
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // Members are destroyed in reverse order, so the folder, declared first, outlives the node that
  // keeps its data in it.
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  std::string password_;
  ConsoleFrontController controller_;
};

TEST_F(OldPartnerCleanup, AServerTheConsoleDoesNotHoldIsLoggedInToAndLosesTheMirrorsTargetAndDevice) {
  bool removed = false;
  // The refused login comes first, while the target still exists, so that the listing can show it
  // survived.
  HA::RemoveOldPartner(controller_, host_, "root", "wrong password", kOldTarget, removed);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(Lists(kOldTarget));

  // The target's name is compared without regard to case.
  HA::RemoveOldPartner(controller_, host_, "root", password_, "IQN.2026-12.LOCAL.LUMIVANE:OLD-PARTNER", removed);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(Lists(kOldTarget));
  // The old target's device goes with it, while the other target and its device stay.
  EXPECT_FALSE(Lists("oldmirror"));
  EXPECT_TRUE(Lists(kOtherTarget));
  EXPECT_TRUE(Lists("kept"));
}

TEST_F(OldPartnerCleanup, AnEmptyOldTargetRemovesNothing) {
  const std::vector<std::string> before = Listed();
  bool removed = false;
  HA::RemoveOldPartner(controller_, host_, "root", password_, "", removed);
  EXPECT_FALSE(removed);
  // The whole lists are compared, order included, so a lost device would show as well as a lost
  // target.
  EXPECT_EQ(Listed(), before);
}

TEST_F(OldPartnerCleanup, AConnectedServerOfTheConsoleIsUsedWithoutALogin) {
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::Login(host_, &reply, "root", password_), 0);
  // The facade's session and the console's entry for the server are separate things. The test
  // needs both: the login above opens the session, and these two calls make the console hold the
  // server as connected.
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
  GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
  bool removed = false;
  // Credentials that would be refused: no login is made.
  HA::RemoveOldPartner(controller_, host_, "nobody", "wrong password", kOldTarget, removed);
  EXPECT_TRUE(removed);
  LumivaneFacade::Logoff(host_, &reply);
  EXPECT_FALSE(Lists("oldmirror"));
  EXPECT_TRUE(Lists("kept"));
}

// The console's rule that let the mirror's nodes log in to the old target goes with it; another
// target's rule stays.
TEST_F(OldPartnerCleanup, TheOldTargetsPartnerConnectionRuleGoesToo) {
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::Login(host_, &reply, "root", password_), 0);
  // Each rule is named after a target's alias followed by "partner connection" and has that target
  // as its destination. Only the first belongs to the old target.
  for (const auto& [name, target] : {std::pair{"old-alias partner connection", kOldTarget},
                                     std::pair{"other-alias partner connection", kOtherTarget}}) {
    LVCommandBuilder rule("addACLPolicy");
    rule.AddParam("ruleName", name);
    rule.AddParam("position", "-1");
    rule.AddParam("action", "allow");
    rule.GetGroup("destinations")->AddItem(target);
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, &reply, rule.GetXml()), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  }
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
  GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host_);
  // The model gets the old target with its alias, because the rule's name begins with "old-alias"
  // and not with the target's name.
  SharedPtr<Target> old(new Target());
  old->SetFields(kOldTarget, "old-alias", false, "", "", "", "");
  connection->AddTarget(old);
  // The rules were sent straight to the server, so the console's model has to be refreshed to know
  // them. The count of 2 confirms that both arrived and that no other rule is present.
  ASSERT_TRUE(controller_.RefreshACL(host_));
  ASSERT_EQ(connection->GetACLRules()->GetCount(), 2);

  bool removed = false;
  HA::RemoveOldPartner(controller_, host_, "root", password_, kOldTarget, removed);
  EXPECT_TRUE(removed);
  // The rules are read from the server over the session opened at the start, so the check does not
  // depend on the console's copy.
  ASSERT_EQ(LumivaneFacade::GetACL(host_, &reply, 0), 0);
  EXPECT_EQ(reply.GetXmlText().find("old-alias partner connection"), std::string::npos) << reply.GetXmlText();
  EXPECT_NE(reply.GetXmlText().find("other-alias partner connection"), std::string::npos) << reply.GetXmlText();
  LumivaneFacade::Logoff(host_, &reply);
}

}  // namespace
