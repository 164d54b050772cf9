// Add Replica end to end over three live storage nodes on a network bed of their own (each node
// has an address for synchronisation and one for heartbeat), through the replication manager's
// real window and the shipped mirror wizard in the add-device wizard's real sheet, filled as a
// user fills them: a plain image-file device of node 1 is made mirrored with node 2, node 3 is
// added to it, and node 3 is removed again through the manager's Remove. After each step every
// node's device information names exactly the expected partners, each node's "<alias> partner
// connection" rule admits them, and a block written through one node by libiscsi reads back
// through the node that joined (or that stayed). The nodes run on one machine, as every node
// of a test bed and an administrator's nodes by address on one host do: each reports the
// machine's one host name, and the wizard shows each by the address the console reaches it at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/dialogs/replication/live/tests/described_wizard_walk.h"
#include "console/dialogs/replication/live/tests/live_console_login.h"
#include "console/dialogs/replication/live/tests/live_manager_views.h"
#include "console/dialogs/replication/live/tests/live_node_reads.h"
#include "console/dialogs/replication/live/tests/live_wizard_nodes.h"
#include "console/dialogs/replication/partner_refresh.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "console/wizards/controls/partners/wizard_control_interface_list.h"
#include "console/wizards/controls/wizard_control_summary.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/controls/wizard_control_verification_task_list.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

