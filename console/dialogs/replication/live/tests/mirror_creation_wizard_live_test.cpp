// The mirrored-device kind of the add-device wizard over two live storage nodes (tests/support
// MirrorNodes, started but with no device yet, on a network bed of their own so that each node
// has an address for synchronisation and one for heartbeat): the shipped mirror description's
// pages in a real
// sheet under the offscreen platform, filled as a user fills them, make the device on both nodes;
// then each node names the other as its partner, both report themselves synchronized, a block
// written through node 1 by libiscsi reads back through node 2, and the preferred-paths choice is
// in the device's parameters. Bad input keeps the wizard on its page with nothing made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/dialogs/replication/live/tests/described_wizard_walk.h"
#include "console/dialogs/replication/live/tests/live_console_login.h"
#include "console/dialogs/replication/live/tests/live_manager_views.h"
#include "console/dialogs/replication/live/tests/live_node_reads.h"
#include "console/dialogs/replication/live/tests/live_wizard_nodes.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/pages/controls/verification/verification_tasks_list_ctrl_record.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/controls/partners/tests/report_box_click.h"
#include "console/wizards/controls/wizard_control_alua_preferred_list.h"
#include "console/wizards/controls/wizard_control_summary.h"
#include "console/wizards/controls/wizard_control_verification_task_list.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/temporary_folder.h"

// Named: the folder's tests are built as one unit.
namespace mirror_creation_wizard_testing {

using test_support::MirrorNodes;
using test_support::NetworkBed;
using test_support::StorageNodes;

constexpr char kWizard[] = "WzHA_CREATE";
// The described pages in their order.
enum Page { kPartner, kChannels, kStorage, kTargets, kAlua, kSummary, kCreated };

class MirrorCreationWizard : public LiveWizardNodes {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartNodes(2)); }

  template <typename Control>
  static Control& ControlOn(WizardAddLSFSDevice& sheet, const char* id) {
    return described_wizard_walk::ControlOn<Control>(sheet, id);
  }
  static void Type(WizardAddLSFSDevice& sheet, const char* id, const std::string& text) {
    described_wizard_walk::Type(sheet, id, text);
  }
  int Next(WizardAddLSFSDevice& sheet) { return described_wizard_walk::Next(sheet, script_); }

  // The partner page filled with node 2 and its login.
  void FillPartner(WizardAddLSFSDevice& sheet) {
    Type(sheet, "partnerHost", Address(2));
    Type(sheet, "partnerPassword", Password(2));
  }
  // On the channels page: node 1's synchronisation and heartbeat addresses, which their networks
  // carry to node 2's.
  void ChooseChannels(WizardAddLSFSDevice& sheet) { described_wizard_walk::ChooseChannels(sheet, *bed_, 1, 4); }
  // The storage and target pages filled with the names the node helpers know.
  static void FillStorage(WizardAddLSFSDevice& sheet) {
    Type(sheet, "deviceName", MirrorNodes::kDeviceName);
    Type(sheet, "size", "16");
    Type(sheet, "imageFile1", "C:\\images\\mirror.img");
    Type(sheet, "imageFile2", "C:\\images\\mirror.img");
  }
  static void FillTargets(WizardAddLSFSDevice& sheet) {
    Type(sheet, "targetName1", MirrorNodes::TargetOf(1));
    Type(sheet, "targetName2", MirrorNodes::TargetOf(2));
  }
  // From the channels page to the summary, every page filled as above and nothing else chosen.
  void WalkFromChannelsToSummary(WizardAddLSFSDevice& sheet) {
    ASSERT_NO_FATAL_FAILURE(ChooseChannels(sheet));
    ASSERT_EQ(Next(sheet), kStorage);
    FillStorage(sheet);
    ASSERT_EQ(Next(sheet), kTargets);
    FillTargets(sheet);
    ASSERT_EQ(Next(sheet), kAlua);
    ASSERT_EQ(Next(sheet), kSummary);
  }
  // From the partner page to the summary.
  void WalkToSummary(WizardAddLSFSDevice& sheet) {
    FillPartner(sheet);
    ASSERT_EQ(Next(sheet), kChannels);
    ASSERT_NO_FATAL_FAILURE(WalkFromChannelsToSummary(sheet));
  }

  // From the channels page to the add-device wizard's Finish, every page filled as above; the
  // steps' failure text in `failure` when the summary stays.
  void WalkFromChannelsToFinish(WizardAddLSFSDevice& sheet, std::string& failure) {
    ASSERT_NO_FATAL_FAILURE(WalkFromChannelsToSummary(sheet));
    const int after = Next(sheet);
    failure = sheet.GetExecutionContext()->GetParameterValue("ErrorMessage");
    ASSERT_EQ(after, kCreated) << failure << Logs();
    ASSERT_EQ(Next(sheet), kCreated + 1) << "the partner rules are written on node 2";
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    sheet.PressButton(ui::psbtn::kFinish);
  }

  // Runs the wizard on node 1; `walk` works on the sheet and ends it. The controller's result,
  // the created device's target name in created_.
  int RunWizard(const std::function<void(WizardAddLSFSDevice&)>& walk) { return RunAddDeviceWizard(kWizard, walk, created_); }

  static std::vector<std::string> PartnersAt(size_t n) {
    return live_node_reads::PartnerTargetsAt(NodeHost(n), MirrorNodes::kDeviceName);
  }
  static std::vector<std::string> RulesAt(size_t n) { return live_node_reads::AccessRulesAt(NodeHost(n)); }

  std::string created_;
};

