// Add Replica in the replication manager's real window under the offscreen platform, against
// the storage service's handlers behind the scripted control-protocol peer: the mirror wizard's
// parameters read back from the add-device call (scripted device wizards stand in for the
// wizard itself), the partners' control checks and channel collection logging in on the peer as
// the partner's server, and every stop of the flow with its reason. The background refresh runs
// on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "console/controller/devices/tests/scripted_device_wizards.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/dialogs/replication/mirror_wizard_nodes.h"
#include "console/dialogs/replication/mirror_wizard_parameters.h"
#include "console/plugins/loader/plugins_manager.h"
#include "foundation/text/number_text.h"
#include "console/dialogs/replication/partner_refresh.h"
#include "console/dialogs/replication/tests/manager_over_peer.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "platform/ui/testing/screenshot.h"
#include "foundation/delegates/wd_result.h"
#include "platform/os/clock.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/sync.h"
#include "platform/ui/testing/pump.h"
#include "platform/wire/crypto/base64_0b.h"
#include "tests/support/loopback_block.h"

namespace {

using namespace manager_testing;
using device_info_xml::Document;
using device_info_xml::Node;
using device_wizards_testing::DevicePlugin;
using device_wizards_testing::ScriptedDeviceWizards;
using device_wizards_testing::WizardRun;
using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr char kPartnerTarget[] = "iqn.2026-12.local.lumivane:partner2";
constexpr char kPartnerCopyId[] = "ha2";
constexpr char kPartnerChapSecret[] = "partner-chap-secret-77";
// A 30-character inquiry: vendor, a separator, product, a separator, revision.
constexpr char kInquiry[] = "LUMIVANE MIRRORED-DISK-01 0001";

std::string Encoded(const std::string& text) { return Base64Encode0b(text.data(), text.size()); }

// Addresses of the test's own loopback block where nothing listens: the partner's host name and
// its first control address, and the channels of both nodes.
std::string Nowhere() { return test_support::LoopbackBlock::Address(9); }
std::string SyncOf(int node) { return test_support::LoopbackBlock::Address(static_cast<size_t>(10 + node)); }
std::string HeartbeatOf(int node) { return test_support::LoopbackBlock::Address(static_cast<size_t>(20 + node)); }

class AddReplica : public ManagerOverPeer {
 protected:
  void SetUp() override {
    ManagerOverPeer::SetUp();
    GetPluginsManager().AddBuiltInPlugin();
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(new DevicePlugin(), none), 0u);
    controller_.SetDeviceWizards(&wizards_);
    AnswerInterfaces(ControlReply::Ok());
    // The partner's server is the peer itself: its one-time login is the peer's own.
    peer().Reply(Match::kPrefix, std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner:",
                 ControlReply::Ok().Field("login", "root").Field("password", peer().password()));
  }
  void TearDown() override {
    controller_.SetDeviceWizards(nullptr);
    GetPluginsManager().UnloadAll();
    ManagerOverPeer::TearDown();
  }