// Named: the folder's tests are built as one unit.
namespace add_replica_live_testing {

using test_support::MirrorNodes;
using test_support::NetworkBed;
using test_support::StorageNodes;
using live_manager_views::RowPoint;
using live_manager_views::RowTargets;
namespace walk = described_wizard_walk;

// The mirror wizard's described pages in their order.
enum Page { kPartner, kChannels, kNewNode, kAlua, kSummary, kCreated };

constexpr char kImage[] = "C:\\images\\plain.img";
constexpr char kSerial[] = "PLAINSERIAL1";
constexpr char kAlias[] = "plain-alias";
// The plain device's EUI-64 id as its creator chose it, and an option it was made with.
constexpr char kEui64[] = "6c756d6976616e65";
constexpr uint32_t kSizeMiB = 16;

// The device keeps the node helpers' names, so that their reads find it: node n's target is
// the helpers' target of node n, the plain device's target that of node 1.
std::string TargetOf(size_t n) { return MirrorNodes::TargetOf(n); }

class AddReplicaLive : public LiveWizardNodes {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartNodes(3)); }

  // A plain image-file device on node 1's target (LUN 0, the target's only device), as a user
  // has one before mirroring it: with its own EUI-64 id and write buffering.
  void MakePlainDevice() {
    const std::string image = mirror_->Line(1, std::string("control Vorlanset -CreateImage:\"") + kImage +
                                                   "\" -Size:\"" + std::to_string(kSizeMiB) + "\"");
    ASSERT_NE(image.find("Completed"), std::string::npos) << image;
    const std::string added = mirror_->Line(1, std::string("add ") + MirrorNodes::kDeviceName + " " + TargetOf(1) +
                                                   " -file:\"" + kImage + "\" -SerialId:\"" + kSerial +
                                                   "\" -alias:\"" + kAlias + "\" -Eui64Id:\"" + kEui64 +
                                                   "\" -buffering:\"yes\"");
    ASSERT_EQ(added.rfind("200", 0), 0u) << added;
  }

  // The console's record of node 1's device, read afresh.
  SharedPtr<Device> DeviceAtNodeOne() {
    controller_.RefreshTargetsAndDevices(NodeHost(1));
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(NodeHost(1));
    return connection.Get() != nullptr ? connection->FindDevice(MirrorNodes::kDeviceName) : SharedPtr<Device>();
  }

  // Runs the manager for node 1's device; `act` works on it while it shows, then it is closed.
  void RunManager(const std::function<void(ReplicationManagerDialog&)>& act) {
    const SharedPtr<Device> device = DeviceAtNodeOne();
    ASSERT_NE(device.Get(), nullptr) << "node 1 lists the device";
    script_.AnswerDialog([&](ui::Dialog& shown) {
      auto& manager = dynamic_cast<ReplicationManagerDialog&>(shown);
      act(manager);
      if (manager.IsCreated()) manager.EndDialog(ui::id::kCancel);
    });
    ReplicationManagerDialog(NodeHost(1), device.Get()).DoModal();
  }

  // Add Replica in the manager with node `added` as the new partner: every wait before and
  // after the wizard runs to its end; `walkSheet` works on the wizard's sheet and ends it.
  void AddReplica(ReplicationManagerDialog& manager, const std::function<void(WizardAddLSFSDevice&)>& walkSheet) {
    // The waits the flow shows before the wizard take the answer and hand it on.
    answer_ = [this, walkSheet](ui::Dialog& dialog) {
      auto* sheet = dynamic_cast<WizardAddLSFSDevice*>(&dialog);
      if (sheet == nullptr) {
        script_.AnswerDialog(answer_);
        return;
      }
      walkSheet(*sheet);
      if (sheet->IsCreated() && sheet->result() == 0) sheet->PressButton(ui::psbtn::kCancel);
    };
    script_.AnswerDialog(answer_);
    manager.ExecuteCommand(ReplicationManagerDialog::kAddReplicaCommand);
  }

  // From the partner page to the summary for node `added`, as a user fills the pages: its
  // address and login, this server's channels among `channelRows` rows, its image file and
  // target, the paths as they are.
  void WalkToSummary(WizardAddLSFSDevice& sheet, size_t added, size_t channelRows) {
    ASSERT_EQ(sheet.GetActiveIndex(), kPartner);
    walk::Type(sheet, "partnerHost", Address(added));
    if (!chapOf_.contains(added)) {
      walk::Type(sheet, "partnerPassword", Password(added));
    } else {
      auto* kind = dynamic_cast<ui::ComboBox*>(walk::ControlOn<WizardPageControl>(sheet, "partnerAuth").GetControlWindow());
      ASSERT_NE(kind, nullptr);
      kind->SetCurSel(1);
      walk::Type(sheet, "partnerChapName", chapOf_.at(added).first);
      walk::Type(sheet, "partnerChapSecret", chapOf_.at(added).second);
    }
    ASSERT_EQ(walk::Next(sheet, script_), kChannels) << "node " << added << " takes the login";
    ASSERT_NO_FATAL_FAILURE(walk::ChooseChannels(sheet, *bed_, 1, channelRows));
    ASSERT_NO_FATAL_FAILURE(EachNodeShownAsItself(sheet, added));
    ASSERT_EQ(walk::Next(sheet, script_), kNewNode);
    walk::Type(sheet, "imageFile2", kImage);
    walk::Type(sheet, "targetName2", TargetOf(added));
    ASSERT_EQ(walk::Next(sheet, script_), kAlua) << LastBox();
    ASSERT_EQ(walk::Next(sheet, script_), kSummary) << LastBox();
  }
  // The channels page groups every node's rows under the address the console reaches it at,
  // though all of them report the one host name of the machine they run on: node `added` and
  // the nodes the device has (node 1 and the ones before `added`), a row for each of a node's
  // three addresses on the bed (the console's, synchronisation, heartbeat).
  void EachNodeShownAsItself(WizardAddLSFSDevice& sheet, size_t added) {
    CInterfacesListReportControl& report =
        *walk::ControlOn<WizardControlInterfaceList>(sheet, "channels").GetReport();
    std::map<std::string, size_t> rowsOf;
    for (const auto& record : report.records().all()) {
      ++rowsOf[static_cast<CInterfacesListReportRecord*>(record.get())->GetText(CInterfacesListReportRecord::kHostItem)];
    }
    std::map<std::string, size_t> expected{{Address(added), 3}};
    for (size_t n = 1; n < added; ++n) expected[Address(n)] = 3;
    EXPECT_EQ(rowsOf, expected) << "rows by the host they are shown under";
    EXPECT_TRUE(ui::testing::SaveScreenshot(
        sheet, ui::testing::ScreenshotPath("dialogs", "mirror_wizard_channels_node" + std::to_string(added))));
  }
  // The wizard walked as a user does for node `added`: its address and login, this server's
  // channels (and those of each node the device has), its image file and target, the paths as
  // they are; the summary lists `steps` steps, and its Next makes everything, up to the last
  // described page. The steps' failure text, when the summary stays; the summary's picture
  // under `summaryPicture`.
  void WalkToCreated(WizardAddLSFSDevice& sheet, size_t added, size_t channelRows, size_t steps, std::string& failure,
                     const char* summaryPicture) {
    ASSERT_NO_FATAL_FAILURE(WalkToSummary(sheet, added, channelRows));
    auto& summary = walk::ControlOn<WizardControlSummaryCtrl>(sheet, "summary");
    auto& tasks = walk::ControlOn<WizardControlVerificationTaskList>(sheet, "tasks");
    EXPECT_TRUE(ui::testing::PumpUntil([&] {
      return !summary.GetTree()->GetChildren(ui::TreeView::kRoot).empty() && tasks.GetTasks().size() == steps;
    })) << tasks.GetTasks().size() << " steps";
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("dialogs", summaryPicture)));
    const int after = walk::Next(sheet, script_);
    failure = sheet.GetExecutionContext()->GetParameterValue("ErrorMessage");
    if (!script_.task_dialogs_shown().empty()) failure += " | " + script_.task_dialogs_shown().back().content;
    ASSERT_EQ(after, kCreated) << failure << Logs();
  }
  // WalkToCreated, then the partner rules the last described page's Next writes and Finish.
  void WalkToTheEnd(WizardAddLSFSDevice& sheet, size_t added, size_t channelRows, size_t steps, std::string& failure,
                    const char* summaryPicture) {
    ASSERT_NO_FATAL_FAILURE(WalkToCreated(sheet, added, channelRows, steps, failure, summaryPicture));
    ASSERT_EQ(walk::Next(sheet, script_), kCreated + 1) << "the add-device wizard's finish page" << LastBox();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    sheet.PressButton(ui::psbtn::kFinish);
  }

  std::string LastBox() const {
    if (script_.task_dialogs_shown().empty()) return "<no box>";
    const auto& box = script_.task_dialogs_shown().back();
    return box.main_instruction + " " + box.content + " " + box.expanded_information;
  }
  static std::vector<std::string> PartnersAt(size_t n) {
    return live_node_reads::PartnerTargetsAt(NodeHost(n), MirrorNodes::kDeviceName);
  }
  static std::vector<std::string> RulesAt(size_t n) { return live_node_reads::AccessRulesAt(NodeHost(n)); }
  std::string AliasAt(size_t n) {
    const std::vector<SharedPtr<Target>> targets = controller_.GetTargets(NodeHost(n), 0, TargetOf(n));
    return targets.empty() ? std::string("<no target>") : targets.front()->GetAlias();
  }
  // Node n's rule as the plug-in's turn writes it: its target admits every other node's.
  std::string RuleOf(size_t n, const std::vector<size_t>& others) {
    std::string sources;
    for (size_t other : others) sources += (sources.empty() ? "" : "|") + TargetOf(other);
    return AliasAt(n) + " partner connection | " + TargetOf(n) + " | " + sources;
  }

  // Node n's control service demands CHAP with this name and secret: the wizard logs in so.
  void DemandChap(size_t n, const std::string& name, const std::string& secret) {
    ASSERT_NO_FATAL_FAILURE(DemandControlChap(n, name, secret));
    chapOf_[n] = {name, secret};
  }

  std::function<void(ui::Dialog&)> answer_;
  std::map<size_t, std::pair<std::string, std::string>> chapOf_;
};

