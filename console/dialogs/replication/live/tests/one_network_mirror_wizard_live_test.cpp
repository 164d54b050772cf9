// The mirrored-device kind of the add-device wizard over two storage nodes that have one
// network each (tests/support StorageNodes: node N on 127.B.0.N and nothing else), as servers
// with a single network card are: the channels page lets that network carry both the
// synchronisation and the heartbeat channel, refuses a choice the nodes would refuse before
// anything is made, and the shipped description's steps make one mirror in step, a block written
// through node 1 read back through node 2, the finish page naming the target node 1 made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/dialogs/replication/live/tests/described_wizard_walk.h"
#include "console/dialogs/replication/live/tests/live_node_reads.h"
#include "console/dialogs/replication/live/tests/live_wizard_nodes.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "console/wizards/controls/partners/tests/report_box_click.h"
#include "console/wizards/controls/partners/wizard_control_interface_list.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/wizard/property_sheet.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

// Named: the folder's tests are built as one unit.
namespace one_network_mirror_wizard_testing {

using test_support::MirrorNodes;
using Record = CInterfacesListReportRecord;

constexpr char kWizard[] = "WzHA_CREATE";
enum Page { kPartner, kChannels, kStorage, kTargets, kAlua, kSummary, kCreated, kFinish };

class OneNetworkMirrorWizard : public LiveWizardNodes {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartNodes(2, Networks::kOneEach)); }

  static void Type(WizardAddLSFSDevice& sheet, const char* id, const std::string& text) {
    described_wizard_walk::Type(sheet, id, text);
  }
  int Next(WizardAddLSFSDevice& sheet) { return described_wizard_walk::Next(sheet, script_); }
  CInterfacesListReportControl& Channels(WizardAddLSFSDevice& sheet) {
    return *described_wizard_walk::ControlOn<WizardControlInterfaceList>(sheet, "channels").GetReport();
  }
  // The channels page's row of node `n`'s one address, once the page lists both nodes.
  Record* RowOf(CInterfacesListReportControl& report, size_t n) {
    const std::string address = Address(n);
    Record* found = nullptr;
    ui::testing::PumpUntil([&] {
      for (const auto& record : report.records().all()) {
        auto* row = static_cast<Record*>(record.get());
        if (row->GetText(Record::kAddressItem) == address) found = row;
      }
      return found != nullptr;
    });
    return found;
  }
  // Clicks the boxes of `columns` on node 1's row, as a user does.
  void Check(WizardAddLSFSDevice& sheet, const std::vector<int>& columns) {
    CInterfacesListReportControl& report = Channels(sheet);
    Record* row = RowOf(report, 1);
    ASSERT_NE(row, nullptr) << "no row of " << Address(1);
    for (int column : columns) ClickReportBox(report, report.FindRow(row), column);
  }
  void FillPartnerStorageAndTargets(WizardAddLSFSDevice& sheet, Page upTo) {
    if (sheet.GetActiveIndex() == kPartner) {
      Type(sheet, "partnerHost", Address(2));
      Type(sheet, "partnerPassword", Password(2));
      ASSERT_EQ(Next(sheet), kChannels) << "node 2 takes the login";
    }
    if (upTo == kChannels) return;
    ASSERT_NO_FATAL_FAILURE(Check(sheet, {Record::kFirstGroupItem, Record::kSecondGroupItem}));
    ASSERT_EQ(Next(sheet), kStorage) << LastBox();
    Type(sheet, "deviceName", MirrorNodes::kDeviceName);
    Type(sheet, "size", "16");
    Type(sheet, "imageFile1", "C:\\images\\mirror.img");
    Type(sheet, "imageFile2", "C:\\images\\mirror.img");
    ASSERT_EQ(Next(sheet), kTargets);
    Type(sheet, "targetName1", MirrorNodes::TargetOf(1));
    Type(sheet, "targetName2", MirrorNodes::TargetOf(2));
    ASSERT_EQ(Next(sheet), kAlua);
    ASSERT_EQ(Next(sheet), kSummary);
  }
  std::string LastBox() const {
    if (script_.task_dialogs_shown().empty()) return "<no box>";
    const auto& shown = script_.task_dialogs_shown().back();
    return shown.main_instruction + " " + shown.content;
  }
  int RunWizard(const std::function<void(WizardAddLSFSDevice&)>& walk) { return RunAddDeviceWizard(kWizard, walk, created_); }

  std::string created_;
};

