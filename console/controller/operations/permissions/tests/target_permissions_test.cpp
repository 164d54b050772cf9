// A target's CHAP permissions through the controller against the storage service's own command
// handlers (behind the scripted peer, which records every line), with a plug-in of the test that
// records and vetoes events, and for a mirrored target three scripted partner nodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/tests/scripted_partners.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "foundation/delegates/plugin_info.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/testing/modal_script.h"

namespace {

using scripted_partners::Match;

// Created on the service by SetUp() and looked up again by ChapTarget(). The mirrored device's
// TargetName uses the same name.
constexpr char kTarget[] = "iqn.2026-12.local.lumivane:chap-target";

// Records every permission event with the permission's name and target, and stops the event
// whose code it is told to.
class PermissionEvents : public IConsoleNotificationsController {
 public:
  // NotifyPermission() hands the permission over as an IPermission* turned into void*, so the cast
  // back must name exactly that type. Casting to Permission* could give a wrong address.
  void Notify(int eventCode, ConsoleNotificationContext* context, void* argument,
              ConsoleNotificationResult* result) override {
    const auto* permission = static_cast<const IPermission*>(argument);
    // Recorded before the veto is looked at, so a stopped event appears in the list too.
    seen.push_back({eventCode, permission->GetCHAPParameters().GetLocalName(), context->GetTarget() != nullptr});
    if (eventCode == veto) result->SetGoOn(false);
  }
  struct Event {
    int code;
    std::string name;
    // False when the controller was given an empty target, as for a permission of the whole
    // server.
    bool hasTarget;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> seen;
  // The event code to stop. 0 matches none of the codes the controller sends for a permission (1,
  // 2 and 6), so nothing is stopped until a test sets it.
  int veto = 0;
};

// Keeps a reference to the fixture's recorder, so it must be unloaded before the fixture is
// destroyed; TearDown() does that.
class EventsPlugin : public IPlugin {
 public:
  explicit EventsPlugin(PermissionEvents& events) : events_(events) {}
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    const int32_t id = 4242;
    info->Register("events", "1.0", &id, "events", "the permission events of the test");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  IConsoleNotificationsController* GetNotificationsController() override { return &events_; }

 private:
  PermissionEvents& events_;
};

// A one-way CHAP permission of kTarget: the peer name and peer secret stay empty. The id matters
// for removals and edits, while an addition takes its identifier from the server's reply, so
// additions pass an empty one.
SharedPtr<Permission> Chap(const std::string& id, const std::string& name, const std::string& secret) {
  return SharedPtr<Permission>(new Permission(id, kTarget, CHAPAuthenticationDescriptor(name, secret, "", "")));
}

class TargetPermissions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    ASSERT_TRUE(service_.LogIn(host_, connection_));
    // The controller sends permission commands only over a connection in state 0; in another state
    // additions and removals return false before a command is built.
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    CLVResponse reply;
    // Sent through the facade, past the controller, so the console learns of the target only from
    // the refresh at the end of SetUp().
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &reply, kTarget, "chap", false, "", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    // The plug-in is part of the test program, so there is no library to hand over with it.
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(new EventsPlugin(events_), none), 0u);
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  }
  void TearDown() override {
    GetPluginsManager().UnloadAll();
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }

  // The target as the console holds it after a refresh of the permissions.
  SharedPtr<Target> ChapTarget() {
    // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(controller_.RefreshPermissions(host_));
    return connection_->FindTarget(kTarget);
  }
  // Goes through ChapTarget() and so refreshes first: the names are those the server lists now,
  // not those the console last remembered.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const SharedPtr<Permission>& permission : *ChapTarget()->GetPermissions()) names.push_back(permission->GetData().GetLocalName());
    return names;
  }
  size_t Sent(const std::string& prefix) const { return service_.peer->CountLines(prefix); }

  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  PermissionEvents events_;
  ui::testing::ModalScript script_;
};