TEST_F(AddReplicaLive, APlainDeviceMirroredThenGivenAThirdNodeThenLeftWithTwo) {
  ASSERT_NO_FATAL_FAILURE(MakePlainDevice());
  // Data the plain device held before: the new node copies it.
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(1, 1, 9, 0x3C));

  // 1. Node 2 makes the plain device mirrored.
  std::string failure;
  RunManager([&](ReplicationManagerDialog& manager) {
    const std::vector<std::string> rows = RowTargets(manager);
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const std::string& row) { return row.empty(); }))
        << "a plain device has no partner: " << ::testing::PrintToString(rows);
    AddReplica(manager, [&](WizardAddLSFSDevice& sheet) { WalkToTheEnd(sheet, 2, 4, 7, failure, "mirror_wizard_conversion"); });
    EXPECT_FALSE(manager.GetRefresh().IsPaused());
    EXPECT_EQ(manager.GetDeviceName(), MirrorNodes::kDeviceName);
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return RowTargets(manager) == std::vector<std::string>{TargetOf(2)}; },
                                       30000))
        << "the manager follows the mirrored device" << Logs();
  });
  ASSERT_FALSE(HasFailure()) << failure << Logs();
  EXPECT_EQ(PartnersAt(1), std::vector<std::string>{TargetOf(2)}) << Logs();
  EXPECT_EQ(PartnersAt(2), std::vector<std::string>{TargetOf(1)}) << Logs();
  EXPECT_EQ(PartnersAt(3), std::vector<std::string>{"<no device information>"});
  EXPECT_EQ(RulesAt(1), std::vector<std::string>{RuleOf(1, {2})});
  EXPECT_EQ(RulesAt(2), std::vector<std::string>{RuleOf(2, {1})});
  EXPECT_EQ(AliasAt(1), kAlias) << "the plain device's target serves the mirrored one";
  EXPECT_EQ(DeviceAtNodeOne()->GetParameter("Eui64Id"), kEui64) << "the mirrored device keeps the plain one's EUI-64 id";
  // Initiators take both nodes' devices for the plain device they knew: one serial number.
  for (size_t n = 1; n <= 2; ++n) {
    CLVResponse devices;
    ASSERT_EQ(LumivaneFacade::GetListDevice(NodeHost(n), &devices, 0), 0);
    const std::string listed = devices.GetRawBody() + devices.GetXmlText();
    EXPECT_NE(listed.find("Du Plane"), std::string::npos) << "node " << n << ": " << listed;
    EXPECT_NE(listed.find(kSerial), std::string::npos) << "node " << n << ": " << listed;
  }
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep({1, 2}, std::chrono::seconds(60), &error)) << error << Logs();
  ASSERT_TRUE(mirror_->WaitServing({1, 2}, std::chrono::seconds(30), &error)) << error;
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(0, 2, 9, 0x3C)) << "the plain device's data, copied";
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(1, 2, 10, 0x5A));

  // 2. Node 3 joins the two.
  RunManager([&](ReplicationManagerDialog& manager) {
    ASSERT_EQ(RowTargets(manager), std::vector<std::string>{TargetOf(2)}) << Logs();
    AddReplica(manager, [&](WizardAddLSFSDevice& sheet) { WalkToTheEnd(sheet, 3, 6, 5, failure, "mirror_wizard_third_node"); });
    EXPECT_TRUE(ui::testing::PumpUntil(
        [&] { return RowTargets(manager) == std::vector<std::string>{TargetOf(2), TargetOf(3)}; }, 30000))
        << Logs();
    if (manager.GetList()->GetRowCount() == 2) ui::testing::Click(*manager.GetList(), RowPoint(manager, 1));
    EXPECT_TRUE(ui::testing::SaveScreenshot(manager, ui::testing::ScreenshotPath("dialogs", "replication_manager_live_added")));
  });
  ASSERT_FALSE(HasFailure()) << failure << Logs();
  EXPECT_EQ(PartnersAt(1), (std::vector<std::string>{TargetOf(2), TargetOf(3)})) << Logs();
  EXPECT_EQ(PartnersAt(2), (std::vector<std::string>{TargetOf(1), TargetOf(3)})) << Logs();
  EXPECT_EQ(PartnersAt(3), (std::vector<std::string>{TargetOf(1), TargetOf(2)})) << Logs();
  EXPECT_EQ(RulesAt(1), std::vector<std::string>{RuleOf(1, {2, 3})});
  EXPECT_EQ(RulesAt(3), std::vector<std::string>{RuleOf(3, {1, 2})});
  ASSERT_TRUE(mirror_->WaitInStep({1, 2, 3}, std::chrono::seconds(60), &error)) << error << Logs();
  ASSERT_TRUE(mirror_->WaitServing({1, 2, 3}, std::chrono::seconds(30), &error)) << error;
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(0, 3, 9, 0x3C));
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(2, 3, 11, 0xA5));

  // 3. Node 3 removed through the manager's Remove.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  RunManager([&](ReplicationManagerDialog& manager) {
    ASSERT_EQ(RowTargets(manager), (std::vector<std::string>{TargetOf(2), TargetOf(3)})) << Logs();
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 1));
    script_.AnswerDialog([](ui::Dialog&) {});  // the wait for the refresh that shows the result
    ui::testing::PressKey(*manager.GetList(), ui::testing::Key::kDelete);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return RowTargets(manager) == std::vector<std::string>{TargetOf(2)}; },
                                       60000))
        << LastBox() << " | " << script_.task_dialogs_shown().size() << " boxes, rows "
        << ::testing::PrintToString(RowTargets(manager)) << Logs();
  });
  EXPECT_EQ(PartnersAt(1), std::vector<std::string>{TargetOf(2)}) << Logs();
  EXPECT_EQ(PartnersAt(2), std::vector<std::string>{TargetOf(1)}) << Logs();
  EXPECT_EQ(PartnersAt(3), std::vector<std::string>{"<no device information>"});
  EXPECT_EQ(RulesAt(1), std::vector<std::string>{RuleOf(1, {2})});
  EXPECT_EQ(RulesAt(2), std::vector<std::string>{RuleOf(2, {1, 2})}) << "a partner's rule lists every remaining node";
  ASSERT_TRUE(mirror_->WaitInStep({1, 2}, std::chrono::seconds(60), &error)) << error << Logs();
  ASSERT_TRUE(mirror_->WaitServing({1, 2}, std::chrono::seconds(30), &error)) << error;
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(1, 2, 12, 0xC3));
}

