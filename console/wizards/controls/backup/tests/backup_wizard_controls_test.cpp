// The backup wizard controls on described pages under the offscreen platform, over the model
// the console reads from two local backup servers through the real transport library: the
// archives of the machine a "MachineGUID" names, or with "show all" the first pool's archives
// that fit the machine's hypervisor; the machines of the servers and hosts a filter names, the
// rows of another server greyed once one is ticked, two machine keys choosing their two rows,
// and the header's check box ticking and clearing all.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/console/views/archives_list_ctrl.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/snapin_item.h"
#include "console/pages/controls/header_ctrl_ex.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/controls/backup/backup_controls.h"
#include "console/wizards/controls/backup/wizard_control_archives_list.h"
#include "console/wizards/controls/backup/wizard_control_machines_list.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_factory.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"

namespace {

// Server A: a Hyper-V host with web and db, two ESX hosts (vm-a1 on the first, vm-a2 on the
// second); its pool holds the archives of web (two), db and vm-a1, each under its machine's key.
constexpr char kServerA[] =
    "login\tadmin\tSecret1\n"
    "agent\t11\tonline\n"
    "hyperv\t11\tHV1\thv1.local\n"
    "esx\t11\tESX1\t10.0.0.7\n"
    "esx\t11\tESX2\t10.0.0.9\n"
    "machine\thv1.local\tweb\n"
    "machine\thv1.local\tdb\n"
    "machine\t10.0.0.7\tvm-a1\n"
    "machine\t10.0.0.9\tvm-a2\n"
    "pool\t21\tonline\t3\tPool A\tC:\\pools\\a\n"
    "archive\t21\tweb@hv1.local\tweb@hv1.local\tC:\\pools\\a\\web-monday.vhd\n"
    "archive\t21\tweb@hv1.local\tweb@hv1.local\tC:\\pools\\a\\web-friday.vhd\n"
    "archive\t21\tdb@hv1.local\tdb@hv1.local\tC:\\pools\\a\\db.vhd\n"
    "archive\t21\tvm-a1@10.0.0.7\tvm-a1@10.0.0.7\tC:\\pools\\a\\vm-a1.vmdk\n";
// Server B: one ESX host with vm-b1.
constexpr char kServerB[] =
    "login\tadmin\tSecret1\n"
    "agent\t11\tonline\n"
    "esx\t11\tESXB\t10.0.0.8\n"
    "machine\t10.0.0.8\tvm-b1\n"
    "pool\t31\tonline\t3\tPool B\tC:\\pools\\b\n";

// Gives each test two running backup servers, A from the base fixture and B as a second child
// process, both loaded into the console's server storage. Tests add their pages to sheet_ and may
// replace the whole sheet to start again over the same two servers.
class BackupWizardControls : public backup_transport_testing::BackupTransportTest {
 protected:
  // The test application comes before the base suite's set-up, because the tests create real
  // windows under it.
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    BackupTransportTest::SetUpTestSuite();
  }
  void SetUp() override {
    BackupTransportTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    InstallWizardExpressionItems();
    // Must run before a page is described, so that the factory can create the archivesList and
    // machinesList elements the descriptions name.
    InstallBackupControls();
    sheet_ = std::make_unique<ControlsSheet>();
    // The order is inventory, start, load: the model is read over the connection, so server A has
    // to be running with its content in place before Loaded() is called.
    WriteInventory(kServerA);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    a_ = Loaded(port_);
    std::ofstream(second_data_.path() + "/inventory", std::ios::trunc) << kServerB;
    std::string error;
    // Port 0 lets the system choose a free port, so server B cannot collide with server A; the
    // number chosen is read from the ready line below.
    ASSERT_TRUE(second_.Start(backup_transport_testing::kServerProgram,
                              {"--data", second_data_.path(), "--listen", "127.0.0.1", "--port", "0"}, &error))
        << error;
    const std::optional<std::string> ready = second_.WaitForLine("ready port=", 10000);
    ASSERT_TRUE(ready.has_value()) << second_.output();
    // What follows the prefix is the port: "ready port=5012" gives 5012.
    b_ = Loaded(std::stoi(ready->substr(std::strlen("ready port="))));
  }
  void TearDown() override {
    // The sheet goes first, while the servers its controls refer to are still there.
    sheet_.reset();
    // TearDown also runs after a SetUp that failed part way, so server B may never have started.
    if (second_.IsRunning()) second_.Stop(SIGTERM);
    BackupTransportTest::TearDown();
  }
  // A backup server of the console at `port`, logged in and read whole.
  SharedPtr<BackupServer> Loaded(int port) {
    // Both servers listen on the same loopback address, so only the port tells their identities
    // apart.
    const SharedPtr<BackupServer> server(new BackupServer(HostID("", "127.0.0.1", std::to_string(port))));
    ReadWhole(server);
    // Connected, as the console's login leaves it.
    server->SetState(BackupServer::kStateConnected);
    // EXPECT and not ASSERT, since a function that returns a value cannot use the latter; the
    // server is returned even if the storage refuses it.
    EXPECT_TRUE(GetBackupServersStorage().AddServer(server));
    return server;
  }
  // Looked up through sheet_ at each call, so it follows a replaced sheet. A reference kept across
  // the replacement would dangle.
  WizardExecutionContext& Context() { return *sheet_->wizard.GetExecutionContext(); }
  // This text serves as the "HostID" parameter, as a filter's backupServer, and as the part after
  // the # in a machine's value.
  std::string Identity(const SharedPtr<BackupServer>& server) const { return server->GetHostID().GetValueText(); }

