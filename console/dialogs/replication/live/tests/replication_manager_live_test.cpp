// The replication manager in a real window under the offscreen platform over live mirrors: two
// and three storage nodes on the test's loopback block (tests/support MirrorNodes, short fault
// times), each loading the mirror plug-in, the console logged in to every node. What the window
// shows is what node 1 reports; a removal is carried out by the plug-ins, after which every
// node's device information and access rules are read back past the console; closing the window
// while a partner is stopped returns within the stop's bound and leaves the console able to talk
// to the nodes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/tests/scripted_device_wizards.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/replication/control_list_record.h"
#include "console/dialogs/replication/live/tests/live_console_login.h"
#include "console/dialogs/replication/live/tests/live_manager_views.h"
#include "console/dialogs/replication/live/tests/live_node_reads.h"
#include "console/dialogs/replication/partner_refresh.h"
#include "console/dialogs/replication/replication_list_ctrl.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/pages/controls/markup_static.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/freeze.h"

namespace {

using test_support::MirrorNodes;
using test_support::StorageNodes;
using live_manager_views::RowPoint;
using live_manager_views::RowTargets;

constexpr char kChapLogin[] = "partner-chap-login";
constexpr char kChapSecret[] = "partner-chap-secret-12345";

HostID NodeHost(size_t n) { return HostID(StorageNodes::AddressOf(n), std::to_string(StorageNodes::kControlPort)); }

class ReplicationManagerOnMirror : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
    // The type the console's mirror plug-in description gives the nodes' mirrored devices.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("Du Plane", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11121);
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void StartMirror(size_t count, MirrorNodes::FaultTimes times = MirrorNodes::FaultTimes::kShort) {
    mirror_ = std::make_unique<MirrorNodes>(count, times);
    mirror_->SetPartnerChap(kChapLogin, kChapSecret);
    std::string error;
    ASSERT_TRUE(mirror_->Start(&error)) << error;
    ASSERT_TRUE(mirror_->Create(16, &error)) << error;
    ASSERT_TRUE(mirror_->WaitLinked(std::chrono::seconds(60), &error)) << error << Logs();
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_NO_FATAL_FAILURE(live_console_login::LogInAndConnectFirst(
        count, NodeHost, [this](size_t n) { return Password(n); }));
    SetFrontController(&controller_);
    device_.SetParameter("DeviceName", MirrorNodes::kDeviceName);
  }
  void TearDown() override {
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(NodeHost(1));
    LumivaneFacade::Shutdown();
  }

  std::string Password(size_t n) { return live_node_reads::ControlPassword(mirror_->nodes().node(n)); }
  std::string Logs() { return live_manager_views::NodeLogs(mirror_.get(), 6000); }
  // The partners' targets node `n` lists now, past the console's window.
  static std::vector<std::string> PartnersAt(size_t n) {
    return live_node_reads::PartnerTargetsAt(NodeHost(n), MirrorNodes::kDeviceName);
  }
  static std::vector<std::string> RulesAt(size_t n) { return live_node_reads::AccessRulesAt(NodeHost(n)); }
  std::string AliasAt(size_t n) {
    const std::vector<SharedPtr<Target>> targets = controller_.GetTargets(NodeHost(n), 0, MirrorNodes::TargetOf(n));
    return targets.empty() ? std::string("<no target>") : targets.front()->GetAlias();
  }