// The new node's control service demands CHAP: Add Replica logs in to it with the CHAP pair
// on the partner page, its steps and its access rule, and the plain device becomes a mirror
// in step with it.
TEST_F(AddReplicaLive, APlainDeviceMirroredWithANodeThatDemandsChap) {
  ASSERT_NO_FATAL_FAILURE(MakePlainDevice());
  ASSERT_NO_FATAL_FAILURE(DemandChap(2, "replica-chap", "replica chap secret 5"));
  std::string failure;
  RunManager([&](ReplicationManagerDialog& manager) {
    AddReplica(manager, [&](WizardAddLSFSDevice& sheet) { WalkToTheEnd(sheet, 2, 4, 7, failure, "mirror_wizard_conversion_chap"); });
  });
  ASSERT_FALSE(HasFailure()) << failure << Logs();
  EXPECT_EQ(PartnersAt(1), std::vector<std::string>{TargetOf(2)}) << Logs();
  EXPECT_EQ(PartnersAt(2), std::vector<std::string>{TargetOf(1)}) << Logs();
  EXPECT_EQ(RulesAt(2), std::vector<std::string>{RuleOf(2, {1})}) << "written on node 2 with the CHAP login";
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep({1, 2}, std::chrono::seconds(60), &error)) << error << Logs();
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(1, 2, 8, 0x4D));
}