  std::unique_ptr<ControlsSheet> sheet_;
  SharedPtr<BackupServer> a_;
  SharedPtr<BackupServer> b_;
  test_support::TemporaryFolder second_data_;
  // Declared after its data folder and therefore destroyed before it, so the folder outlives the
  // process that uses it.
  test_support::ChildProcess second_;
};

// ---------------------------------------------------------------------------- archives list

class BackupWizardControlsArchives : public BackupWizardControls {
 protected:
  // Describes two lists over the same machine. The first has fromColumn 100 and takes the machine
  // key as its value; the second has 3 and keeps the empty value. Each exports one field under its
  // own name, which lets a test see that the exports do not depend on fromColumn.
  void AddArchivesPage() {
    sheet_->AddPage(R"(<page name="archives"><controls>
        <archivesList id="archives" paramName="ArchiveMachine"><value fromColumn="100"><exportValues>
          <column columnNumber="0" columnName="SNAPIN_FIELD_ARCHIVE_MACHINE_NAME" exportedFieldName="ArchiveMachineName"/>
        </exportValues></value></archivesList>
        <archivesList id="other" paramName="OtherColumn"><value fromColumn="3"><exportValues>
          <column columnNumber="0" columnName="SNAPIN_FIELD_ARCHIVE_MACHINE_GUID" exportedFieldName="OtherMachine"/>
        </exportValues></value></archivesList></controls></page>)");
  }
  WizardControlArchivesList& Archives() { return sheet_->ControlOf<WizardControlArchivesList>(0, "archives"); }
  // The check box is a window of its own on the page, found by the id the control received for it
  // at placement. Before the page is laid out that id is 0, so call this only inside Run().
  ui::CheckBox& ShowAll() { return *static_cast<ui::CheckBox*>(sheet_->Page(0).GetDlgItem(Archives().GetCheckBoxId())); }
  // Two archives of one machine give two equal strings, so the tests can count them but not tell
  // them apart by this text.
  std::vector<std::string> Rows() { return ListRows(*Archives().GetArchivesList(), 1); }
  // The same in name order: a pool lists its machines in an order of its own.
  std::vector<std::string> SortedRows() {
    std::vector<std::string> rows = Rows();
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // A click on the box as a user makes it: the page hands it to the control.
  void ClickShowAll() {
    ui::testing::Click(ShowAll(), ui::Point{6, 6});
    // Waits until the control has noted the tick, because the rows read next depend on it. The
    // condition fits only a click that ticks the box; it could not confirm one that clears it.
    ui::testing::PumpUntil([&] { return Archives().IsShowAll(); });
  }
};

TEST_F(BackupWizardControlsArchives, TheMachineOfTheGuidBeforeItsHashShowsItsArchives) {
  AddArchivesPage();
  Context().SetParameterValue("HostID", Identity(a_));
  // The part after the # deliberately differs from the machine's name "web", so the test passes
  // only if the key is cut before it.
  Context().SetParameterValue("MachineGUID", "web@hv1.local#Server01");
  sheet_->Run([&] {
    WizardControlArchivesList& archives = Archives();
    EXPECT_EQ(archives.GetMachineGUID(), "web@hv1.local");
    EXPECT_EQ(archives.GetBackupServer().Get(), a_.Get());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"web@hv1.local", "web@hv1.local"})) << "the machine's two archives";
    // Nothing was chosen earlier on this new sheet, so LoadFromContext() falls back to the first
    // row, and storing that row produces the value and exports checked next.
    EXPECT_EQ(archives.GetArchivesList()->GetNextSelectedItem(-1), 0) << "the first row chosen";
    EXPECT_EQ(archives.GetValueObject()->GetText(), "web@hv1.local") << "fromColumn 100: the machine's key";
    EXPECT_EQ(Context().GetParameterValue("ArchiveMachineName"), "web") << "the exports by field name";
    // Takes the same path as the first list until the value is formed: column 3 is not
    // kMachineKeyColumn, so the text is empty, while the export loop still runs.
    auto& other = sheet_->ControlOf<WizardControlArchivesList>(0, "other");
    EXPECT_EQ(other.GetValueObject()->GetText(), "") << "any column but 100: the empty value";
    EXPECT_EQ(Context().GetParameterValue("OtherMachine"), "web@hv1.local") << "and the exports all the same";
    EXPECT_FALSE(ShowAll().GetCheck());
    EXPECT_EQ(ShowAll().GetText(), "Show archives of other virtual machines");
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet_->wizard, ui::testing::ScreenshotPath("wizards", "archives_list")));
  });
}