  // Runs the manager for node 1's device; `act` works on it while it shows, then it is closed.
  void RunManager(const std::function<void(ReplicationManagerDialog&)>& act) {
    script_.AnswerDialog([&](ui::Dialog& shown) {
      auto& manager = dynamic_cast<ReplicationManagerDialog&>(shown);
      act(manager);
      if (manager.IsCreated()) manager.EndDialog(ui::id::kCancel);
    });
    ReplicationManagerDialog(NodeHost(1), &device_).DoModal();
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  std::unique_ptr<MirrorNodes> mirror_;
  ConsoleFrontController controller_;
  Device device_;
  ui::testing::ModalScript script_;
};

TEST_F(ReplicationManagerOnMirror, TwoNodesShowThePartnerAsNodeOneReportsItWithoutItsChapValues) {
  StartMirror(2);
  test_support::TemporaryFolder logs("replication-manager-live-log");
  GetLogManager().Open("console.log", logs.path() + "/", false);
  GetLogManager().SetTraceEnabled(true);
  RunManager([&](ReplicationManagerDialog& manager) {
    EXPECT_EQ(manager.GetText(), std::string("Replication Manager for ") + MirrorNodes::kDeviceName);
    ASSERT_EQ(RowTargets(manager), std::vector<std::string>{MirrorNodes::TargetOf(2)}) << Logs();
    const std::string row = manager.GetList()->RecordAt(0)->GetItem(0)->markup;
    EXPECT_TRUE(Has(row, "Connection Status Active")) << row;
    EXPECT_TRUE(Has(row, "Synchronization Status")) << row;
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 0));
    const std::string pane = manager.GetPropertiesPane()->GetMarkupText();
    EXPECT_TRUE(Has(pane, ">" + MirrorNodes::TargetOf(2) + "<")) << pane;
    EXPECT_TRUE(Has(pane, StorageNodes::AddressOf(2) + ":3260")) << "node 1's channels to its partner: " << pane;
    // The partner's control address as node 1 reports it.
    const HANodesDescription& model = manager.GetNodesDescription();
    EXPECT_EQ(model.GetControlPort("2"), "3261");
    EXPECT_TRUE(Has(model.GetControlInterfaces("2"), StorageNodes::AddressOf(2))) << model.GetControlInterfaces("2");
    // The partner's CHAP settings are in the model for a replica, never shown.
    EXPECT_EQ(model.GetAuthChapLogin("2"), kChapLogin);
    for (const std::string& shown : {row, pane}) {
      EXPECT_FALSE(Has(shown, kChapLogin));
      EXPECT_FALSE(Has(shown, kChapSecret));
    }
  });
  // The device list names the partners' CHAP settings too: the trace of its reply keeps the
  // login name, never the secret.
  CLVResponse list;
  ASSERT_EQ(LumivaneFacade::GetListDevice(NodeHost(1), &list, 0), 0);
  ASSERT_TRUE(Has(list.GetXmlText(), kChapLogin)) << list.GetXmlText();
  GetLogManager().SetTraceEnabled(false);
  GetLogManager().Stop();
  std::ifstream file(logs.Path("console.log"));
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Has(log, "GetDeviceInfoInXML")) << "the log was written";
  EXPECT_TRUE(Has(log, kChapLogin)) << "the traced device list";
  EXPECT_FALSE(Has(log, kChapSecret)) << "no CHAP secret reaches the console log";
}

TEST_F(ReplicationManagerOnMirror, RemovingAPartnerOfThreeNodesLeavesEveryNodeWithTheRestAndRulesThatAdmitThem) {
  StartMirror(3);
  test_support::TemporaryFolder logs("replication-manager-live-log");
  GetLogManager().Open("console.log", logs.path() + "/", false);
  GetLogManager().SetTraceEnabled(true);
  const std::string first = MirrorNodes::TargetOf(1), second = MirrorNodes::TargetOf(2), third = MirrorNodes::TargetOf(3);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  RunManager([&](ReplicationManagerDialog& manager) {
    ASSERT_EQ(RowTargets(manager), (std::vector<std::string>{second, third})) << Logs();
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 1));
    EXPECT_TRUE(ui::testing::SaveScreenshot(manager, ui::testing::ScreenshotPath("dialogs", "replication_manager")));
    // The wait for the refresh that shows the result.
    script_.AnswerDialog([](ui::Dialog&) {});
    ui::testing::PressKey(*manager.GetList(), ui::testing::Key::kDelete);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return RowTargets(manager) == std::vector<std::string>{second}; }, 60000))
        << Logs();
  });
  EXPECT_EQ(script_.unanswered(), 0);
  EXPECT_TRUE(script_.task_dialogs_shown().size() == 1) << script_.task_dialogs_shown().back().content;
  EXPECT_EQ(PartnersAt(1), std::vector<std::string>{second}) << Logs();
  EXPECT_EQ(PartnersAt(2), std::vector<std::string>{first}) << Logs();
  EXPECT_EQ(PartnersAt(3), std::vector<std::string>{"<no device information>"})
      << "the removed node's plug-in took its device and target away" << Logs();
  // Node 1 admits its remaining partner; the partner admits node 1 and itself, as its rule
  // lists every remaining node.
  EXPECT_EQ(RulesAt(1), std::vector<std::string>{AliasAt(1) + " partner connection | " + first + " | " + second});
  EXPECT_EQ(RulesAt(2),
            std::vector<std::string>{AliasAt(2) + " partner connection | " + second + " | " + first + "|" + second});
  EXPECT_TRUE(RulesAt(3).empty());
  GetLogManager().SetTraceEnabled(false);
  GetLogManager().Stop();
  std::ifstream file(logs.Path("console.log"));
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (HasFailure()) ADD_FAILURE() << log.substr(log.size() > 30000 ? log.size() - 30000 : 0);
}