// Cancel on each page of the mirror wizard, bad input on its new-node page, and the new node
// killed once the summary shows: the plain device stays on its target with its data, node 2
// has nothing of it, and the manager's refresh runs again.
TEST_F(AddReplicaLive, CancelOnEachPageOrANewNodeKilledBeforeTheStepsLeavesThePlainDeviceServing) {
  ASSERT_NO_FATAL_FAILURE(MakePlainDevice());
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(1, 1, 3, 0x77));
  const auto plainStays = [&](const std::string& when) {
    const SharedPtr<Device> device = DeviceAtNodeOne();
    ASSERT_NE(device.Get(), nullptr) << when;
    EXPECT_EQ(device->GetModuleIdText(), "Vorlanset") << when;
    EXPECT_EQ(device->GetTargetName(), TargetOf(1)) << when;
    EXPECT_FALSE(std::filesystem::exists(mirror_->nodes().node(2).data_folder + "/volumes/C/images/plain.img")) << when;
    EXPECT_EQ(PartnersAt(2), std::vector<std::string>{"<no device information>"}) << when;
    ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(0, 1, 3, 0x77)) << when;
  };
  for (int page = kPartner; page <= kSummary; ++page) {
    SCOPED_TRACE("Cancel on page " + std::to_string(page));
    RunManager([&](ReplicationManagerDialog& manager) {
      AddReplica(manager, [&](WizardAddLSFSDevice& sheet) {
        walk::Type(sheet, "partnerHost", Address(2));
        walk::Type(sheet, "partnerPassword", Password(2));
        if (page > kPartner) {
          ASSERT_EQ(walk::Next(sheet, script_), kChannels);
        }
        if (page > kChannels) {
          ASSERT_NO_FATAL_FAILURE(walk::ChooseChannels(sheet, *bed_, 1, 4));
          ASSERT_EQ(walk::Next(sheet, script_), kNewNode);
        }
        if (page == kNewNode) {
          // What the page refuses, each with a box, before the Cancel.
          const std::pair<const char*, std::string> refused[] = {
              {"imageFile2", "C:\\images\\a;b.img"},
              {"imageFile2", std::string(100000, 'i')},
              {"targetName2", "iqn.2026-12.local.lumivane:#p1=x"},
              {"targetName2", TargetOf(1)},
          };
          for (const auto& [control, value] : refused) {
            walk::Type(sheet, "imageFile2", kImage);
            walk::Type(sheet, "targetName2", TargetOf(2));
            walk::Type(sheet, control, value);
            script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
            const size_t boxes = script_.task_dialogs_shown().size();
            EXPECT_EQ(walk::Next(sheet, script_), kNewNode) << control << " " << value.substr(0, 40);
            EXPECT_EQ(script_.task_dialogs_shown().size(), boxes + 1) << "a box says why";
          }
        }
        if (page > kNewNode) {
          walk::Type(sheet, "imageFile2", kImage);
          walk::Type(sheet, "targetName2", TargetOf(2));
          ASSERT_EQ(walk::Next(sheet, script_), kAlua);
        }
        if (page > kAlua) {
          ASSERT_EQ(walk::Next(sheet, script_), kSummary);
        }
        sheet.PressButton(ui::psbtn::kCancel);
      });
      EXPECT_FALSE(manager.GetRefresh().IsPaused());
    });
    plainStays("after Cancel on page " + std::to_string(page));
  }
  RunManager([&](ReplicationManagerDialog& manager) {
    AddReplica(manager, [&](WizardAddLSFSDevice& sheet) {
      ASSERT_NO_FATAL_FAILURE(WalkToSummary(sheet, 2, 4));
      mirror_->nodes().Kill(2);
      // The message of the step that fails; a second tells of the lost node if the console
      // noticed the kill by then.
      script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
      script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk), ui::testing::kMayNotCome);
      EXPECT_EQ(walk::Next(sheet, script_), kSummary) << "the first step cannot reach the new node";
      sheet.PressButton(ui::psbtn::kCancel);
    });
  });
  std::string shown;
  for (const auto& box : script_.task_dialogs_shown()) shown += box.main_instruction + " " + box.content + " | ";
  EXPECT_NE(shown.find("nothing was made"), std::string::npos) << shown;
  const SharedPtr<Device> device = DeviceAtNodeOne();
  ASSERT_NE(device.Get(), nullptr);
  EXPECT_EQ(device->GetModuleIdText(), "Vorlanset");
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(0, 1, 3, 0x77));
}

