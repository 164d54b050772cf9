// The partner hosts list on a described wizard page in a real sheet under the offscreen
// platform, its server node 1 and its partners nodes 2 and 3 of StorageNodes on loopback: the
// rows it offers, the buttons each row allows, the parameters and priorities it writes, and
// its Edit and Delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/wizards/controls/partners/control_hosts_list_record.h"
#include "console/wizards/controls/partners/e2e/tests/partner_hosts_support.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using namespace partner_hosts_testing;
using List = WizardControlHostsList;

// Runs three storage nodes, so that both partners are real servers taking a real login, and adds
// short readers for rows, buttons and parameters. The tests change the list through its own
// buttons and dialogs, then compare the rows with the parameters written from them.
class PartnerHostsListWizard : public PartnerHostsFixture {
 protected:
  size_t NodeCount() const override { return 3; }

  // The record belongs to the list's report, so the reference is used at once and not kept across
  // an edit or a delete. There is no null check: callers assert the row count first.
  const ControlHostsListRecord& Row(int row) {
    return *static_cast<const ControlHostsListRecord*>(List().GetRow(row)->record);
  }
  // List:: names the control's type while List() calls the fixture's method; both work here
  // because a name before :: is looked up among types and namespaces only.
  bool Enabled(List::Button button) { return Hosts().GetButton(button)->IsEnabled(); }
  // Selects a row as the user does; the page hands the change to the list.
  void Select(int row) { ASSERT_TRUE(List().SelectRow(row)); }
  std::string Value(const std::string& name) { return Context().GetParameterValue(name); }
};