// Closing the manager while a node is stopped: a partner (node 1 goes on answering the polls,
// or waits for it), or the managed server itself, on which the refresh then waits past the
// stop's bound unless it gives up its reply. Either way the window goes within the bound and
// the console still talks to the nodes that run.
TEST_F(ReplicationManagerOnMirror, ClosingWhileANodeIsStoppedReturnsWithinTheBoundAndTheOtherNodesStillAnswer) {
  StartMirror(3);
  test_support::TemporaryFolder logs("replication-manager-live-log");
  GetLogManager().Open("console.log", logs.path() + "/", false);
  GetLogManager().SetTraceEnabled(true);
  // The console's trace of its exchanges: a command's line, then its reply's.
  const auto log = [&] {
    std::ifstream file(logs.Path("console.log"));
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };
  for (size_t stopped : {2u, 1u}) {
    SCOPED_TRACE("node " + std::to_string(stopped) + " stopped");
    test_support::ChildProcess& process = mirror_->nodes().node(stopped).process;
    std::chrono::steady_clock::time_point closed;
    RunManager([&](ReplicationManagerDialog& manager) {
      ASSERT_EQ(manager.GetList()->GetRowCount(), 2) << Logs();
      ASSERT_TRUE(test_support::FreezeChild(process.pid()));
      // A poll asked after the stop; with the server stopped, a poll that waits for its answer.
      const size_t from = log().size();
      ASSERT_TRUE(ui::testing::PumpUntil([&] {
        const std::string all = log();
        const size_t asked = all.rfind("Send to the host");
        if (asked == std::string::npos) return false;
        return stopped == 1 ? all.find("Response from the host", asked) == std::string::npos : asked >= from;
      }, 20000)) << log().substr(log().size() > 5000 ? log().size() - 5000 : 0);
      closed = std::chrono::steady_clock::now();
      manager.EndDialog(ui::id::kCancel);
    });
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::milliseconds(PartnerRefresh::kStopLimitMs));
    for (size_t n = 1; n <= 3; ++n) {
      if (n == stopped) continue;
      CLVResponse reply;
      EXPECT_EQ(LumivaneFacade::GetListTargets(NodeHost(n), &reply, 0), 0) << "node " << n;
      EXPECT_TRUE(reply.IsOK()) << "node " << n << ": " << reply.GetDescription();
    }
    test_support::ThawChild(process.pid());
  }
  GetLogManager().SetTraceEnabled(false);
  GetLogManager().Stop();
  EXPECT_EQ(log().find("Failed to stop background refresh thread"), std::string::npos);
}