// This server's mirror header cannot be written (a folder stands where it goes) once the plain
// device has left its target: the wizard stays on its summary with a box that says the plain
// device is back, and it is, on its target with its data, its serial number, EUI-64 id and
// options; node 2 keeps what was made for it.
TEST_F(AddReplicaLive, AHeaderRefusedOnThisServerPutsThePlainDeviceBackOnItsTarget) {
  ASSERT_NO_FATAL_FAILURE(MakePlainDevice());
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(1, 1, 5, 0x99));
  ASSERT_TRUE(std::filesystem::create_directories(mirror_->nodes().node(1).data_folder + "/volumes/C/images/plain.lvdsk"));
  std::string box;
  int stayed = -1;
  RunManager([&](ReplicationManagerDialog& manager) {
    AddReplica(manager, [&](WizardAddLSFSDevice& sheet) {
      ASSERT_NO_FATAL_FAILURE(WalkToSummary(sheet, 2, 4));
      script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
      stayed = walk::Next(sheet, script_);
      box = LastBox();
      sheet.PressButton(ui::psbtn::kCancel);
    });
  });
  EXPECT_EQ(stayed, kSummary);
  EXPECT_NE(box.find("put the plain device back on its target"), std::string::npos) << box;
  const SharedPtr<Device> device = DeviceAtNodeOne();
  ASSERT_NE(device.Get(), nullptr) << "the plain device is listed again";
  EXPECT_EQ(device->GetModuleIdText(), "Vorlanset");
  EXPECT_EQ(device->GetTargetName(), TargetOf(1));
  EXPECT_EQ(device->GetSerialId(), kSerial);
  EXPECT_EQ(device->GetParameter("Eui64Id"), kEui64) << "its EUI-64 id, not a new one";
  EXPECT_EQ(device->GetParameter("buffering"), "yes") << "its options";
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(0, 1, 5, 0x99)) << "its data";
  EXPECT_EQ(PartnersAt(2), std::vector<std::string>{"<no device information>"}) << "no device on node 2";
}

