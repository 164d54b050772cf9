// The summary box and the deduplication bases list on described pages under the offscreen
// platform: the groups and lines of the summary when the page is reached, and the rows of the
// server's log-structured devices that share a deduplication path.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_dedupl_bases_list.h"
#include "console/wizards/controls/wizard_control_summary.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// Builds devices and pages in memory and compares what the controls show with flat strings. The
// summary is reached by pressing Next from a page of input boxes, whose captions and values it
// gathers by group name. The bases are checked twice: first as a plain function over a list of
// devices, then through a connection in the console's shared storage, which the list finds by the
// address and port in the wizard's parameters. That connection has to be added before the sheet
// runs and removed after it.
SharedPtr<Device> DeviceOfType(const std::string& typeName, const std::string& name,
                             const std::map<std::string, std::string>& parameters) {
  SharedPtr<Device> device(new Device());
  device->SetDeviceType(SharedPtr<DeviceInfo>(new DeviceInfo(typeName, 0, typeName, typeName, {}, typeName, false)));
  device->SetParameter("DeviceName", name);
  for (const auto& [key, value] : parameters) device->SetParameter(key, value);
  return device;
}

using SummaryAndBasesTest = DescribedPageTest;

// The tree's top nodes with their lines, "caption[+]: line|line" (+ when expanded).
std::vector<std::string> TreeText(const ui::TreeView& tree) {
  std::vector<std::string> nodes;
  for (uintptr_t group : tree.GetChildren(ui::TreeView::kRoot)) {
    std::string text = tree.GetItemText(group) + (tree.IsExpanded(group) ? "[+]" : "") + ":";
    // A line gets a blank before it and a bar after it, so a group without lines ends at its
    // colon, as in "Target:". Only two levels are read; nodes below a line would not show up in
    // the text.
    for (uintptr_t line : tree.GetChildren(group)) text += " " + tree.GetItemText(line) + "|";
    nodes.push_back(text);
  }
  return nodes;
}

TEST_F(SummaryAndBasesTest, TheSummaryListsEachGroupsParametersInTheWizardsOrder) {
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us")) << "the sheet's buttons";
  // Both pages are given the address of this table, so it is declared ahead of them and lives
  // until the sheet has run.
  const TestTexts texts{{"IDS_SUMMARY_TITLE", "Summary"}, {"IDS_SUMMARY_HEADER", "What the wizard will make"},
                        {"IDS_WIZARD_FINISH_CLOSE_BUTTON_CAPTION", "Finish"}, {"IDS_TARGET", "Target"}, {"IDS_TARGET_AGAIN", "Target settings"},
                        {"IDS_NAME", "Name"}, {"IDS_COUNT", "LUN count"}, {"IDS_SECRET", "CHAP secret"},
                        {"IDS_ALIAS", "Alias"}};
  // The boxes cover the cases of the summary: three belong to the group "target", one of them a
  // password box, and "alias" names the group "other", which the summary does not have, so its
  // value must not turn up.
  sheet->AddPage(ReadPageDescription(R"(<page name="settings"><controls>
      <inputBox id="name" paramName="Name" summaryGroupID="target" paramCaption="IDS_NAME"><caption>IDS_NAME</caption>
        <value>disk1</value></inputBox>
      <inputBox id="alias" paramName="Alias" summaryGroupID="other" paramCaption="IDS_ALIAS"><caption>IDS_ALIAS</caption>
        <value>shown nowhere</value></inputBox>
      <inputBox id="secret" paramName="Secret" summaryGroupID="target" paramCaption="IDS_SECRET" passwordChars="true">
        <caption>IDS_SECRET</caption><value>very-secret</value></inputBox>
      <inputBox id="count" paramName="Count" summaryGroupID="target" paramCaption="IDS_COUNT"><caption>IDS_COUNT</caption>
        <value>2</value></inputBox>
    </controls></page>)"), &texts);
  // The name "target" stands here twice, with an empty group between, to show which of two groups
  // with one name gets the lines and that a group without any still has its node.
  sheet->AddPage(ReadPageDescription(R"(<page name="summary" titleID="IDS_SUMMARY_TITLE" headerID="IDS_SUMMARY_HEADER"><controls>
      <summaryBox id="summary"><position height="150"/><groups>
        <group name="target" caption="IDS_TARGET"/>
        <group name="empty" caption=""/>
        <group name="target" caption="IDS_TARGET_AGAIN"/>
      </groups></summaryBox></controls></page>)"), &texts);
  sheet->Run([&] {
    sheet->wizard.PressButton(ui::psbtn::kNext);
    // The checks below read the summary as the page in view, so the test ends here if Next did not
    // lead to it.
    ASSERT_EQ(sheet->wizard.GetActiveIndex(), 1);
    auto& summary = sheet->ControlOf<WizardControlSummaryCtrl>(1, "summary");
    // The page is refreshed once it shows.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !summary.GetTree()->GetChildren(ui::TreeView::kRoot).empty(); }));
    // The lines keep the order of the boxes on the first page: name, secret, count. The mask has
    // eight stars though the secret has eleven characters, so it does not give away the length.
    // Only the group that has lines is expanded.
    EXPECT_EQ(TreeText(*summary.GetTree()),
              (std::vector<std::string>{"Target:", ":",
                                        "Target settings[+]: Name: disk1| CHAP secret: ********| LUN count: 2|"}))
        << "the later group of a name takes its lines; a secret is not shown";
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("wizards", "summary_box")));
  });
}