TEST_F(BackupWizardControlsArchives, ShowAllListsThePoolsArchivesThatFitTheMachine) {
  // The lists with show all follow from the format mask. db runs on a Hyper-V host, so the three
  // VHD archives pass; vm-a1 runs on an ESX host, so the single VMDK passes; when no machine is
  // found all four pass. The ESX case also gives the bare name "vm-a1" without its host and still
  // finds the machine.
  struct Case {
    const char* what;
    std::string machine;
    std::vector<std::string> mine;   // without show all
    std::vector<std::string> shown;  // with it
  } cases[] = {
      {"a Hyper-V machine: the VHD archives", "db@hv1.local#db", {"db@hv1.local"},
       {"db@hv1.local", "web@hv1.local", "web@hv1.local"}},
      {"an ESX machine: the VMDK ones", "vm-a1#vm-a1", {"vm-a1@10.0.0.7"}, {"vm-a1@10.0.0.7"}},
      {"no machine: every archive", "ghost#ghost", {}, {"db@hv1.local", "vm-a1@10.0.0.7", "web@hv1.local", "web@hv1.local"}},
      {"a value without #: no machine", "db@hv1.local", {},
       {"db@hv1.local", "vm-a1@10.0.0.7", "web@hv1.local", "web@hv1.local"}},
  };
  for (const Case& c : cases) {
    // A new sheet per case starts with fresh parameters and unplaced controls. The parameters have
    // to be set before Run(), since entering the page is what reads them.
    sheet_ = std::make_unique<ControlsSheet>();
    AddArchivesPage();
    Context().SetParameterValue("HostID", Identity(a_));
    Context().SetParameterValue("MachineGUID", c.machine);
    sheet_->Run([&] {
      // Without show all the list needs a machine. The key "ghost" and the empty key of a value
      // without # find none, so these two cases start with no rows and fill only after the tick.
      EXPECT_EQ(Rows(), c.mine) << c.what;
      ClickShowAll();
      EXPECT_TRUE(Archives().IsShowAll()) << c.what;
      EXPECT_EQ(SortedRows(), c.shown) << c.what;
    });
  }
}