// After the refused conversion above, the user goes back to the new node's page, names another
// image file there (the first run's stays on the new server) and goes on: the summary's steps
// run again with what the wizard holds, and the mirror is made, keeping the plain device's
// serial number and EUI-64 id, its data copied to the new node.
TEST_F(AddReplicaLive, AfterARefusedConversionBackAndAnotherImageMakeTheMirrorAsChosen) {
  ASSERT_NO_FATAL_FAILURE(MakePlainDevice());
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(1, 1, 6, 0x66));
  const std::string blocker = mirror_->nodes().node(1).data_folder + "/volumes/C/images/plain.lvdsk";
  ASSERT_TRUE(std::filesystem::create_directories(blocker));
  std::string failure;
  RunManager([&](ReplicationManagerDialog& manager) {
    AddReplica(manager, [&](WizardAddLSFSDevice& sheet) {
      ASSERT_NO_FATAL_FAILURE(WalkToSummary(sheet, 2, 4));
      script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
      ASSERT_EQ(walk::Next(sheet, script_), kSummary) << "refused";
      std::filesystem::remove_all(blocker);
      for (const Page back : {kAlua, kNewNode}) {
        sheet.PressButton(ui::psbtn::kBack);
        ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == back; }));
      }
      walk::Type(sheet, "imageFile2", "C:\\images\\plain-again.img");
      ASSERT_EQ(walk::Next(sheet, script_), kAlua);
      ASSERT_EQ(walk::Next(sheet, script_), kSummary);
      const int after = walk::Next(sheet, script_);
      failure = sheet.GetExecutionContext()->GetParameterValue("ErrorMessage") + LastBox();
      ASSERT_EQ(after, kCreated) << failure << Logs();
      // The partner rules, written as the last page is left, let the new node reach the first.
      ASSERT_EQ(walk::Next(sheet, script_), kCreated + 1) << LastBox();
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
      sheet.PressButton(ui::psbtn::kFinish);
    });
  });
  ASSERT_FALSE(HasFailure()) << failure;
  const SharedPtr<Device> device = DeviceAtNodeOne();
  ASSERT_NE(device.Get(), nullptr);
  EXPECT_EQ(device->GetParameter("Eui64Id"), kEui64);
  EXPECT_EQ(PartnersAt(1), std::vector<std::string>{TargetOf(2)}) << Logs();
  CLVResponse devices;
  ASSERT_EQ(LumivaneFacade::GetListDevice(NodeHost(2), &devices, 0), 0);
  EXPECT_NE((devices.GetRawBody() + devices.GetXmlText()).find(kSerial), std::string::npos) << "one serial number";
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep({1, 2}, std::chrono::seconds(60), &error)) << error << Logs();
  ASSERT_TRUE(mirror_->WaitServing({1, 2}, std::chrono::seconds(30), &error)) << error;
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(0, 2, 6, 0x66)) << "the plain device's data, copied";
}