TEST_F(TargetPermissions, AreAddedEditedAndRemovedOnTheServer) {
  ASSERT_TRUE(controller_.AddPermission(host_, ChapTarget(), Chap("", "initiator1", "secret12345678")));
  ASSERT_EQ(Names(), std::vector<std::string>{"initiator1"});
  const SharedPtr<Permission> added = ChapTarget()->GetPermissions()->front();
  EXPECT_FALSE(added->GetPermissionID().empty());

  // One object carries the old identifier and the new credentials. The addition ignores the
  // identifier and gets a new one from the server; the removal that follows uses just the
  // identifier.
  ASSERT_TRUE(controller_.EditPermission(host_, ChapTarget(), Chap(added->GetPermissionID(), "initiator2", "secret87654321")));
  ASSERT_EQ(Names(), std::vector<std::string>{"initiator2"});
  // EditPermission() removes with force set, hence "yes", and the identifier must be the one from
  // before the edit.
  EXPECT_EQ(service_.peer->CountLines("permission -cmd:remove -Id:\"" + added->GetPermissionID() + "\" -force:\"yes\""), 1u);

  const SharedPtr<Permission> edited = ChapTarget()->GetPermissions()->front();
  ASSERT_TRUE(controller_.RemovePermission(host_, ChapTarget(), edited, false, true, false));
  EXPECT_TRUE(Names().empty());
  // The edit's removal reports "initiator2" although the entry removed was added as "initiator1",
  // because the event carries the object the caller passed to EditPermission().
  const std::vector<PermissionEvents::Event> expected = {
      {1, "initiator1", true}, {2, "initiator1", true},  // the addition
      {1, "initiator2", true}, {2, "initiator2", true},  // the edit's addition
      {6, "initiator2", true},                           // the edit's removal of the old identifier
      {6, "initiator2", true}};                          // the removal
  EXPECT_EQ(events_.seen, expected);
}

// A veto of event 1 returns before the command is built. A veto of event 2 comes when the server
// already holds the permission, so it has to be removed again.
TEST_F(TargetPermissions, APluginsVetoBeforeTheAdditionSendsNothingAndAfterItTakesTheAdditionBack) {
  events_.veto = 1;
  EXPECT_FALSE(controller_.AddPermission(host_, ChapTarget(), Chap("", "initiator1", "secret12345678")));
  EXPECT_EQ(Sent("permission -cmd:add"), 0u);

  events_.veto = 2;
  // Drops the event of the first attempt, so that the final comparison covers the second attempt
  // alone.
  events_.seen.clear();
  EXPECT_FALSE(controller_.AddPermission(host_, ChapTarget(), Chap("", "initiator1", "secret12345678")));
  EXPECT_EQ(Sent("permission -cmd:add"), 1u);
  EXPECT_EQ(Sent("permission -cmd:remove"), 1u);
  // Read before Names() is called, since its refresh talks to the server and the removal would no
  // longer be the last line.
  const std::string removal = service_.peer->Lines().back();
  EXPECT_EQ(removal.rfind("permission -cmd:remove -Id:", 0), 0u) << removal;
  EXPECT_NE(removal.find("-force:\"yes\""), std::string::npos) << removal;
  EXPECT_TRUE(Names().empty());
  // Taking the addition back announces the removal as well, so event 6 follows the stopped event
  // 2.
  EXPECT_EQ(events_.seen, (std::vector<PermissionEvents::Event>{{1, "initiator1", true}, {2, "initiator1", true},
                                                                 {6, "initiator1", true}}));
}