TEST_F(BackupWizardControlsArchives, ARefillKeepsTheChosenArchiveAndAnUnknownServerLeavesTheListAlone) {
  AddArchivesPage();
  Context().SetParameterValue("HostID", Identity(a_));
  Context().SetParameterValue("MachineGUID", "web@hv1.local#web");
  sheet_->Run([&] {
    ArchivesListCtrl& list = *Archives().GetArchivesList();
    // Picks a row other than the one selected on entry, so the check after the refill concerns a
    // user's choice and not the default.
    list.ClickRow(1);
    const SharedPtr<SnapinItem> chosen = list.GetSelectedArchive();
    ASSERT_NE(chosen.Get(), nullptr);
    ClickShowAll();
    // The two archives of web and the one of db are VHD files; the VMDK of vm-a1 is filtered out
    // because web is a Hyper-V machine.
    ASSERT_EQ(Rows().size(), 3u);
    // Compared with IsEqual() and not by address, since the refill may list another item object
    // for the same archive.
    EXPECT_TRUE(list.GetSelectedArchive()->IsEqual(chosen)) << "still listed: still chosen";
  });
  // A server address the console does not know: no rows, nothing chosen, no exports.
  sheet_ = std::make_unique<ControlsSheet>();
  AddArchivesPage();
  Context().SetParameterValue("HostID", "10.9.9.9");
  Context().SetParameterValue("MachineGUID", "web@hv1.local#web");
  sheet_->Run([&] {
    // OnPageUpdate() returns as soon as the look-up gives null, before anything is filled or
    // stored, so the rows and the export are still as the new sheet left them.
    EXPECT_EQ(Archives().GetBackupServer().Get(), nullptr);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Context().GetParameterValue("ArchiveMachineName"), "");
  });
}

// The list follows its own selection and the page's handlers of the description still run: the
// one of the list's value change sets a parameter.
TEST_F(BackupWizardControlsArchives, ChoosingAnArchiveRunsTheDescriptionsChangeHandler) {
  // The event belongs to the list itself. Its action writes a text in which [$ArchiveMachine$] is
  // replaced by the parameter the list is bound to, so the result shows both that the handler ran
  // and which value it saw.
  sheet_->AddPage(R"(<page name="archives"><controls>
      <archivesList id="archives" paramName="ArchiveMachine"><value fromColumn="100"/>
        <events><event eventType="OnValueChanged">
          <do operation="DoSetContextParamValue" targetName="Picked" value="picked [$ArchiveMachine$]"/>
        </event></events></archivesList></controls></page>)");
  Context().SetParameterValue("HostID", Identity(a_));
  Context().SetParameterValue("MachineGUID", "db@hv1.local#db");
  sheet_->Run([&] {
    // Needed because db alone has a single archive: without the other machine's rows there would
    // be no different key to change to, and an unchanged value is not set again.
    ClickShowAll();
    ArchivesListCtrl& list = *Archives().GetArchivesList();
    ASSERT_EQ(Rows().size(), 3u);
    // The pool's order is not relied on, so this looks for the first row that is not db's. With
    // one db row and two web rows it is row 1 when db comes first, else row 0.
    int other = 0;
    while (other < 3 && Rows()[other] == "db@hv1.local") ++other;
    // Stops the test before a click on a row that does not exist.
    ASSERT_LT(other, 3);
    list.ClickRow(other);
    EXPECT_EQ(Archives().GetValueObject()->GetText(), "web@hv1.local") << "the list followed the click";
    // The handler's text holds the new key, so the bound parameter was already updated when the
    // handler ran.
    EXPECT_EQ(Context().GetParameterValue("Picked"), "picked web@hv1.local") << "the handler ran";
  });
}

// ---------------------------------------------------------------------------- machines list