// The node being added killed once its device is made, before the partner rules are written
// (the user closes the wait for the partners): the rules step says why it stays, Cancel ends the
// wizard, and the two nodes the device had go on serving in step (a block written through node 1
// reads back through node 2).
TEST_F(AddReplicaLive, ANewNodeKilledBeforeItsRulesLeavesTheOtherTwoServing) {
  ASSERT_NO_FATAL_FAILURE(MakePlainDevice());
  std::string failure;
  RunManager([&](ReplicationManagerDialog& manager) {
    AddReplica(manager, [&](WizardAddLSFSDevice& sheet) { WalkToTheEnd(sheet, 2, 4, 7, failure, "mirror_wizard_conversion"); });
  });
  ASSERT_FALSE(HasFailure()) << failure << Logs();
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep({1, 2}, std::chrono::seconds(60), &error)) << error << Logs();
  int stayed = -1;
  std::string box;
  RunManager([&](ReplicationManagerDialog& manager) {
    AddReplica(manager, [&](WizardAddLSFSDevice& sheet) {
      ASSERT_NO_FATAL_FAILURE(WalkToCreated(sheet, 3, 6, 5, failure, "mirror_wizard_third_node"));
      mirror_->nodes().Kill(3);
      // The user closes the wait while the partners are gathered: node 1 goes on naming node 3
      // without a link, which the gathering would otherwise ask about for half a minute.
      script_.AnswerDialog([](ui::Dialog& wait) { wait.Post(ui::msg::kClose); });
      // The message of the write that fails; the lost node may be told of too.
      for (int answer = 0; answer < 3; ++answer) {
        script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk),
                                 answer == 0 ? ui::testing::RunComes::kSurely : ui::testing::kMayNotCome);
      }
      stayed = walk::Next(sheet, script_);
      box = LastBox();
      if (sheet.IsCreated() && sheet.GetActiveIndex() == kCreated) sheet.PressButton(ui::psbtn::kCancel);
    });
  });
  EXPECT_EQ(stayed, kCreated) << box;
  EXPECT_NE(box.find("could not be written on " + Address(3)), std::string::npos) << "the page says why it stays: " << box;
  ASSERT_TRUE(mirror_->WaitServing({1, 2}, std::chrono::seconds(30), &error)) << error << Logs();
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(1, 2, 14, 0x1E)) << Logs();
  EXPECT_EQ(PartnersAt(1), (std::vector<std::string>{TargetOf(2), TargetOf(3)})) << "node 3 stays a partner, out of step";
}

}  // namespace add_replica_live_testing