// With an empty target the command carries an empty target name and the plug-in's context has no
// target. No target also means no mirrored device, so event 2 is still sent.
TEST_F(TargetPermissions, APermissionWithoutATargetIsOneOfTheServer) {
  SharedPtr<Permission> global(new Permission("", "", CHAPAuthenticationDescriptor("everyone1", "secret12345678", "", "")));
  ASSERT_TRUE(controller_.AddPermission(host_, SharedPtr<Target>(), global));
  EXPECT_EQ(Sent(R"(permission -cmd:add -target:"" -chapName:"everyone1")"), 1u);
  ASSERT_TRUE(controller_.RefreshPermissions(host_));
  EXPECT_TRUE(connection_->HasServerPermission("everyone1"));
  EXPECT_EQ(events_.seen, (std::vector<PermissionEvents::Event>{{1, "everyone1", false}, {2, "everyone1", false}}));
}

TEST_F(TargetPermissions, ARefusalIsShownAndADisconnectedServerGetsNothing) {
  // The service refuses a CHAP name without its secret.
  EXPECT_FALSE(controller_.AddPermission(host_, ChapTarget(), Chap("", "initiator1", "")));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Permission was not added");
  // The server's own description of the refusal goes into the expandable part of the dialog, apart
  // from the localized main text.
  EXPECT_NE(script_.task_dialogs_shown()[0].expanded_information.find("secret"), std::string::npos) << script_.task_dialogs_shown()[0].expanded_information;

  // Fetched while the connection is still in state 0, because ChapTarget() expects its refresh to
  // succeed.
  const SharedPtr<Target> target = ChapTarget();
  GetConnectionsStorage().SetConnectionState(host_, 1, "", "");
  // Counts lines of all kinds, so a command other than the permission ones would be noticed too.
  const size_t before = service_.peer->Lines().size();
  EXPECT_FALSE(controller_.AddPermission(host_, target, Chap("", "initiator1", "secret12345678")));
  EXPECT_FALSE(controller_.RemovePermission(host_, target, Chap("1", "initiator1", "x"), true, true, false));
  EXPECT_EQ(service_.peer->Lines().size(), before);
}

// A mirrored target: its first device is of the "Duplane" type, its server names three partners.
class MirroredTargetPermissions : public TargetPermissions {
 protected:
  void SetUp() override {
    TargetPermissions::SetUp();
    // The id must equal the DeviceId set in Mirrored(): the replies for the one-time login and the
    // device description are registered for commands to "ha1".
    ASSERT_TRUE(partners_.Start(*service_.peer, "ha1"));
    service_.peer->Reply(Match::kExact, "control ha1 -GetDeviceInfoInXML:\"\"", scripted_partners::DeviceInfoNaming(3));
  }
  // The console's target with the mirrored device as its first device.
  SharedPtr<Target> Mirrored() {
    // The refresh comes first, then a new device goes to the front of the list, the one place
    // MirroredDeviceOf() looks. Behind another device it would leave the target unmirrored.
    const SharedPtr<Target> target = ChapTarget();
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceId", "ha1");
    device->SetParameter("TargetName", kTarget);
    device->SetDeviceType(SharedPtr<DeviceInfo>(new DeviceInfo("Duplane", 0, "Du Plane", "2", {}, "HA", false)));
    target->GetDevices()->insert(target->GetDevices()->begin(), device);
    return target;
  }
  // Empty when the partner received no CHAP line; the searches made in it then find nothing and
  // their expectations fail.
  std::string LastChap(size_t n) const {
    const std::vector<std::string> lines = partners_.ChapLines(n);
    return lines.empty() ? std::string() : lines.back();
  }

  scripted_partners::Partners partners_;
};