TEST_F(MirrorCreationWizard, ThePagesMakeOneMirrorOfBothNodesThatServesTheSameBlocks) {
  test_support::TemporaryFolder logs("mirror-creation-wizard-log");
  GetLogManager().Open("console.log", logs.path() + "/", false);
  GetLogManager().SetTraceEnabled(true);
  std::string aluaStates;
  int finalPage = -1;
  const int result = RunWizard([&](WizardAddLSFSDevice& sheet) {
    ASSERT_EQ(sheet.GetActiveIndex(), kPartner);
    FillPartner(sheet);
    ASSERT_EQ(Next(sheet), kChannels) << "node 2 takes the login";
    ASSERT_NO_FATAL_FAILURE(ChooseChannels(sheet));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "mirror_wizard_channels")));
    ASSERT_EQ(Next(sheet), kStorage);
    FillStorage(sheet);
    ASSERT_EQ(Next(sheet), kTargets);
    FillTargets(sheet);
    ASSERT_EQ(Next(sheet), kAlua);
    auto& alua = ControlOn<WizardControlALUAPreferredList>(sheet, "alua");
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return alua.GetRows().size() == 2u; }));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "mirror_wizard_alua")));
    // Node 2's path is no longer preferred.
    ClickReportBox(*alua.GetReport(), 1, WizardControlALUAPreferredList::kOptimizedColumn);
    ASSERT_EQ(Next(sheet), kSummary);
    auto& summary = ControlOn<WizardControlSummaryCtrl>(sheet, "summary");
    auto& steps = ControlOn<WizardControlVerificationTaskList>(sheet, "tasks");
    ASSERT_TRUE(ui::testing::PumpUntil([&] {
      return summary.GetTree()->GetChildren(ui::TreeView::kRoot).size() == 4u && steps.GetTasks().size() == 7u;
    })) << "four groups, seven steps";
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "mirror_wizard_summary")));
    aluaStates = sheet.GetExecutionContext()->GetParameterValue("AluaNodeGroupStates");
    finalPage = Next(sheet);
    ASSERT_EQ(finalPage, kCreated) << sheet.GetExecutionContext()->GetParameterValue("ErrorMessage") << Logs();
    ASSERT_EQ(Next(sheet), kCreated + 1) << "the add-device wizard's finish page";
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    sheet.PressButton(ui::psbtn::kFinish);
  });
  GetLogManager().SetTraceEnabled(false);
  GetLogManager().Stop();
  std::ifstream file(logs.Path("console.log"));
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("-CreateHeader"), std::string::npos) << "the steps were traced";
  EXPECT_EQ(log.find(Password(2)), std::string::npos) << "the partner's password reaches no log line";
  ASSERT_EQ(result, 0) << "a device on a target" << Logs();
  EXPECT_EQ(created_, MirrorNodes::TargetOf(1));
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << script_.task_dialogs_shown()[0].content;
  EXPECT_EQ(aluaStates, "0,1");

  EXPECT_EQ(PartnersAt(1), std::vector<std::string>{MirrorNodes::TargetOf(2)}) << Logs();
  EXPECT_EQ(PartnersAt(2), std::vector<std::string>{MirrorNodes::TargetOf(1)}) << Logs();
  // Each node's target admits the other node, under one rule however often it was written.
  EXPECT_EQ(RulesAt(1), std::vector<std::string>{std::string(MirrorNodes::kDeviceName) + "-1 partner connection | " +
                                                 MirrorNodes::TargetOf(1) + " | " + MirrorNodes::TargetOf(2)});
  EXPECT_EQ(RulesAt(2), std::vector<std::string>{std::string(MirrorNodes::kDeviceName) + "-2 partner connection | " +
                                                 MirrorNodes::TargetOf(2) + " | " + MirrorNodes::TargetOf(1)});
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep(std::chrono::seconds(60), &error)) << error << Logs();
  ASSERT_TRUE(mirror_->WaitServing(std::chrono::seconds(30), &error)) << error;
  for (size_t n = 1; n <= 2; ++n) {
    const std::string devices = DeviceListAt(n);
    EXPECT_NE(devices.find("Du Plane"), std::string::npos) << "node " << n << ": " << devices;
    EXPECT_NE(devices.find("<AluaNodeGroupStates><![CDATA[0,1]]></AluaNodeGroupStates>"), std::string::npos)
        << "the preferred paths, node " << n << ": " << devices;
  }

  const std::vector<uint8_t> block(512, 0x5A);
  {
    storage_service::e2e::IscsiSession writer;
    ASSERT_TRUE(writer.Connect(mirror_->nodes().node(1).iscsi_port, MirrorNodes::TargetOf(1), "iqn.2026-12.local.lumivane:wizard-writer", &error,
                               nullptr, Address(1)))
        << error;
    ASSERT_TRUE(writer.Write(7, block));
  }
  storage_service::e2e::IscsiSession reader;
  ASSERT_TRUE(reader.Connect(mirror_->nodes().node(2).iscsi_port, MirrorNodes::TargetOf(2), "iqn.2026-12.local.lumivane:wizard-reader", &error,
                             nullptr, Address(2)))
      << error;
  std::vector<uint8_t> read;
  ASSERT_TRUE(reader.Read(7, 512, &read));
  EXPECT_EQ(read, block) << "node 2 serves what was written through node 1";
}