class BackupWizardControlsMachines : public BackupWizardControls {
 protected:
  void AddMachinesPage(const std::string& filter, bool checkBoxes, const std::string& extra = "") {
    sheet_->AddPage(std::string(R"(<page name="machines"><controls>
        <machinesList id="machines" paramName="MachineName" keepBackupServerInParam="currentBackupServer">)") +
                    filter + (checkBoxes ? R"(<multiselect type="Check" delimiter="|"/>)" : "") +
                    R"(<value fromColumn="101"/>)" + extra + "</machinesList></controls></page>");
  }
  WizardControlMachinesList& Machines() { return sheet_->ControlOf<WizardControlMachinesList>(0, "machines"); }
  ui::ListView& List() { return *Machines().GetListWindow(); }
  // The machines' names, row by row.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // In check box mode column 0 holds the boxes, which moves the names one column to the right.
    const int name = Machines().IsCheckBoxMode() ? 1 : 0;
    for (int row = 0; row < List().GetItemCount(); ++row) names.push_back(List().GetItemText(row, name));
    return names;
  }
  // A row counts as greyed when it has colours of its own; the colours themselves are not
  // compared.
  std::vector<bool> Greyed() {
    std::vector<bool> greyed;
    for (int row = 0; row < List().GetItemCount(); ++row) greyed.push_back(List().HasRowColors(row));
    return greyed;
  }
};

TEST_F(BackupWizardControlsMachines, FiltersListTheirServersAndHostsAndTypeNamesAreExact) {
  const std::string a = Identity(a_);
  // Server B is added after A, so vm-b1 stands above A's machines, and ESX2 is declared after
  // ESX1, so vm-a2 stands above vm-a1. web and db share one host and keep their order. The
  // combined filters differ: BackupESXAndHyper shows the ESX rows on top, AllBackupServers the
  // Hyper-V ones.
  struct Case {
    std::string filter;
    std::vector<std::string> names;
  } cases[] = {
      // Each host's machines stand above those of the hosts added before it.
      {R"(<filter type="AllESX"/>)", {"vm-b1", "vm-a2", "vm-a1"}},
      {R"(<filter type="AllHyperV"/>)", {"web", "db"}},
      {R"(<filter type="BackupESX"><backupServer>)" + a + "</backupServer></filter>", {"vm-a2", "vm-a1"}},
      {R"(<filter type="BackupHyperV"><backupServer>)" + a + "</backupServer></filter>", {"web", "db"}},
      {R"(<filter type="OnlyHyperV"><backupServer>)" + a + "</backupServer><hyperVServer>HV1</hyperVServer></filter>",
       {"web", "db"}},
      {R"(<filter type="BackupESXAndHyper"><backupServer>)" + a + "</backupServer></filter>",
       {"vm-a2", "vm-a1", "web", "db"}},
      // Server after server, each one's ESX and then its Hyper-V hosts.
      {R"(<filter type="AllBackupServers"/>)", {"vm-b1", "web", "db", "vm-a2", "vm-a1"}},
      {R"(<filter type="allesx"/>)", {}},
      {R"(<filter type="BackupESX"><backupServer>10.9.9.9</backupServer></filter>)", {}},
      {"", {}},
  };
  // A type name in the wrong case, a server address the console does not know and a missing filter
  // each give an empty list.
  for (const Case& c : cases) {
    sheet_ = std::make_unique<ControlsSheet>();
    AddMachinesPage(c.filter, false);
    // The parameter names server A in each case, yet the filters over all servers still list
    // vm-b1, so it does not narrow them.
    Context().SetParameterValue("HostID", a);
    sheet_->Run([&] { EXPECT_EQ(Names(), c.names) << c.filter; });
  }
  // A server that is not connected is left out of the filters over all servers.
  b_->SetState(BackupServer::kStateNotConnected);
  sheet_ = std::make_unique<ControlsSheet>();
  AddMachinesPage(R"(<filter type="AllESX"/>)", false);
  Context().SetParameterValue("HostID", a);
  sheet_->Run([&] { EXPECT_EQ(Names(), (std::vector<std::string>{"vm-a2", "vm-a1"})); });
  EXPECT_EQ(WizardControlMachinesList::GetMachinesFilterTypeName(1), "AllESX");
  // A number without a filter type gives an empty name.
  EXPECT_EQ(WizardControlMachinesList::GetMachinesFilterTypeName(9), "");
  EXPECT_EQ(std::string(WizardControlMachinesList::GetValueSeparator()), "#");
}