// The choices each node would refuse are refused on the page, with a box that says what is
// missing; with both boxes of the one network checked the page goes on.
TEST_F(OneNetworkMirrorWizard, TheChannelsPageRefusesWhatTheNodesWouldRefuseAndTakesOneNetworkForBoth) {
  const struct {
    const char* what;
    std::vector<int> columns;
    const char* said;
  } refusals[] = {
      {"nothing checked", {}, "at least one synchronization channel"},
      {"synchronization alone", {Record::kFirstGroupItem}, "at least one heartbeat channel"},
      // The synchronization box clicked again: heartbeat alone.
      {"heartbeat alone", {Record::kFirstGroupItem, Record::kSecondGroupItem}, "at least one synchronization channel"},
  };
  std::vector<std::string> missed;
  int page = -1;
  const int result = RunWizard([&](WizardAddLSFSDevice& sheet) {
    ASSERT_NO_FATAL_FAILURE(FillPartnerStorageAndTargets(sheet, kChannels));
    for (const auto& refusal : refusals) {
      ASSERT_NO_FATAL_FAILURE(Check(sheet, refusal.columns));
      script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
      const size_t boxes = script_.task_dialogs_shown().size();
      EXPECT_EQ(Next(sheet), kChannels) << refusal.what;
      const std::string shown = script_.task_dialogs_shown().size() > boxes ? LastBox() : "<no box>";
      if (shown.find(refusal.said) == std::string::npos) missed.push_back(std::string(refusal.what) + ": " + shown);
    }
    // Heartbeat is checked: synchronization joins it on the same row.
    ASSERT_NO_FATAL_FAILURE(Check(sheet, {Record::kFirstGroupItem}));
    CInterfacesListReportControl& report = Channels(sheet);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "mirror_wizard_one_network_channels")));
    Record* partner = RowOf(report, 2);
    ASSERT_NE(partner, nullptr);
    EXPECT_TRUE(partner->Group(Record::kFirstGroupItem).IsChecked(0) && partner->Group(Record::kSecondGroupItem).IsChecked(0))
        << "node 2's row in the same network follows";
    page = Next(sheet);
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(missed.empty()) << ::testing::PrintToString(missed);
  EXPECT_EQ(page, kStorage) << LastBox();
  for (size_t n = 1; n <= 2; ++n) EXPECT_EQ(DeviceListAt(n).find("Du Plane"), std::string::npos) << "node " << n;
  EXPECT_FALSE(std::filesystem::exists(mirror_->ImagePath(1))) << "no image was made";
}

TEST_F(OneNetworkMirrorWizard, MakesOneMirrorInStepThatServesNode1sBlocksThroughNode2) {
  std::string finishTarget;
  const int result = RunWizard([&](WizardAddLSFSDevice& sheet) {
    ASSERT_NO_FATAL_FAILURE(FillPartnerStorageAndTargets(sheet, kSummary));
    ASSERT_EQ(Next(sheet), kCreated) << LastBox() << Logs();
    ASSERT_EQ(Next(sheet), kFinish) << "the add-device wizard's finish page";
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    const ui::PropertyPage* finish = sheet.ui::PropertySheet::GetPage(kFinish);
    ASSERT_NE(finish, nullptr);
    finishTarget = finish->GetDlgItemText(target_wizard_id::kDetails);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "mirror_wizard_one_network_finish")));
    sheet.PressButton(ui::psbtn::kFinish);
  });
  ASSERT_EQ(result, 0) << Logs();
  EXPECT_EQ(created_, MirrorNodes::TargetOf(1));
  EXPECT_EQ(finishTarget, MirrorNodes::TargetOf(1)) << "the finish page names the target node 1 made";
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << LastBox();
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep(std::chrono::seconds(60), &error)) << error << Logs();
  ASSERT_TRUE(mirror_->WaitServing(std::chrono::seconds(30), &error)) << error;

  const std::vector<uint8_t> block(512, 0xA7);
  {
    storage_service::e2e::IscsiSession writer;
    ASSERT_TRUE(writer.Connect(mirror_->nodes().node(1).iscsi_port, MirrorNodes::TargetOf(1),
                               "iqn.2026-12.local.lumivane:one-network-writer", &error, nullptr, Address(1)))
        << error;
    ASSERT_TRUE(writer.Write(11, block));
  }
  storage_service::e2e::IscsiSession reader;
  ASSERT_TRUE(reader.Connect(mirror_->nodes().node(2).iscsi_port, MirrorNodes::TargetOf(2),
                             "iqn.2026-12.local.lumivane:one-network-reader", &error, nullptr, Address(2)))
      << error;
  std::vector<uint8_t> read;
  ASSERT_TRUE(reader.Read(11, 512, &read));
  EXPECT_EQ(read, block) << "node 2 serves what was written through node 1";
}

// A run that fails (the partner killed once the summary shows) leaves the wizard on the summary
// with its buttons working: Back leads to the page before it, Next back to the summary, and the
// run can be tried again.
TEST_F(OneNetworkMirrorWizard, AfterAFailedRunBackAndNextWorkAgain) {
  std::vector<int> pages;
  std::string box;
  const int result = RunWizard([&](WizardAddLSFSDevice& sheet) {
    ASSERT_NO_FATAL_FAILURE(FillPartnerStorageAndTargets(sheet, kSummary));
    mirror_->nodes().Kill(2);
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    pages.push_back(Next(sheet));
    box = LastBox();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return (sheet.wizard_buttons() & ui::pswizb::kBack) != 0; }))
        << "Back is offered again";
    sheet.PressButton(ui::psbtn::kBack);
    ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() != kSummary; });
    pages.push_back(sheet.GetActiveIndex());
    pages.push_back(Next(sheet));
    // A second try meets the same lost partner and says so again.
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    const size_t boxes = script_.task_dialogs_shown().size();
    pages.push_back(Next(sheet));
    EXPECT_GT(script_.task_dialogs_shown().size(), boxes) << "the second run's box";
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(pages, (std::vector<int>{kSummary, kAlua, kSummary, kSummary}));
  EXPECT_NE(box.find("partner server"), std::string::npos) << box;
}

}  // namespace one_network_mirror_wizard_testing