// The edit's removal also sends CHAP to the partners. EditPermission() therefore passes the
// permission just added as the one they keep; without it this last line would set type "None" and
// wipe the new credentials.
TEST_F(MirroredTargetPermissions, AnEditLeavesEveryPartnerWithTheNewCredentials) {
  ASSERT_TRUE(controller_.AddPermission(host_, Mirrored(), Chap("", "initiator1", "secret12345678")));
  // Taken again after the addition, so that the list holds the permission with the identifier the
  // server gave it.
  const SharedPtr<Target> target = Mirrored();
  const std::string oldId = target->GetPermissions()->front()->GetPermissionID();
  ASSERT_TRUE(controller_.EditPermission(host_, target, Chap(oldId, "initiator2", "secret87654321")));
  for (size_t n = 1; n <= 3; ++n) {
    const std::vector<std::string> lines = partners_.ChapLines(n);
    // Fatal, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 3u) << "partner " << n;  // the addition, the edit's addition, its removal
    EXPECT_NE(lines[0].find(R"(-SetNodeCHAP:"initiator1")"), std::string::npos) << lines[0];
    EXPECT_NE(LastChap(n).find(R"(-SetNodeCHAP:"initiator2" -password:"secret87654321" -type:"Chap")"),
              std::string::npos)
        << LastChap(n);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"initiator2"});
  // Mirrored targets' events stop at the one before the addition.
  for (const auto& event : events_.seen) EXPECT_EQ(event.code, 1);
}

// A plain removal names no permission for the partners to keep, so they are sent an empty one,
// which arrives as type "None".
TEST_F(MirroredTargetPermissions, RemovingTheOnlyPermissionLeavesThePartnersWithoutChap) {
  ASSERT_TRUE(controller_.AddPermission(host_, Mirrored(), Chap("", "initiator1", "secret12345678")));
  const SharedPtr<Target> target = Mirrored();
  ASSERT_TRUE(controller_.RemovePermission(host_, target, target->GetPermissions()->front(), false, true, false));
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_NE(LastChap(n).find(R"(-type:"None")"), std::string::npos) << LastChap(n);
  }
}

// The server lists a permission's secret as stars: removing one of two permissions never hands
// the partners the other's stars as a secret.
TEST_F(MirroredTargetPermissions, RemovingOneOfTwoPermissionsSendsThePartnersNoStarredSecret) {
  ASSERT_TRUE(controller_.AddPermission(host_, Mirrored(), Chap("", "initiator1", "secret12345678")));
  ASSERT_TRUE(controller_.AddPermission(host_, Mirrored(), Chap("", "initiator2", "secret87654321")));
  const SharedPtr<Target> target = Mirrored();
  ASSERT_EQ(target->GetPermissions()->size(), 2u);
  // Removes the last of the two, so one permission stays on the server. The partners are still set
  // to "None", as its secret is not known to the console.
  ASSERT_TRUE(controller_.RemovePermission(host_, target, target->GetPermissions()->back(), false, true, false));
  for (size_t n = 1; n <= 3; ++n) {
    // Looks through the lines of the additions as well as that of the removal.
    for (const std::string& line : partners_.ChapLines(n)) EXPECT_EQ(line.find("**"), std::string::npos) << line;
    EXPECT_NE(LastChap(n).find(R"(-type:"None")"), std::string::npos) << LastChap(n);
  }
}

TEST_F(MirroredTargetPermissions, AnAdditionThePartnersRefuseIsTakenBackAndShown) {
  // Uses the same prefix as the accepting reply from Start(); the test relies on this later reply
  // being the one given. Partners 1 and 2 go on accepting.
  partners_[3].Reply(Match::kPrefix, "control hap3 -SetNodeCHAP:", scripted_partners::Refused());
  EXPECT_FALSE(controller_.AddPermission(host_, Mirrored(), Chap("", "initiator1", "secret12345678")));
  EXPECT_TRUE(Names().empty());
  // The server had accepted the addition before the partners were asked, so it must be told to
  // remove it again.
  EXPECT_EQ(Sent("permission -cmd:remove"), 1u);
  ASSERT_FALSE(script_.task_dialogs_shown().empty());
  // The last dialog is checked, not the number of them: the removal runs before this error is
  // shown and, on a mirrored target, turns to the partners itself and can show an error of its
  // own. The content is the localized text, a blank and the explanation from
  // ApplyChapToPartners().
  EXPECT_EQ(script_.task_dialogs_shown().back().content,
            "Failed to add permission to partners. Unable to retrieve partner information.");
}

}  // namespace