TEST_F(BackupWizardControlsMachines, TickingAMachineOfOneServerGreysTheOthersUntilTheLastIsCleared) {
  AddMachinesPage(R"(<filter type="AllESX"/>)", true);
  Context().SetParameterValue("HostID", Identity(a_));
  sheet_->Run([&] {
    ASSERT_EQ(Names(), (std::vector<std::string>{"vm-b1", "vm-a2", "vm-a1"}));
    EXPECT_LT(List().GetColumnWidth(0), List().GetColumnWidth(1)) << "the narrow check box column";
    EXPECT_EQ(List().GetColumnText(1), "Name");
    EXPECT_EQ(List().GetColumnWidth(8) + List().GetColumnWidth(9), 0) << "the two key columns are hidden";
    ASSERT_NE(Machines().GetHeader(), nullptr);
    EXPECT_TRUE(Machines().GetHeader()->IsCheckBoxShown()) << "the header's check box";
    // Row 2 is vm-a1 of server A. This first tick makes A the current server, so vm-b1 in row 0
    // turns grey while vm-a2, of the same server, stays as it was.
    List().ClickCheckBox(2);
    EXPECT_EQ(Machines().GetCurrentBackupServer().Get(), a_.Get());
    EXPECT_EQ(Greyed(), (std::vector<bool>{true, false, false})) << "server B's row is grey";
    EXPECT_EQ(Machines().GetValueObject()->GetText(), "vm-a1@10.0.0.7#" + Identity(a_));
    EXPECT_EQ(Context().GetParameterValue("currentBackupServer"), Identity(a_));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet_->wizard, ui::testing::ScreenshotPath("wizards", "machines_list")));
    // The second click clears the only tick, which must undo the current server, the grey row and
    // the value together.
    List().ClickCheckBox(2);
    EXPECT_EQ(Machines().GetCurrentBackupServer().Get(), nullptr) << "forgotten with the last tick";
    EXPECT_EQ(Greyed(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Machines().GetValueObject()->GetText(), "");
  });
}

TEST_F(BackupWizardControlsMachines, TwoKeysGivenWhileNoRowIsChosenTickExactlyTheirTwoRows) {
  const std::string a = Identity(a_);
  AddMachinesPage(R"(<filter type="AllBackupServers"/>)", true);
  Context().SetParameterValue("HostID", a);
  // Set before the page is entered, so the ticks come from the parameter and not from clicks. The
  // keys stand in the order vm-a2, web, which is not the order of the rows.
  Context().SetParameterValue("MachineName", "vm-a2@10.0.0.9#" + a + "|web@hv1.local#" + a);
  sheet_->Run([&] {
    std::vector<int> ticked;
    for (int row = 0; row < List().GetItemCount(); ++row) {
      if (List().GetCheck(row)) ticked.push_back(row);
    }
    // The rows are vm-b1, web, db, vm-a2, vm-a1, so the two keys match rows 1 and 3. db and vm-a1
    // stay clear although they belong to the same server.
    EXPECT_EQ(ticked, (std::vector<int>{1, 3})) << "exactly the two rows of the keys";
    const std::vector<std::string> names = Names();
    // Guards the two fixed indexes used next.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[1] + "|" + names[3], "web|vm-a2");
    // The value is in row order and not in the order given: web in row 1 now comes before vm-a2 in
    // row 3.
    EXPECT_EQ(Machines().GetValueObject()->GetText(), "web@hv1.local#" + a + "|vm-a2@10.0.0.9#" + a);
    // Ticks taken from the parameter grey the other server's row just as a click does.
    EXPECT_EQ(Greyed(), (std::vector<bool>{true, false, false, false, false})) << "server B's machine";
  });
}