// Add Replica over live mirrors: node 1's one-time logins reach the partners, whose own views
// and control addresses go into the wizard's parameters; the add-device call stands in for the
// wizard (scripted device wizards) and is cancelled.
class AddReplicaOnMirror : public ReplicationManagerOnMirror {
 protected:
  void SetUp() override {
    GetPluginsManager().AddBuiltInPlugin();
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(new device_wizards_testing::DevicePlugin(), none), 0u);
    controller_.SetDeviceWizards(&wizards_);
  }
  void TearDown() override {
    controller_.SetDeviceWizards(nullptr);
    GetPluginsManager().UnloadAll();
    ReplicationManagerOnMirror::TearDown();
  }
  // Runs Add Replica in the manager; `duringChannels` runs inside the wait of the channel
  // collection. The settings the wizard was started with, none when it was not. A flow that
  // stops there has no further step or refresh to wait for: `refreshWait` says whether those
  // waits come.
  SharedPtr<WizardAddDeviceSettings> AddReplicaIn(ReplicationManagerDialog& manager,
                                                  std::function<void(ui::Dialog&)> duringChannels = [](ui::Dialog&) {},
                                                  ui::testing::RunComes refreshWait = ui::testing::RunComes::kSurely) {
    const size_t made = wizards_.settingsGiven.size();
    script_.AnswerDialog(std::move(duringChannels));
    script_.AnswerDialog([](ui::Dialog&) {}, refreshWait);
    script_.AnswerDialog([](ui::Dialog&) {}, refreshWait);  // the wait for the next refresh, which ends it
    manager.ExecuteCommand(ReplicationManagerDialog::kAddReplicaCommand);
    return wizards_.settingsGiven.size() == made ? SharedPtr<WizardAddDeviceSettings>() : wizards_.settingsGiven.back();
  }
  std::string CapturedLog() {
    GetLogManager().SetTraceEnabled(false);
    GetLogManager().Stop();
    std::ifstream file(logs_.Path("console.log"));
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  void CaptureLog() {
    GetLogManager().Open("console.log", logs_.path() + "/", false);
    GetLogManager().SetTraceEnabled(true);
  }

  device_wizards_testing::ScriptedDeviceWizards wizards_;
  test_support::TemporaryFolder logs_{"add-replica-live-log"};
};

TEST_F(AddReplicaOnMirror, TwoNodesGiveTheWizardBothViewsOfTheChannelsAndThePartnersControlAddress) {
  StartMirror(2);
  CaptureLog();
  SharedPtr<WizardAddDeviceSettings> settings;
  RunManager([&](ReplicationManagerDialog& manager) {
    ASSERT_EQ(RowTargets(manager), std::vector<std::string>{MirrorNodes::TargetOf(2)}) << Logs();
    settings = AddReplicaIn(manager);
  });
  ASSERT_NE(settings.Get(), nullptr) << Logs();
  const auto parameter = [&](const char* name) { return settings->GetParameter(name); };
  EXPECT_EQ(parameter("partnerNode2ControlInterface"), StorageNodes::AddressOf(2));
  // Node 1's view of its partner and the partner's own view of node 1, read on node 2 with the
  // one-time login node 1 handed out.
  const std::string sync = parameter("_deviceSynchChannel");
  EXPECT_TRUE(Has(sync, ";" + StorageNodes::AddressOf(2) + "#")) << sync;
  EXPECT_TRUE(Has(sync, ";" + StorageNodes::AddressOf(1) + "#")) << "node 2's own view: " << sync;
  EXPECT_TRUE(Has(parameter("_deviceHearbeatChannel"), StorageNodes::AddressOf(1))) << parameter("_deviceHearbeatChannel");
  EXPECT_EQ(parameter("_deviceTargetName"), "#p1=" + MirrorNodes::TargetOf(1) + ";#p2=" + MirrorNodes::TargetOf(2));
  EXPECT_TRUE(Has(parameter("_CHAPLogin"), std::string(";#p2=") + kChapLogin)) << "the partner's CHAP value in its chain";
  // The node shows its partners' CHAP secrets starred only: the chain carries neither the secret
  // nor stars in its place.
  EXPECT_TRUE(Has(parameter("_CHAPPassword"), ";#p2=")) << parameter("_CHAPPassword");
  EXPECT_FALSE(Has(parameter("_CHAPPassword"), kChapSecret));
  EXPECT_FALSE(Has(parameter("_CHAPPassword"), "*")) << parameter("_CHAPPassword");
  EXPECT_EQ(parameter("_partnersPriority"), "#p0=3;#p1=1;#p2=2");
  EXPECT_EQ(parameter("_numSyncNodes"), "2");
  EXPECT_EQ(parameter("_deviceID"), MirrorNodes::kDeviceName);
  const std::string log = CapturedLog();
  EXPECT_FALSE(Has(log, kChapSecret)) << "no CHAP secret reaches the console log";
}