TEST_F(PartnerHostsListWizard, TheLocalHostAndTheAddedPartnersAreWrittenWithTheirPriorities) {
  PreparePage(HostsPage(true));
  // A marker value: it tells a list that wrote nothing from one that wrote an empty text.
  Context().SetParameterValue("Partner1Host", "untouched");
  ui::testing::ModalScript script;
  sheet->Run([&] {
    ASSERT_EQ(List().GetRowCount(), 1);
    EXPECT_EQ(Row(0).GetTitle(), NodeHost(1).GetValueText());
    EXPECT_EQ(Row(0).GetAuthenticationText(), "Basic");
    EXPECT_TRUE(Enabled(List::kAdd));
    // Edit and Delete depend on the selected row, so each check of them follows a selection.
    Select(0);
    EXPECT_FALSE(Enabled(List::kEdit)) << "the local host";
    EXPECT_FALSE(Enabled(List::kDelete));
    EXPECT_EQ(Value("HostsCount"), "") << "one row writes nothing";
    EXPECT_EQ(Value("Partner1Host"), "untouched");

    // With the local host in row 0, a partner's number equals its row: node 2 in row 1 becomes
    // Partner1 with priority 1, and the local host gets priority 0. HostsCount includes the local
    // host, hence "2".
    AddPartner(script, StorageNodes::AddressOf(2));
    ASSERT_EQ(List().GetRowCount(), 2);
    EXPECT_TRUE(Enabled(List::kAdd)) << "room for the second partner";
    EXPECT_EQ(Value("HostsCount"), "2");
    EXPECT_EQ(Value("Partner1Host"), StorageNodes::AddressOf(2));
    EXPECT_EQ(Value("Partner1Port"), "3261");
    EXPECT_EQ(Value("Partner1Auth"), "1");
    EXPECT_EQ(Value("Partner1User"), "root");
    // Bound to a parameter whose name says nothing of a secret.
    EXPECT_EQ(Value("Partner1Key"), kPassword);
    EXPECT_EQ(Value("Partner1ChapSecret"), "");
    EXPECT_EQ(Value("Partner2Host"), "") << "an earlier value is cleared";
    EXPECT_EQ(Value("LocalPriority"), "0");
    EXPECT_EQ(Value("Partner1Priority"), "1");
    std::string dump;
    // Partner1Key really holds the password, as checked above, so the dump has a secret to hide.
    Context().Dump(dump);
    EXPECT_EQ(dump.find(kPassword), std::string::npos) << "a partner's secret is never shown";

    AddPartner(script, StorageNodes::AddressOf(3));
    ASSERT_EQ(List().GetRowCount(), 3);
    EXPECT_FALSE(Enabled(List::kAdd)) << "the local host and two partners fill the list";
    EXPECT_EQ(Value("HostsCount"), "3");
    EXPECT_EQ(Value("Partner2Host"), StorageNodes::AddressOf(3));
    EXPECT_EQ(Value("Partner2Priority"), "2");

    Select(1);
    EXPECT_TRUE(Enabled(List::kEdit));
    EXPECT_TRUE(Enabled(List::kDelete));
    // Editing without a new name skips the check that the host is listed already.
    RunHostDialog(script, List::kEdit, [](HostsParametersDialog& dialog) {
      EXPECT_EQ(dialog.GetDlgItemText(HostsParametersDialog::kHostCombo), StorageNodes::AddressOf(2));
      // The port is set to the value it already had, so OK goes through the whole edit without
      // changing what the row should show.
      dialog.SetDlgItemText(HostsParametersDialog::kPortEdit, "3261");
      dialog.PressButton(ui::id::kOk);
    });
    EXPECT_EQ(script.task_dialogs_shown().size(), 0u);
    ASSERT_EQ(List().GetRowCount(), 3);
    EXPECT_EQ(Row(1).GetTitle(), StorageNodes::AddressOf(2)) << "the edited row keeps its place";
    EXPECT_EQ(Row(1).GetRowNumber(), "1");
    EXPECT_EQ(List().GetFocusedRow(), 1);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("dialogs", "hosts_list")));

    // Row 2 is node 3. Deleting it must leave node 2 in row 1, lower the count from 3 to 2 and
    // empty Partner2Host, so that no removed partner stays in the parameters.
    Select(2);
    Hosts().GetButton(List::kDelete)->Click();
    ASSERT_EQ(List().GetRowCount(), 2);
    EXPECT_EQ(Row(1).GetTitle(), StorageNodes::AddressOf(2));
    EXPECT_TRUE(Enabled(List::kAdd));
    EXPECT_EQ(Value("HostsCount"), "2") << "asking for the value writes the parameters again";
    EXPECT_EQ(Value("Partner2Host"), "");
  }, script);
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(PartnerHostsListWizard, HostsTheDeviceHasAreListedAndOnlyAnotherServersEditableOneIsEditable) {
  // The hostName of each item is the name of a parameter, not an address. The addresses are set
  // below under these names; EmptyHost gets none and so makes no row. FixedHost lacks the enable
  // attribute, which makes it fixed.
  PreparePage(HostsPage(true, R"(<ExistHostsItems>
      <ExistHostItem hostName="EmptyHost" enable="true"/>
      <ExistHostItem hostName="FixedHost"/>
      <ExistHostItem hostName="OwnHost" enable="true"/>
      <ExistHostItem hostName="OtherHost" enable="true"/></ExistHostsItems>)"));
  Context().SetParameterValue("FixedHost", StorageNodes::AddressOf(2));
  Context().SetParameterValue("OwnHost", StorageNodes::AddressOf(1));
  Context().SetParameterValue("OtherHost", StorageNodes::AddressOf(3));
  sheet->Run([&] {
    // The local host and the three parameters that hold an address make four rows. OtherHost takes
    // row 2 although OwnHost is described before it: the server's own address goes to the end.
    ASSERT_EQ(List().GetRowCount(), 4) << "the empty parameter adds no row";
    EXPECT_EQ(Row(1).GetTitle(), StorageNodes::AddressOf(2));
    EXPECT_EQ(Row(1).GetPort(), "3261");
    EXPECT_EQ(Row(1).GetAuthenticationText(), "-");
    EXPECT_EQ(Row(1).text_color, ControlHostsListRecord::kFixedRowText) << "not editable: grey";
    EXPECT_EQ(Row(3).GetTitle(), StorageNodes::AddressOf(1));
    EXPECT_FALSE(Row(3).text_color.has_value()) << "enabled, but the server's own address";
    // Only row 2 may be changed: row 0 is the local host, row 1 is not enabled, and row 3 is the
    // server's own address.
    const struct {
      int row;
      bool editable;
    } rows[] = {{0, false}, {1, false}, {2, true}, {3, false}};
    for (const auto& row : rows) {
      Select(row.row);
      EXPECT_EQ(Enabled(List::kEdit), row.editable) << "row " << row.row;
      EXPECT_EQ(Enabled(List::kDelete), row.editable) << "row " << row.row;
    }
    EXPECT_FALSE(Enabled(List::kAdd));
    EXPECT_EQ(Value("HostsCount"), "") << "no host was added";
    // The partners are numbered from rows 1 and 2. Row 3 repeats the server's address, so it
    // becomes no partner but sets the local priority to its own number, 3, where the plain list
    // above gave 0.
    EXPECT_EQ(Value("Partner1Host"), StorageNodes::AddressOf(2));
    EXPECT_EQ(Value("Partner2Host"), StorageNodes::AddressOf(3));
    EXPECT_EQ(Value("LocalPriority"), "3") << "the row of the server's own address comes last";
  });
}

TEST_F(PartnerHostsListWizard, WithoutTheLocalHostASingleAddedHostWritesNothingAndAddStopsWhenEveryHostItemIsTaken) {
  // Without the local host the list starts empty, so the first partner is row 0.
  PreparePage(HostsPage(false));
  Context().SetParameterValue("Partner1Host", "untouched");
  ui::testing::ModalScript script;
  sheet->Run([&] {
    EXPECT_EQ(List().GetRowCount(), 0);
    AddPartner(script, StorageNodes::AddressOf(2));
    ASSERT_EQ(List().GetRowCount(), 1);
    EXPECT_EQ(Value("HostsCount"), "");
    EXPECT_EQ(Value("Partner1Host"), "untouched");
    // The second row is what starts the writing. It fills Partner2 here, whereas with the local
    // host listed the second row filled Partner1.
    AddPartner(script, StorageNodes::AddressOf(3));
    ASSERT_EQ(List().GetRowCount(), 2);
    EXPECT_EQ(Value("HostsCount"), "2");
    EXPECT_EQ(Value("Partner2Host"), StorageNodes::AddressOf(3));
    EXPECT_FALSE(Enabled(List::kAdd)) << "both partners' parameters are taken: a third is written nowhere";
  }, script);
}

}  // namespace