TEST_F(BackupWizardControlsMachines, ThePressOnTheHeadersBoxTicksEveryRowAndTheNextClearsThem) {
  // Limited to server A, so all four rows belong to one server and none is held back by a tick on
  // another.
  AddMachinesPage(R"(<filter type="BackupESXAndHyper"><backupServer>)" + Identity(a_) + "</backupServer></filter>",
                  true);
  Context().SetParameterValue("HostID", Identity(a_));
  sheet_->Run([&] {
    ASSERT_EQ(List().GetItemCount(), 4);
    // Read inside Run(), when the header has been placed. For a box with left 4 and width 12 the
    // centre's x is 4 + 6 = 10.
    const ui::Rect box = Machines().GetHeader()->BoxRect();
    const ui::Point centre{box.left + box.Width() / 2, box.top + box.Height() / 2};
    List().ClickHeaderAt(centre);
    for (int row = 0; row < List().GetItemCount(); ++row) EXPECT_TRUE(List().GetCheck(row)) << row;
    EXPECT_TRUE(Machines().GetHeader()->IsChecked());
    const std::string all = Machines().GetValueObject()->GetText();
    // Keys are joined with a delimiter between them, so four keys contain three.
    EXPECT_EQ(std::count(all.begin(), all.end(), '|'), 3) << "four keys: " << all;
    // The header's box is now ticked, so the same press works the other way and clears the rows.
    List().ClickHeaderAt(centre);
    for (int row = 0; row < List().GetItemCount(); ++row) EXPECT_FALSE(List().GetCheck(row)) << row;
    EXPECT_EQ(Machines().GetValueObject()->GetText(), "");
  });
}

TEST_F(BackupWizardControlsMachines, AFilteredServerIsKeptInItsParameterWhateverIsChosen) {
  // The filter names server B while "HostID" below names server A, so the checks show which of the
  // two becomes the current server.
  AddMachinesPage(R"(<filter type="BackupESX"><backupServer>)" + Identity(b_) + "</backupServer></filter>", false);
  Context().SetParameterValue("HostID", Identity(a_));
  sheet_->Run([&] {
    EXPECT_EQ(Names(), std::vector<std::string>{"vm-b1"});
    EXPECT_EQ(Machines().GetCurrentBackupServer().Get(), b_.Get());
    EXPECT_EQ(Context().GetParameterValue("currentBackupServer"), Identity(b_)) << "also with no row chosen";
    // Choosing a row adds the machine to the value; until then only the server was known.
    List().ClickRow(0);
    EXPECT_EQ(Machines().GetValueObject()->GetText(), "vm-b1@10.0.0.8#" + Identity(b_));
  });
}

TEST_F(BackupWizardControlsMachines, SizesAreGigabytesWithOneDecimalAtLeastFourWide) {
  struct Case {
    // 1610612736 is 1.5 times 2^30 and gives " 1.5", padded to four characters. 1536 shifted by 30
    // stays "1536.0", with no larger unit, and "10.0" already fills the width.
    uint64_t bytes;
    const char* text;
  } cases[] = {{0, " 0.0"}, {1610612736ull, " 1.5"}, {1536ull << 30, "1536.0"}, {10ull << 30, "10.0"}};
  for (const Case& c : cases) EXPECT_EQ(WizardControlMachinesList::SizeText(c.bytes), c.text) << c.bytes;
}

TEST_F(BackupWizardControlsMachines, BothControlsJoinTheFactory) {
  // The cast gives null both for a null control and for one of another class, so either fails the
  // check. The created control lives only to the end of the statement, which is enough for a
  // comparison with null.
  EXPECT_NE(dynamic_cast<WizardControlMachinesList*>(CreateWizardControl("machinesList").Get()), nullptr);
  EXPECT_NE(dynamic_cast<WizardControlArchivesList*>(CreateWizardControl("archivesList").Get()), nullptr);
}

}  // namespace