TEST_F(AddReplicaOnMirror, ThreeNodesGiveEveryPartnerItsPlaceInEachChain) {
  StartMirror(3);
  SharedPtr<WizardAddDeviceSettings> settings;
  RunManager([&](ReplicationManagerDialog& manager) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return RowTargets(manager).size() == 2; })) << Logs();
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 1));
    EXPECT_TRUE(ui::testing::SaveScreenshot(manager, ui::testing::ScreenshotPath("dialogs", "replication_manager_live")));
    settings = AddReplicaIn(manager);
  });
  ASSERT_NE(settings.Get(), nullptr) << Logs();
  const auto parameter = [&](const char* name) { return settings->GetParameter(name); };
  EXPECT_EQ(parameter("_deviceTargetName"), "#p1=" + MirrorNodes::TargetOf(1) + ";#p2=" + MirrorNodes::TargetOf(2) +
                                                ";#p3=" + MirrorNodes::TargetOf(3));
  EXPECT_EQ(parameter("_partnersPriority"), "#p0=4;#p1=1;#p2=2;#p3=3");
  EXPECT_EQ(parameter("_addHBNodeType"), "#p1=2;#p2=4;#p3=4");
  EXPECT_EQ(parameter("_replicatorPriority0"), "#p0=1;#p1=1;#p2=1");
  EXPECT_EQ(parameter("_nodesId"), "1;2;3");
  EXPECT_EQ(parameter("_numSyncNodes"), "3");
  EXPECT_EQ(parameter("_disableWitnessNode"), "yes");
  EXPECT_EQ(parameter("partnerNode2ControlInterface"), StorageNodes::AddressOf(2));
  EXPECT_EQ(parameter("partnerNode3ControlInterface"), StorageNodes::AddressOf(3));
  // Each partner's own view names the other partner: node 3's channels come from node 2 too.
  const std::string sync = parameter("_deviceSynchChannel");
  for (size_t n = 1; n <= 3; ++n) EXPECT_TRUE(Has(sync, ";" + StorageNodes::AddressOf(n) + "#")) << n << ": " << sync;
}

// A partner killed while Add Replica gathers the channels: its control address no longer
// answers, the flow stops with its reason, no wizard starts and the refresh resumes.
TEST_F(AddReplicaOnMirror, APartnerKilledWhileTheChannelsAreGatheredStopsTheFlowWithItsReason) {
  StartMirror(2);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  RunManager([&](ReplicationManagerDialog& manager) {
    ASSERT_EQ(RowTargets(manager), std::vector<std::string>{MirrorNodes::TargetOf(2)}) << Logs();
    const auto kill = [&](ui::Dialog&) { mirror_->nodes().Kill(2); };
    EXPECT_EQ(AddReplicaIn(manager, kill, ui::testing::kMayNotCome).Get(), nullptr);
    EXPECT_FALSE(manager.GetRefresh().IsPaused());
  });
  EXPECT_TRUE(wizards_.made.empty());
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Unable to retrieve partner's control interfaces!");
}

// The managed device's own server killed while Add Replica gathers the channels: the flow
// ends without hanging, the lost server is reported, and the window closes.
TEST_F(AddReplicaOnMirror, TheLocalServerKilledDuringTheFlowEndsItAndIsReportedLost) {
  StartMirror(2);
  RunManager([&](ReplicationManagerDialog& manager) {
    ASSERT_EQ(RowTargets(manager), std::vector<std::string>{MirrorNodes::TargetOf(2)}) << Logs();
    bool waitedForRefresh = false;
    script_.AnswerDialog([&](ui::Dialog&) { mirror_->nodes().Kill(1); });
    script_.AnswerDialog([](ui::Dialog&) {});
    // Records a wait that must not come.
    script_.AnswerDialog([&](ui::Dialog&) { waitedForRefresh = true; }, ui::testing::kMayNotCome);
    manager.ExecuteCommand(ReplicationManagerDialog::kAddReplicaCommand);
    EXPECT_FALSE(waitedForRefresh) << "no wait for a refresh that cannot come";
    EXPECT_FALSE(manager.GetRefresh().IsPaused());
  });
  EXPECT_FALSE(LumivaneFacade::IsConnected(NodeHost(1)));
  EXPECT_FALSE(script_.task_dialogs_shown().empty()) << "the lost server is reported";
}

}  // namespace