// Each page refuses what cannot make a mirror, with a box that says why, and stays: nothing is
// made on either node until the summary's Next.
TEST_F(MirrorCreationWizard, EveryPageRefusesBadInputAndStays) {
  struct Refusal {
    const char* what;
    std::function<void(WizardAddLSFSDevice&)> enter;
    const char* said;
  };
  const std::string self = Address(1);
  // An address of the test's loopback block that nothing listens on.
  const std::string nobody = StorageNodes::AddressOf(7);
  const std::vector<std::pair<Page, std::vector<Refusal>>> pages = {
      {kPartner,
       {{"no partner", [&](auto& sheet) { Type(sheet, "partnerHost", ""); }, "partner server's address"},
        {"a blank in the address", [&](auto& sheet) { Type(sheet, "partnerHost", "127.0.0.1 x"); },
         "partner server's address"},
        {"an address of 100,000 characters", [&](auto& sheet) { Type(sheet, "partnerHost", std::string(100000, 'a')); },
         "partner server's address"},
        {"the wizard's own server", [&](auto& sheet) { Type(sheet, "partnerHost", self); }, "another server"},
        {"nobody there", [&](auto& sheet) { Type(sheet, "partnerHost", nobody); }, "cannot be reached"},
        {"a wrong password",
         [&](auto& sheet) {
           Type(sheet, "partnerHost", Address(2));
           Type(sheet, "partnerPassword", "not-the-password");
         },
         "refused this login"}}},
      {kChannels, {{"no channel chosen", [](auto&) {}, "at least one synchronization channel"}}},
      {kStorage,
       {{"a name with a ';'", [](auto& sheet) { Type(sheet, "deviceName", "mir;ror"); }, "device name"},
        {"a size of letters", [](auto& sheet) { Type(sheet, "size", "lots"); }, "size in MB"},
        {"a size of 0", [](auto& sheet) { Type(sheet, "size", "0"); }, "size in MB from 1"},
        {"a size past 64 TiB", [](auto& sheet) { Type(sheet, "size", "99999999999999999999"); }, "size in MB from 1"},
        {"no image file", [](auto& sheet) { Type(sheet, "imageFile2", ""); }, "image file path"}}},
      {kTargets,
       {{"one name twice", [](auto& sheet) { Type(sheet, "targetName2", MirrorNodes::TargetOf(1)); }, "names of their own"},
        {"a blank in a name", [](auto& sheet) { Type(sheet, "targetName1", "iqn.a b"); }, "target name"}}},
  };
  std::vector<std::string> missed;
  size_t boxes = 0;
  const int result = RunWizard([&](WizardAddLSFSDevice& sheet) {
    for (const auto& [page, refusals] : pages) {
      ASSERT_EQ(sheet.GetActiveIndex(), page);
      if (page == kStorage) FillStorage(sheet);
      if (page == kTargets) FillTargets(sheet);
      for (const Refusal& refusal : refusals) {
        refusal.enter(sheet);
        script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
        EXPECT_EQ(Next(sheet), page) << refusal.what;
        ++boxes;
        const std::string shown = script_.task_dialogs_shown().size() == boxes
                                      ? script_.task_dialogs_shown().back().main_instruction + " " +
                                            script_.task_dialogs_shown().back().content
                                      : std::string("<no box>");
        if (shown.find(refusal.said) == std::string::npos) missed.push_back(std::string(refusal.what) + ": " + shown);
        boxes = script_.task_dialogs_shown().size();
        if (page == kStorage) FillStorage(sheet);
        if (page == kTargets) FillTargets(sheet);
      }
      if (page == kPartner) FillPartner(sheet);
      if (page == kChannels) {
        ASSERT_NO_FATAL_FAILURE(ChooseChannels(sheet));
      }
      ASSERT_EQ(Next(sheet), page + 1) << "good input goes on";
    }
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(missed.empty()) << ::testing::PrintToString(missed);
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(DeviceListAt(n).find("Du Plane"), std::string::npos) << "node " << n << " has no device";
  }
  EXPECT_FALSE(std::filesystem::exists(mirror_->ImagePath(1))) << "no image was made";
}

// The partner killed once the summary shows: this server's image is made, the partner's cannot
// be, the wizard stays on the summary and its box says what this server keeps; no device is
// added anywhere.
TEST_F(MirrorCreationWizard, APartnerKilledBeforeTheStepsLeavesOnlyWhatTheBoxReports) {
  std::string box;
  int stayed = -1;
  const int result = RunWizard([&](WizardAddLSFSDevice& sheet) {
    ASSERT_NO_FATAL_FAILURE(WalkToSummary(sheet));
    mirror_->nodes().Kill(2);
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    stayed = Next(sheet);
    if (!script_.task_dialogs_shown().empty()) {
      box = script_.task_dialogs_shown().back().main_instruction + " " + script_.task_dialogs_shown().back().content;
    }
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(stayed, kSummary);
  EXPECT_NE(box.find("partner server"), std::string::npos) << box;
  EXPECT_NE(box.find("this server keeps the image file"), std::string::npos) << box;
  EXPECT_TRUE(std::filesystem::exists(mirror_->ImagePath(1))) << "the image the box names";
  EXPECT_EQ(DeviceListAt(1).find("Du Plane"), std::string::npos) << "no device on this server";
}

// The partner has a device of the new device's name already: every step before the partner's
// device is done, that one is refused with the partner's reason, and the box says that this
// server serves the device without its partner; the partner's own device is left alone.
TEST_F(MirrorCreationWizard, ADeviceNameThePartnerUsesStopsAtItsDeviceAndTheBoxSaysWhatStands) {
  ASSERT_NE(mirror_->Line(2, R"(control Vorlanset -CreateImage:"C:\images\other.img" -Size:"4")").find("Completed"),
            std::string::npos);
  const std::string added = mirror_->Line(2, std::string("add ") + MirrorNodes::kDeviceName + R"( -file:"C:\images\other.img")");
  ASSERT_EQ(added.rfind("200", 0), 0u) << added;
  std::string box;
  int stayed = -1;
  RunWizard([&](WizardAddLSFSDevice& sheet) {
    ASSERT_NO_FATAL_FAILURE(WalkToSummary(sheet));
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    stayed = Next(sheet);
    if (!script_.task_dialogs_shown().empty()) {
      const auto& shown = script_.task_dialogs_shown().back();
      box = shown.main_instruction + " " + shown.content + " " + shown.expanded_information;
    }
    const auto& steps = ControlOn<WizardControlVerificationTaskList>(sheet, "tasks").GetTasks();
    std::vector<int> states;
    for (const auto* row : steps) states.push_back(row->GetState());
    using Record = VerificationTasksListCtrlRecord;
    EXPECT_EQ(states, (std::vector<int>{Record::kSucceeded, Record::kSucceeded, Record::kSucceeded, Record::kSucceeded,
                                        Record::kSucceeded, Record::kFailed, Record::kWaiting}));
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(stayed, kSummary);
  EXPECT_NE(box.find("this server serves the device without its partner"), std::string::npos) << box;
  EXPECT_NE(box.find("exists already"), std::string::npos) << "the partner's reason: " << box;
  EXPECT_NE(DeviceListAt(1).find("Du Plane"), std::string::npos) << "the device the box names";
  const std::string partner = DeviceListAt(2);
  EXPECT_EQ(partner.find("Du Plane"), std::string::npos) << partner;
  EXPECT_NE(partner.find("other.img"), std::string::npos) << "the partner's own device stays: " << partner;
}

// The wizard's own server killed once the summary shows: the first step cannot reach it, the
// wizard stays with a box that says nothing was made, and Cancel ends it; the partner has
// nothing of the device.
TEST_F(MirrorCreationWizard, TheWizardsServerKilledBeforeTheStepsEndsItWithNothingMade) {
  std::string box;
  int stayed = -1;
  const int result = RunWizard([&](WizardAddLSFSDevice& sheet) {
    ASSERT_NO_FATAL_FAILURE(WalkToSummary(sheet));
    mirror_->nodes().Kill(1);
    // The lost server's own notice, if the console shows one, then the step's box.
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    stayed = Next(sheet);
    ui::testing::PumpUntil([&] { return script_.task_dialogs_shown().size() >= 1u; });
    for (const auto& shown : script_.task_dialogs_shown()) box += shown.main_instruction + " " + shown.content + " | ";
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(stayed, kSummary);
  EXPECT_NE(box.find("nothing was made"), std::string::npos) << box;
  EXPECT_EQ(DeviceListAt(2).find("Du Plane"), std::string::npos) << "nothing on the partner";
}

// Node 2's control service demands CHAP, with a secret that holds blanks, as an administrator
// may choose it: the partner page's password login is refused, so is the CHAP name with a
// wrong secret, each with the service's own reason under the page's text; the right pair takes
// the page, and every step that reaches node 2 logs in with it, so the mirror is made, in
// step, a block written through node 1 read back through node 2, each node's rule in place.
TEST_F(MirrorCreationWizard, APartnerThatDemandsChapTakesTheChapPairAndRefusesAWrongOneWithItsReason) {
  const std::string chapName = "console-chap";
  const std::string chapSecret = "a secret with blanks 7";
  ASSERT_NO_FATAL_FAILURE(DemandControlChap(2, chapName, chapSecret));
  std::vector<std::string> refusals;
  const auto refused = [&](WizardAddLSFSDevice& sheet) {
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    const size_t boxes = script_.task_dialogs_shown().size();
    EXPECT_EQ(Next(sheet), kPartner);
    ASSERT_EQ(script_.task_dialogs_shown().size(), boxes + 1) << "a box says why";
    const auto& box = script_.task_dialogs_shown().back();
    refusals.push_back(box.content + " | " + box.expanded_information);
  };
  const auto chooseLogin = [](WizardAddLSFSDevice& sheet, int row) {
    auto* box = dynamic_cast<ui::ComboBox*>(ControlOn<WizardPageControl>(sheet, "partnerAuth").GetControlWindow());
    ASSERT_NE(box, nullptr);
    box->SetCurSel(row);
  };
  std::string failure;
  const int result = RunWizard([&](WizardAddLSFSDevice& sheet) {
    FillPartner(sheet);
    ASSERT_NO_FATAL_FAILURE(refused(sheet)) << "node 2 takes no password login now";
    ASSERT_NO_FATAL_FAILURE(chooseLogin(sheet, 1));
    Type(sheet, "partnerChapName", chapName);
    Type(sheet, "partnerChapSecret", "a wrong secret 77");
    ASSERT_NO_FATAL_FAILURE(refused(sheet));
    Type(sheet, "partnerChapSecret", chapSecret);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "mirror_wizard_partner_chap")));
    ASSERT_EQ(Next(sheet), kChannels) << "node 2 takes the CHAP pair" << Logs();
    ASSERT_NO_FATAL_FAILURE(WalkFromChannelsToFinish(sheet, failure));
  });
  ASSERT_EQ(refusals.size(), 2u);
  for (const std::string& refusal : refusals) {
    EXPECT_NE(refusal.find("The partner server refused this login."), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("were not accepted"), std::string::npos) << "the service's reason: " << refusal;
    EXPECT_EQ(refusal.find(chapSecret), std::string::npos) << refusal;
  }
  ASSERT_EQ(result, 0) << failure << Logs();
  EXPECT_EQ(PartnersAt(1), std::vector<std::string>{MirrorNodes::TargetOf(2)}) << Logs();
  EXPECT_EQ(PartnersAt(2), std::vector<std::string>{MirrorNodes::TargetOf(1)}) << Logs();
  EXPECT_EQ(RulesAt(2), std::vector<std::string>{std::string(MirrorNodes::kDeviceName) + "-2 partner connection | " +
                                                 MirrorNodes::TargetOf(2) + " | " + MirrorNodes::TargetOf(1)});
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep(std::chrono::seconds(60), &error)) << error << Logs();
  ASSERT_TRUE(mirror_->WaitServing(std::chrono::seconds(30), &error)) << error;
  ASSERT_NO_FATAL_FAILURE(WrittenThroughReadsBackThrough(1, 2, 3, 0xC7));
}

// Node 2's control password holds blanks, as an administrator may set it: the partner page
// takes it as typed, and every step that reaches node 2 logs in with it, so the mirror is made
// and each node names the other.
TEST_F(MirrorCreationWizard, APartnerPasswordWithBlanksIsTakenWholeByThePageAndTheSteps) {
  const std::string password = "  a password  with blanks ";
  const std::string reply = mirror_->Line(2, "srvctrl -set:Password -value:\"" + password + "\"");
  ASSERT_EQ(reply.rfind("200", 0), 0u) << reply;
  std::string failure;
  const int result = RunWizard([&](WizardAddLSFSDevice& sheet) {
    Type(sheet, "partnerHost", Address(2));
    Type(sheet, "partnerPassword", password);
    ASSERT_EQ(Next(sheet), kChannels) << "node 2 takes the password as typed";
    ASSERT_NO_FATAL_FAILURE(WalkFromChannelsToFinish(sheet, failure));
  });
  ASSERT_EQ(result, 0) << failure << Logs();
  EXPECT_EQ(PartnersAt(1), std::vector<std::string>{MirrorNodes::TargetOf(2)}) << Logs();
  EXPECT_EQ(PartnersAt(2), std::vector<std::string>{MirrorNodes::TargetOf(1)}) << Logs();
}

}  // namespace mirror_creation_wizard_testing