  // The server's targets, each as its fields.
  void ListTargets(const std::vector<Fields>& targets) {
    ControlReply reply = ControlReply::Ok();
    for (const Fields& fields : targets) {
      for (const auto& [name, value] : fields) reply.Field(name, value);
    }
    peer().Reply(Match::kPrefix, "list -what:\"targets\"", reply);
  }
  void ListPermissions(const std::vector<Fields>& permissions) {
    ControlReply reply = ControlReply::Ok();
    for (const Fields& fields : permissions) {
      for (const auto& [name, value] : fields) reply.Field(name, value);
    }
    peer().Reply(Match::kPrefix, "list -what:\"permissions\"", reply);
  }
  // A two-node mirror: the local node and partner 2, whose server is reached on the peer.
  void TwoNodeMirror(device_info_xml::Texts partnerTexts = {}) {
    ListDevices({{{"DeviceName", kDeviceName}, {"DeviceId", kDeviceId}, {"DeviceType", "Duplane"},
                  {"TargetName", kLocalTarget}, {"ha_serialid_string", "serial-ha"}, {"SerialId", "LVMIRROR"},
                  {"ScsiInquiry", kInquiry}, {"ha_failover_config_type", "1"}, {"file", "My Computer\\C\\images\\m1.img"}},
                 {{"DeviceName", "copy2"}, {"DeviceId", kPartnerCopyId}, {"DeviceType", "Duplane"},
                  {"TargetName", kPartnerTarget}}});
    ListTargets({{{"TargetName", kLocalTarget}, {"TargetAlias", "mirror1-alias"}, {"TargetId", "t1"},
                  {"TargetLuns", "0"}, {"TargetDevices", kDeviceName}}});
    Node partner;
    partner.texts = {{"host_name", Nowhere()}, {"target_name", kPartnerTarget}, {"node_priority", "2"},
                     {"node_type", "1"}, {"auth_chap_type", "CHAP"}, {"auth_chap_login", "partner-login"},
                     {"auth_chap_password", kPartnerChapSecret}};
    for (const auto& [name, value] : partnerTexts) partner.texts[name] = value;
    partner.sync = {{SyncOf(2), "3260", "yes"}};
    partner.heartbeat = {{HeartbeatOf(2), "3260", "yes"}};
    AnswerDeviceInfo(Document({{"host_name", "NODE1"}, {"node_priority", "1"}, {"node_type", "1"},
                               {"device_size", "16777216"}, {"image_file_path", "C:\\images\\m1.img"}},
                              {partner}));
    // The partner's first control address answers nothing; the second is the peer at the
    // control port the partner reports.
    AnswerInterfaces(ControlReply::Ok()
                         .Field("PartnerNodeHostName1", Nowhere())
                         .Field("PartnerNodePort1", std::to_string(peer().control_port()))
                         .Field("PartnerNodeNetInterfaces1", Nowhere() + ";" + peer().address()));
    // What the partner's server knows of the nodes: the local node's channels seen from it.
    Node local;
    local.texts = {{"host_name", "NODE1"}, {"target_name", kLocalTarget}, {"node_type", "1"}};
    local.sync = {{SyncOf(1), "3260", "yes"}};
    local.heartbeat = {{HeartbeatOf(1), "3260", "yes"}};
    ControlReply partnersView;
    partnersView.xmlBody = Document({{"host_name", "NODE2"}}, {local});
    peer().Reply(Match::kExact, std::string("control ") + kPartnerCopyId + " -GetDeviceInfoInXML:\"\"", partnersView);
  }

  // Opens the manager, lets its first poll show, runs `act` and closes it.
  void RunManager(const std::function<void(ReplicationManagerDialog&)>& act) {
    script_.AnswerDialog([&](ui::Dialog& shown) {
      auto& manager = dynamic_cast<ReplicationManagerDialog&>(shown);
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return manager.GetRefresh().refreshed().IsSet(); }));
      act(manager);
      if (manager.IsCreated()) manager.EndDialog(ui::id::kCancel);
    });
    ReplicationManagerDialog(host_, &device_).DoModal();
  }
  // Lets the wait for the next refresh at the flow's end end with the thread's next poll.
  void AnswerWaitWithNextPoll() {
    script_.AnswerDialog([this](ui::Dialog&) {
      clock_.AwaitBlockedWaiters(2);  // the wait's worker and the refresh's pause
      clock_.Advance(PartnerRefresh::kPollMs);
    });
  }
  // Runs Add Replica and gives the settings the wizard was started with (none when it was not).
  // The two wait dialogs of the worker steps run to their end (`duringChannels` inside the
  // first), the wait for the refresh ends with the next poll.
  SharedPtr<WizardAddDeviceSettings> AddReplicaIn(ReplicationManagerDialog& manager, WizardRun run = {},
                                                  std::function<void(ui::Dialog&)> duringChannels = [](ui::Dialog&) {}) {
    const size_t made = wizards_.settingsGiven.size();
    wizards_.runs.push_back(run);
    script_.AnswerDialog(std::move(duringChannels));
    script_.AnswerDialog([](ui::Dialog&) {});
    AnswerWaitWithNextPoll();
    manager.ExecuteCommand(ReplicationManagerDialog::kAddReplicaCommand);
    if (wizards_.settingsGiven.size() == made) {
      wizards_.runs.clear();
      return {};
    }
    return wizards_.settingsGiven.back();
  }

  os::ManualClock clock_;
  os::ScopedClockOverride override_{clock_};
  ScriptedDeviceWizards wizards_;
};