TEST(DeduplicationBases, DevicesSharingAPathMakeOneRowAndTheCaseCounts) {
  // The four devices that must drop out (deduplication "no", type "LSFS", the answer "Yes",
  // another type) have the same path as D1 and D2, so one let in by mistake would add its name to
  // that row.
  const std::vector<SharedPtr<Device>> devices = {
      DeviceOfType("lsfs", "D1", {{"DeduplicationEnabled", "yes"}, {"DataPath", "E:\\Dedup"}}),
      DeviceOfType("lsfs", "X", {{"DeduplicationEnabled", "no"}, {"DataPath", "E:\\Dedup"}}),
      DeviceOfType("LSFS", "Capital", {{"DeduplicationEnabled", "yes"}, {"DataPath", "E:\\Dedup"}}),
      DeviceOfType("lsfs", "YesCapital", {{"DeduplicationEnabled", "Yes"}, {"DataPath", "E:\\Dedup"}}),
      DeviceOfType("Vorlanset", "Image", {{"DeduplicationEnabled", "yes"}, {"DataPath", "E:\\Dedup"}}),
      DeviceOfType("lsfs", "D2", {{"DeduplicationEnabled", "yes"}, {"DataPath", "E:\\Dedup"}}),
      DeviceOfType("lsfs", "A1", {{"DeduplicationEnabled", "yes"}, {"DataPath", "D:\\Base"}}),
  };
  // The map sorts by path, so D:\Base comes first though its device is last in the list. Names
  // within a row keep the order of the devices, and each is followed by "; ", the last one too.
  EXPECT_EQ(DeduplicationBases(devices),
            (std::map<std::string, std::string>{{"D:\\Base", "A1; "}, {"E:\\Dedup", "D1; D2; "}}));
}

TEST_F(SummaryAndBasesTest, TheBasesListShowsTheServersPathsAndTakesTheFirstWithoutAChoice) {
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us")) << "the columns' titles are the console's";
  // The address and port must equal the two Context() parameters set below: they are what leads
  // the list to this connection.
  const HostID server("", "127.0.0.9", "3261");
  SharedPtr<Connection> connection(new Connection(server, {}, "", {}, true));
  ASSERT_TRUE(GetConnectionsStorage().Add(connection));
  connection->AddDevice(DeviceOfType("lsfs", "D1", {{"DeduplicationEnabled", "yes"}, {"DataPath", "E:\\Dedup"}}));
  connection->AddDevice(DeviceOfType("lsfs", "D2", {{"DeduplicationEnabled", "yes"}, {"DataPath", "E:\\Dedup"}}));
  connection->AddDevice(DeviceOfType("lsfs", "A1", {{"DeduplicationEnabled", "yes"}, {"DataPath", "D:\\Base"}}));
  sheet->AddPage(R"(<page name="bases"><controls>
      <deduplBasesList id="bases" paramName="Base"/></controls></page>)");
  Context().SetParameterValue("CurrentHostIP", "127.0.0.9");
  Context().SetParameterValue("CurrentHostPort", "3261");
  sheet->Run([&] {
    auto& bases = sheet->ControlOf<WizardControlDeduplBasesList>(0, "bases");
    ui::ListView* list = bases.GetListWindow();
    // A failed ASSERT returns from the lambda only, so the rows below are not read by index when
    // they are missing, and the connection is still removed after Run.
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetColumnText(0), "File");
    EXPECT_EQ(list->GetColumnText(1), "Devices");
    EXPECT_EQ(list->GetItemText(0, 0) + "|" + list->GetItemText(0, 1), "D:\\Base|A1; ");
    EXPECT_EQ(list->GetItemText(1, 0) + "|" + list->GetItemText(1, 1), "E:\\Dedup|D1; D2; ");
    // Nothing has been selected or stored by the test yet: the first row is the value as soon as
    // the page shows.
    EXPECT_EQ(bases.GetValueObject()->GetText(), "D:\\Base") << "the first row is chosen";
    // Moving the mark stands for the user's click; StoreWindowValue then carries the marked row's
    // path into the value.
    list->SetSelectionMark(1);
    bases.StoreWindowValue();
    EXPECT_EQ(bases.GetValueObject()->GetText(), "E:\\Dedup");
    // A mark of -1 means no row. The value goes back to the first path and does not keep E:\Dedup
    // from the step before.
    list->SetSelectionMark(-1);
    bases.StoreWindowValue();
    EXPECT_EQ(bases.GetValueObject()->GetText(), "D:\\Base") << "no choice takes the first row";
  });
  // The storage is reached through a global function and outlives this test, so the connection
  // would otherwise still be there for tests that run later in the same process.
  GetConnectionsStorage().RemoveConnection(server);
}

}  // namespace