// A mirrored device of two nodes: the wizard is started with the parameters its description reads by
// name, the partner's CHAP values in their chains, its control address the second of its two
// (the first answers nothing) at the port it reports, the channels of both views with each node
// named by the address the console reaches it at; Cancel leaves
// the device followed and the refresh running, and nothing of the partner's secrets or of the
// one-time login reaches the console log.
TEST_F(AddReplica, AMirroredDeviceReachesTheAddDeviceCallWithItsParameters) {
  TwoNodeMirror();
  CaptureLog();
  SharedPtr<WizardAddDeviceSettings> settings;
  RunManager([&](ReplicationManagerDialog& manager) {
    settings = AddReplicaIn(manager);
    EXPECT_FALSE(manager.GetRefresh().IsPaused()) << "the refresh resumes after the wizard";
    EXPECT_EQ(manager.GetDeviceName(), kDeviceName) << "a cancelled wizard leaves the device followed";
    EXPECT_EQ(manager.GetWizardNodes(), nullptr) << "the copy goes with the run";
  });
  ASSERT_NE(settings.Get(), nullptr) << "the add-device call was reached";
  EXPECT_EQ(wizards_.made, std::vector<std::string>{"AddDevice"});
  EXPECT_EQ(settings->wizardName, "WzHA_SWITCH_PARTNER");
  EXPECT_EQ(settings->title, "Replication Wizard");
  EXPECT_FALSE(settings->showDeviceGroupPage || settings->showTargetNamePage || settings->showDevicePages ||
               settings->showSelectTargetPage);
  EXPECT_EQ(settings->hiddenPages, std::vector<std::string>{"WZ_PAGE_SEPARETE_TARGET"});
  ASSERT_NE(settings->contextDevice.Get(), nullptr);
  EXPECT_EQ(settings->contextDevice->GetDeviceId(), kDeviceId);

  const std::string local = kLocalTarget;
  const std::string partner = kPartnerTarget;
  const std::map<std::string, std::string> expected = {
      {"_deviceTargetClustered", "yes"},
      {"_convertDeviceToHA", ""},
      {"_deviceSerialID", "serial-ha"},
      {"_deviceFileSize", "16777216"},
      {"_deviceFileName", "C:\\images\\m1.img"},
      {"_deviceCacheSize", "0"},
      {"_deviceCacheMode", "none"},
      {"_deviceHostName", "NODE1"},
      {"_deviceTargetName", "#p1=" + local + ";#p2=" + partner},
      {"_deviceTargetAlias", "mirror1-alias"},
      {"_deviceTargetID", "t1"},
      {"_synchSourceTarget", local},
      {"_deviceID", kDeviceId},
      {"_deviceName", kDeviceName},
      {"_partnersCount", "1"},
      {"_devicePriority", "1"},
      {"_deviceDetachFromTarget", ""},
      {"_replicationStorageName", "m1"},
      {"_localDeviceLocationFolder", "My Computer\\C\\images"},
      {"_devicesFileLocation", "My Computer\\C\\images\\"},
      {"_deviceSynchChannel", ";" + SyncOf(2) + "#" + peer().address() + "$3260;" + SyncOf(1) + "#" + peer().address() + "$3260"},
      {"_deviceAsynchChannel", ""},
      {"_deviceHearbeatChannel", ";" + HeartbeatOf(2) + "#" + peer().address() + "$3260;" + HeartbeatOf(1) + "#" + peer().address() + "$3260"},
      {"_CHAPType", "#p1=none;#p2=CHAP"},
      {"_CHAPLogin", "#p1=0b;#p2=partner-login"},
      {"_CHAPPassword", std::string("#p1=0b;#p2=") + kPartnerChapSecret},
      {"_CHAPName", "#p1=0b;#p2="},
      {"_CHAPSecret", "#p1=0b;#p2="},
      {"_currentNodeType", "1"},
      {"partnerNode2HostName", Nowhere()},
      {"partnerNode2TargetName", partner},
      {"_partnerNode2Type", "1"},
      {"partnerNode2ControlInterface", peer().address()},
      {"partnerNode2ControlPort", std::to_string(peer().control_port())},
      {"_numSyncNodes", "2"},
      {"_newPartnersPriority", "3"},
      {"_partners2Host", Nowhere()},
      {"_partnersPriority", "#p0=3;#p1=1;#p2=2"},
      {"_addAsyncNodeType", "#p1=2;#p2=2"},
      {"_addHBNodeType", "#p1=2;#p2=4"},
      {"_replicatorPriority0", "#p0=1;#p1=1"},
      {"_replicatorPriority1", "#p1=1;#p2=1"},
      {"_primaryNodeTargetName", local},
      {"_paramVendor", "LUMIVANE"},
      {"_paramProduct", "MIRRORED-DISK-01"},
      {"_paramRevision", "0001"},
      {"_paramSerialId", "LVMIRROR"},
      {"_disableAsyncReplica", "no"},
      // Each node by the address the console reaches it at, not by the host name it reports
      // (the partner's server is the peer, as the local one is).
      {"_nodes", peer().address() + ";" + peer().address()},
      {"_nodesTarget", local + ";" + partner},
      {"_nodesPriority", "1;2"},
      {"_nodesType", "1;1"},
      {"_nodesId", "1;2"},
      {"_nodesSeparator", ";"},
      {"_sendSyncFromCmd", "true"},
      {"_sendRestoreCmd", "false"},
      {"_FailoverStrategy", "1"},
      {"_syncNodesCount", "2"},
      {"_otherNodesCount", "0"},
      {"_disableWitnessNode", "no"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(settings->GetParameter(name), value) << name;
  EXPECT_EQ(Sent(std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner:\"" + partner + "\""), 1u);
  EXPECT_EQ(Sent(std::string("control ") + kPartnerCopyId + " -GetDeviceInfoInXML"), 1u)
      << "the partner's own view was read on its server";
  const std::string log = Log();
  EXPECT_EQ(log.find(kPartnerChapSecret), std::string::npos);
  EXPECT_EQ(log.find(peer().password()), std::string::npos);
}

// A partner's server that refuses the one-time login, or a local server that hands none out,
// leaves that partner's own view out; the flow goes on with the local view, and the refused
// credential reaches no log.
TEST_F(AddReplica, ARefusedOrMissingOneTimeLoginLeavesOnlyTheLocalView) {
  for (const ControlReply& credentials :
       {ControlReply::Ok().Field("login", "root").Field("password", "wrong-one-time-secret"),
        ControlReply::Ok().Field("GetOneTimeAuthToPartner", "Failed: no such partner")}) {
    TwoNodeMirror();
    peer().Reply(Match::kPrefix, std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner:", credentials);
    CaptureLog();
    SharedPtr<WizardAddDeviceSettings> settings;
    RunManager([&](ReplicationManagerDialog& manager) { settings = AddReplicaIn(manager); });
    ASSERT_NE(settings.Get(), nullptr);
    EXPECT_EQ(settings->GetParameter("_deviceSynchChannel"), ";" + SyncOf(2) + "#" + peer().address() + "$3260");
    EXPECT_EQ(settings->GetParameter("partnerNode2ControlInterface"), peer().address());
    EXPECT_EQ(Sent(std::string("control ") + kPartnerCopyId + " -GetDeviceInfoInXML"), 0u);
    EXPECT_EQ(Log().find("wrong-one-time-secret"), std::string::npos);
  }
}

// The wizard that made a device: the manager follows the device it names.
TEST_F(AddReplica, AFinishedWizardIsFollowedByTheDeviceItNames) {
  TwoNodeMirror();
  RunManager([&](ReplicationManagerDialog& manager) {
    WizardRun made;
    made.button = ui::id::kOk;
    made.parameters = {{"DeviceName", kDeviceName}};
    ASSERT_NE(AddReplicaIn(manager, made).Get(), nullptr);
    EXPECT_EQ(manager.GetDeviceName(), kDeviceName);
    EXPECT_FALSE(manager.GetRefresh().IsPaused());
  });
}

// Every stop of the flow shows its reason, starts no wizard and resumes the refresh.
TEST_F(AddReplica, EachStopShowsItsReasonAndResumesTheRefresh) {
  const struct {
    const char* name;
    device_info_xml::Texts partner;
    bool unreachable;  // no control address of the partner answers
    std::string shown;
  } cases[] = {
      {"both links down", {{"is_exist_sync_valid_connection", "no"}, {"is_exist_heartbeat_valid_connection", "NO"}},
       false, "Remove inactive Nodes from Device before adding or switching Partner Node"},
      {"a partner value holding ';'", {{"auth_chap_login", "a;b"}}, false,
       "The auth_chap_login of node 2 holds a \";\", which the Replication Wizard cannot pass on. Change it on that "
       "node before adding or switching a Partner Node."},
      {"no control address answers", {}, true, "Unable to retrieve partner's control interfaces!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoNodeMirror(c.partner);
    if (c.unreachable) {
      AnswerInterfaces(ControlReply::Ok()
                           .Field("PartnerNodeHostName1", Nowhere())
                           .Field("PartnerNodePort1", "3261")
                           .Field("PartnerNodeNetInterfaces1", Nowhere()));
    }
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    const size_t shown = script_.task_dialogs_shown().size();
    RunManager([&](ReplicationManagerDialog& manager) {
      if (c.unreachable) {
        // The wait of the channels, which reach no control address of the partner and gather
        // the local view, then the wait of the partner check, which stops the flow.
        script_.AnswerDialog([](ui::Dialog&) {});
        script_.AnswerDialog([](ui::Dialog&) {});
      }
      const size_t made = wizards_.made.size();
      manager.ExecuteCommand(ReplicationManagerDialog::kAddReplicaCommand);
      EXPECT_EQ(wizards_.made.size(), made) << "no wizard";
      EXPECT_FALSE(manager.GetRefresh().IsPaused());
      EXPECT_EQ(manager.GetWizardNodes(), nullptr);
    });
    ASSERT_EQ(script_.task_dialogs_shown().size(), shown + 1);
    EXPECT_EQ(script_.task_dialogs_shown().back().content, c.shown);
    EXPECT_EQ(script_.unanswered(), 0);
  }
}

// Plain devices turned into mirrored ones: the separate-target page and the CHAP chains from the
// first permission, the storage of the file, and the inquiry texts that split or are logged.
TEST_F(AddReplica, APlainDeviceIsConvertedWithItsTargetPermissionAndStorage) {
  const struct {
    const char* name;
    const char* lun;
    std::vector<Fields> permissions;
    const char* inquiry;
    std::map<std::string, std::string> expected;
    bool separatePageHidden;
  } cases[] = {
      {"LUN 0 of a one-device target with a mutual CHAP permission",
       "0",
       {{{"Id", "p1"}, {"target", kLocalTarget}, {"chapLocalName", "alpha"}, {"chapLocalSecret", "alpha-secret-1"},
         {"chapPeerName", "beta"}, {"chapPeerSecret", "beta-secret-22"}}},
       kInquiry,
       {{"_deviceTargetClustered", "yes"},
        {"_convertDeviceToHA", "1"},
        {"RunCommandName", "createHADevice"},
        {"_deviceSerialID", "SER1"},
        {"_deviceDetachFromTarget", "1"},
        {"_CHAPType", "#p1=mutualchap"},
        {"_CHAPLogin", "#p1=" + Encoded("alpha")},
        {"_CHAPPassword", "#p1=" + Encoded("alpha-secret-1")},
        {"_CHAPName", "#p1=" + Encoded("beta")},
        {"_CHAPSecret", "#p1=" + Encoded("beta-secret-22")},
        {"_currentNodeType", "1"},
        {"_numSyncNodes", "0"},
        {"_syncNodeStorageType", "Vorlanset"},
        {"_partnersPriority", "#p0=1;#p1=0"},
        {"_partnersCount", "0"},
        {"_replicationStorageName", "node1"},
        {"_localDeviceLocationFolder", "My Computer\\D\\Images"},
        {"_devicesFileLocation", "My Computer\\D\\Images\\"},
        {"_paramVendor", "LUMIVANE"},
        {"_syncNodesCount", "1"},
        {"_disableWitnessNode", "yes"},
        {"_primaryNodeTargetName", ""}},
       true},
      {"LUN 1 without a permission, an inquiry one short",
       "1",
       {},
       "LUMIVANE MIRRORED-DISK-01 000",
       {{"_deviceTargetClustered", ""},
        {"_CHAPType", "#p1=none"},
        {"_CHAPLogin", "#p1=0b"},
        {"_CHAPPassword", "#p1=0b"},
        {"_CHAPName", "#p1=0b"},
        {"_CHAPSecret", "#p1=0b"},
        {"_paramVendor", ""},
        {"_paramProduct", ""},
        {"_paramRevision", ""}},
       false},
      {"an inquiry one long", "1", {}, "LUMIVANE MIRRORED-DISK-01 00011",
       {{"_paramVendor", ""}, {"_paramRevision", ""}}, false},
      // The node lists its permissions' secrets starred, a star a character: the chain carries
      // none in their place (the nodes hand each other the secrets over their links).
      {"a permission the node lists with starred secrets",
       "0",
       {{{"Id", "p1"}, {"target", kLocalTarget}, {"chapLocalName", "alpha"}, {"chapLocalSecret", std::string(14, '*')},
         {"chapPeerName", "beta"}, {"chapPeerSecret", std::string(12, '*')}}},
       kInquiry,
       {{"_CHAPLogin", "#p1=" + Encoded("alpha")},
        {"_CHAPPassword", "#p1=0b"},
        {"_CHAPName", "#p1=" + Encoded("beta")},
        {"_CHAPSecret", "#p1=0b"}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListDevices({{{"DeviceName", kDeviceName}, {"DeviceId", kDeviceId}, {"DeviceType", "Vorlanset"},
                  {"TargetName", kLocalTarget}, {"SerialId", "SER1"}, {"ScsiInquiry", c.inquiry},
                  {"file", "My Computer\\D\\Images\\node1.img"}}});
    ListTargets({{{"TargetName", kLocalTarget}, {"TargetAlias", "plain-alias"}, {"TargetId", "t1"},
                  {"TargetLuns", std::string(c.lun)}, {"TargetDevices", kDeviceName}}});
    ListPermissions(c.permissions);
    AnswerDeviceInfo("<response code=\"200\" ext_code=\"0\"/>");
    CaptureLog();
    SharedPtr<WizardAddDeviceSettings> settings;
    RunManager([&](ReplicationManagerDialog& manager) { settings = AddReplicaIn(manager); });
    ASSERT_NE(settings.Get(), nullptr);
    for (const auto& [name, value] : c.expected) EXPECT_EQ(settings->GetParameter(name), value) << name;
    EXPECT_EQ(settings->hiddenPages.size(), c.separatePageHidden ? 1u : 0u);
    const std::string log = Log();
    const bool wellFormed = std::string(c.inquiry).size() == 30;
    EXPECT_EQ(log.find("Inquiry property has bad format") != std::string::npos, !wellFormed);
    EXPECT_EQ(log.find("alpha-secret-1"), std::string::npos);
    EXPECT_EQ(log.find("beta-secret-22"), std::string::npos);
  }
}

// The worker steps read the copy the flow took: a refresh shown while they run rebuilds the
// window's model, never the copy.
TEST_F(AddReplica, TheWorkerStepsReadTheCopyTakenWhenTheRefreshPaused) {
  TwoNodeMirror();
  RunManager([&](ReplicationManagerDialog& manager) {
    // A step that finds no copy adds nothing and fails.
    std::string synchronous, asynchronous, heartbeat, error;
    EXPECT_EQ(manager.CollectNodeChannelsStep(synchronous, asynchronous, heartbeat).code, 0);
    EXPECT_EQ(synchronous + asynchronous + heartbeat, "");
    EXPECT_FALSE(manager.ResolvePartnerControlInterfaces(SharedPtr<WizardAddDeviceSettings>(new WizardAddDeviceSettings()), error));

    // A reply handed over before the pause is shown while the channels are collected: the
    // server has dropped the partner.
    const auto staleReply = [&](ui::Dialog&) {
      PartnerRefreshReply reply{false, Document({{"host_name", "NODE1"}}, {}), {}};
      ui::Window::Send(manager.handle(), ReplicationManagerDialog::kRefreshReadyMessage, 0,
                       reinterpret_cast<intptr_t>(&reply));
      ASSERT_NE(manager.GetWizardNodes(), nullptr);
      EXPECT_EQ(manager.GetWizardNodes()->partnerTargets.size(), 1u) << "the copy keeps its partner";
      EXPECT_TRUE(manager.GetPartnerTargets().empty()) << "the window shows the new reply";
    };
    ASSERT_NE(AddReplicaIn(manager, {}, staleReply).Get(), nullptr);
  });
  ASSERT_FALSE(wizards_.settingsGiven.empty());
  EXPECT_EQ(wizards_.settingsGiven.back()->GetParameter("_deviceSynchChannel"),
            ";" + SyncOf(2) + "#" + peer().address() + "$3260;" + SyncOf(1) + "#" + peer().address() + "$3260");
}

// A second Add Replica, or a removal, asked while one runs (its waits serve the window's
// messages) is dropped: one wizard, no removal question.
TEST_F(AddReplica, ASecondRequestWhileOneRunsIsDropped) {
  TwoNodeMirror();
  RunManager([&](ReplicationManagerDialog& manager) {
    const auto askAgain = [&](ui::Dialog&) {
      manager.Post(ui::msg::kCommand, ui::MakeParam(ReplicationManagerDialog::kAddReplicaCommand, 0));
      manager.Post(ui::msg::kCommand, ui::MakeParam(ReplicationManagerDialog::kRemoveReplicaCommand, 0));
      ui::testing::PumpUntil([] { return false; }, 100);
    };
    ASSERT_NE(AddReplicaIn(manager, {}, askAgain).Get(), nullptr);
    ui::testing::PumpUntil([] { return false; }, 100);
  });
  EXPECT_EQ(wizards_.made.size(), 1u);
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << "no removal was asked";
  EXPECT_EQ(script_.unanswered(), 0);
}

// With the shipped descriptions Add Replica opens the real add-device wizard on the mirror
// wizard, titled as the Replication Wizard, on the partner server page the creation wizard
// shows too, with the nodes Add Replica gathered in its context; Cancel there changes nothing
// and resumes the refresh.
TEST_F(AddReplica, TheShippedMirrorWizardOpensInTheAddDeviceWizard) {
  GetPluginsManager().UnloadAll();
  GetPluginsManager().SetFrontController(&controller_);
  GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
  ConsoleAddDeviceWizards wizards;
  controller_.SetDeviceWizards(&wizards);
  TwoNodeMirror();
  std::string title, error, nodes;
  RunManager([&](ReplicationManagerDialog& manager) {
    // The waits before the wizard run to their end; the one after it ends with the next poll.
    bool wizardShown = false;
    const auto answer = [&](ui::Dialog& dialog) {
      auto* sheet = dynamic_cast<WizardAddLSFSDevice*>(&dialog);
      if (sheet == nullptr) {
        // After the wizard: polls come until the wait has seen one (at most its limit).
        for (uint32_t waited = 0; wizardShown && waited <= ReplicationManagerDialog::kRefreshWaitMs &&
                                  !manager.GetRefresh().refreshed().IsSet();
             waited += PartnerRefresh::kPollMs) {
          clock_.Advance(PartnerRefresh::kPollMs);
          ui::testing::PumpUntil([&] { return manager.GetRefresh().refreshed().IsSet(); }, 200);
        }
        return;
      }
      wizardShown = true;
      const auto partnerPage = [&] {
        auto* page = dynamic_cast<WizardPageGeneric*>(sheet->GetPage(sheet->GetActiveIndex()));
        return page != nullptr && page->IsLaidOut() && page->FindControl("partnerHost").Get() != nullptr;
      };
      ASSERT_TRUE(ui::testing::PumpUntil(partnerPage)) << "the page template " << sheet->GetActiveTemplateId();
      title = sheet->GetText();
      error = sheet->GetExecutionContext()->GetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter);
      EXPECT_EQ(sheet->GetExecutionContext()->GetParameterValue("_partnersPriority"), "#p0=3;#p1=1;#p2=2")
          << "the wizard's context holds the parameters";
      nodes = sheet->GetExecutionContext()->GetParameterValue("_nodes");
      EXPECT_TRUE(ui::testing::SaveScreenshot(*sheet, ui::testing::ScreenshotPath("dialogs", "mirror_wizard")));
      sheet->PressButton(ui::psbtn::kCancel);
    };
    for (int dialog = 0; dialog < 8; ++dialog) script_.AnswerDialog(answer, ui::testing::kMayNotCome);
    const size_t sent = peer().Lines().size();
    manager.ExecuteCommand(ReplicationManagerDialog::kAddReplicaCommand);
    EXPECT_FALSE(manager.GetRefresh().IsPaused());
    EXPECT_EQ(manager.GetDeviceName(), kDeviceName);
    const std::vector<std::string> lines = peer().Lines();
    for (size_t i = sent; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      EXPECT_TRUE(line.rfind("add", 0) != 0 && line.find("-AddPartner") == std::string::npos &&
                  line.find("CreateHeader") == std::string::npos)
          << "Cancel changes nothing on the server: " << line;
    }
  });
  controller_.SetDeviceWizards(&wizards_);
  GetPluginsManager().SetFrontController(nullptr);
  EXPECT_EQ(title, "Replication Wizard");
  EXPECT_EQ(error, "") << "no error page";
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), ';'), 1) << "both nodes, as Add Replica named them: " << nodes;
  EXPECT_EQ(script_.unanswered(), 0);
}

// The control services a node's addresses give: each address once per port, the port its server
// reports first when it is another real port, empty addresses and repeats left out.
TEST(AddReplicaParameters, ANodesControlServicesAreItsAddressesAtTheReportedPortThenTheStandardOne) {
  const std::vector<std::string> addresses{"127.0.0.1", "", "NODE2", "127.0.0.1"};
  const struct {
    const char* reported;
    std::vector<std::string> tried;
  } cases[] = {
      {"4000", {"127.0.0.1:4000", "127.0.0.1:3261", "NODE2:4000", "NODE2:3261"}},
      {"3261", {"127.0.0.1:3261", "NODE2:3261"}},
      {"", {"127.0.0.1:3261", "NODE2:3261"}},
      {"0", {"127.0.0.1:3261", "NODE2:3261"}},
      {"65536", {"127.0.0.1:3261", "NODE2:3261"}},
      {"40x", {"127.0.0.1:3261", "NODE2:3261"}},
      {"-1", {"127.0.0.1:3261", "NODE2:3261"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> tried;
    for (const NodeControlServer& server : NodeControlServers(addresses, c.reported)) {
      tried.push_back(server.address + ":" + server.port);
    }
    EXPECT_EQ(tried, c.tried) << c.reported;
  }
}

// The sizes and server paths the storage parameters are written in.
TEST(AddReplicaParameters, SizesInMiBAndServerPaths) {
  const struct {
    const char* low;
    const char* high;
    uint64_t mib;
  } sizes[] = {
      {"0", "1", 4096},           // 4294967296 bytes
      {"1048576", "0", 1},
      {"1038091", "0", 1},        // 99 per cent of a MiB
      {"1037041", "0", 0},        // just under
      {"", "1", 0},               // a text missing: no size
      {"4294967295", "", 0},
      {"123", "4294967297", 4096},  // the high part kept to 32 bits
      {"4294967295", "4294967295", 17592186044416},  // the largest size, whole
  };
  for (const auto& c : sizes) {
    EXPECT_EQ(ScaleSizeToMiB(ParseUInt64Pair(c.low, c.high)), c.mib) << c.low << " " << c.high;
  }
  EXPECT_EQ(JoinServerPath("My Computer", "D:\\journal"), "My Computer\\D\\journal");
  EXPECT_EQ(JoinServerPath("My Computer", ""), "My Computer\\");
}

}  // namespace
