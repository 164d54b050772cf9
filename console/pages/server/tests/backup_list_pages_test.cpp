// The backup pages with a list over a docked pane, in real windows under the offscreen platform
// on the model's own items: a virtual machine's rows by its type and state and its header as
// text, the hypervisors' pane links following the choice and running their wizards, a server
// without pools, and the machines page's tab on an ESX server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/backup/model/esx_server.h"
#include "console/backup/model/tests/record_fixtures.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/configuration_manager.h"
#include "console/pages/server/hypervisors_page.h"
#include "console/pages/server/storage_pools_page.h"
#include "console/pages/server/tests/backup_pages_test_support.h"
#include "console/pages/server/virtual_hosts_list_page.h"
#include "console/pages/server/virtual_machine_view.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/localization/testing/marked_language.h"
#include "console/services/options/options_view.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using backup_fixtures::Bytes;
using backup_pages_testing::ModelServer;
using Record = PARAM_OSQ_CLIENT_VHOST_INFO;

// Builds virtual machine records field by field, wraps them in snap-in items, gives them to pages
// in shown windows and compares the visible texts with strings in which "|" ends each text. A test
// states just the fields it cares about, and the defaults here describe an offline Hyper-V machine
// called "web". The fixtures put their servers into one shared storage, so each server has a port
// of its own. Language and pane height are shared as well, and a test that changes one puts it
// back before it ends.
struct MachineFields {
  uint32_t type = Record::kHostHyperV;
  uint32_t state = VirtualHostInfo::kStateOffline;
  std::string address;
  std::string os;
  uint64_t size = 0;
  uint32_t memory = 0;
  std::string name = "web";
  std::string path = "C:\\VMs\\web";
};

// Writes each field at the offset the record layout gives it and lets VirtualHostInfo parse the
// result, so the tests pass through the model's own decoding. The machine id "guid-1" and the host
// name "hv1" are fixed; the GUID row is compared with the former.
SharedPtr<VirtualHostInfo> MachineOf(const MachineFields& fields) {
  Bytes record(Record::kSize);
  backup_wire::WriteU32(record, Record::kHostTypeOffset, fields.type);
  backup_fixtures::Text(record, Record::kNameOffset, Record::kNameSpan, fields.name);
  backup_fixtures::Text(record, Record::kPathOffset, Record::kPathSpan, fields.path);
  backup_fixtures::Text(record, Record::kMachineIdOffset, Record::kMachineIdSpan, "guid-1");
  backup_fixtures::Text(record, Record::kIpOffset, Record::kIpSpan, fields.address);
  backup_fixtures::Text(record, Record::kOsOffset, Record::kOsSpan, fields.os);
  backup_wire::WriteU32(record, Record::kStateOffset, fields.state);
  backup_wire::WriteU32(record, Record::kMemoryOffset, fields.memory);
  backup_wire::WriteU64(record, Record::kFullSizeOffset, fields.size);
  backup_fixtures::Text(record, Record::kHostNameOffset, Record::kHostNameSpan, "hv1");
  return SharedPtr<VirtualHostInfo>(new VirtualHostInfo(backup_fixtures::RecordOf<Record>(record)));
}

class BackupPagesMachineView : public backup_pages_testing::BackupPageTest<VirtualMachineView> {
 protected:
  // The page gets this size and the host window is 20 larger each way.
  BackupPagesMachineView() : BackupPageTest({760, 420}) {}
  // Makes a new item on each call, tied to this fixture's server, so one test can show several
  // machines one after another on the same page.
  SharedPtr<SnapinItem> ItemOf(const MachineFields& fields) {
    const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateMachineItem(server_.get(), MachineOf(fields));
    item->Localize(0);
    return item;
  }
  // Reads the texts from the pane's markup, not from the screen, so it also works before the
  // properties tab is chosen. An empty pane gives an empty string.
  std::string Rows() { return pane_testing::TextsOf(page_.machine().pane()); }
  std::string Header() { return pane_testing::TextsOf(page_.header()); }

  // A member of the derived fixture, so it is built after the base's page and destroyed before it:
  // the server leaves the storage while the page still exists.
  ModelServer server_{HostID("", "127.0.0.1", "9090")};
};

TEST_F(BackupPagesMachineView, RowsFollowTheMachinesTypeAndStateAndTheHeaderShowsItsNameAsText) {
  const uint32_t esx = Record::kHostEsx;
  const uint32_t online = VirtualHostInfo::kStateOnline;
  // Each case overrides some defaults only. The name, path and ids stay the same, so a difference
  // in the rows comes from type, state, address, system, size or memory.
  const struct {
    const char* what;
    MachineFields fields;
    // The rows after the state, which each case reads from the model.
    std::string last;
  } cases[] = {
      {"Hyper-V, offline: six rows", {}, "Size in GB|0.0|"},
      {"ESX, offline: five, no path", {.type = esx, .address = "", .os = ""}, "Size in GB|0.0|"},
      {"online, address and system not known yet",
       {.state = online, .address = "", .os = "", .size = 1ull << 40, .memory = 2048},
       "Size in GB|1024.0|IP|Receiving...|OS Version|Receiving...|Memory in MB|2048|"},
      {"ESX online", {.type = esx, .state = online, .address = "10.0.0.9", .os = "Linux", .size = 3ull << 29, .memory = 4294967295u},
       "Size in GB|1.5|IP|10.0.0.9|OS Version|Linux|Memory in MB|4294967295|"},
  };
  // One page shows all cases in turn, so rows left over from the case before would break the exact
  // comparison.
  for (const auto& c : cases) {
    const SharedPtr<SnapinItem> item = ItemOf(c.fields);
    page_.SetItem(item, {}, false);
    const SharedPtr<VirtualHostInfo>& machine = item->GetVirtualHost();
    const std::string type = c.fields.type == esx ? "ESX" : "Hyper-V";
    // The ESX records carry the default path too, so its row is missing because of the type and
    // not because the path is empty.
    const std::string path = c.fields.type == esx ? "" : "Path|C:\\VMs\\web|";
    // The state's wording is taken from the model: the check is that the page shows that text in
    // the right place, whatever it says. The sizes are bytes over 2^30, so 3 << 29 gives 1.5. The
    // memory of 4294967295 is the largest 32-bit value and would turn negative if it were read as
    // signed.
    EXPECT_EQ(Rows(), "Name|web|" + path + "GUID|guid-1|Type|" + type + "|State|" + machine->GetStateText() + "|" + c.last)
        << c.what;
    EXPECT_EQ(Header(), "[ web ]|") << c.what;
  }
  // The size at least four wide, as the markup collapses the blank that pads it.
  EXPECT_EQ(MachinePropertiesViewCtrl::SizeText(0), " 0.0");
  // 2^40 / 2^30 = 1024, already six characters, so no blank is put in front.
  EXPECT_EQ(MachinePropertiesViewCtrl::SizeText(1ull << 40), "1024.0");
  // The largest 64-bit size is one byte short of 2^64. Divided by 2^30 that lies just under 2^34 =
  // 17179869184 and rounds up to it at one decimal.
  EXPECT_EQ(MachinePropertiesViewCtrl::SizeText(~0ull), "17179869184.0");
  ASSERT_TRUE(page_.tabs().SetCurSel(1));
  EXPECT_TRUE(page_.machine().IsVisible());
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("backup", "virtual_machine_view")));

  // A name and path of markup, format specifiers, "&" and "$": shown as they are, nowhere markup.
  MachineFields hostile;
  // Parsed as markup this would become a link; passed on as a format string, its "%s%n" would be
  // read as arguments.
  hostile.name = "<Hyperlink Tag='1'>x</Hyperlink> & %s%n$";
  hostile.path = "\\\\hv1\\c$\\VMs\\a&b";
  page_.SetItem(ItemOf(hostile), {}, false);
  EXPECT_EQ(Header(), "[ " + hostile.name + " ]|");
  // rfind with position 0 matches only at the start, so this is a prefix test; the rows after GUID
  // were covered by the cases above.
  EXPECT_EQ(Rows().rfind("Name|" + hostile.name + "|Path|" + hostile.path + "|GUID|", 0), 0u) << Rows();
  // Equal texts alone would not prove that no link was made, so the parsed tree is searched for
  // link elements as well.
  EXPECT_EQ(pane_testing::CountTyped(page_.machine().pane().GetMarkupElement(), "Hyperlink"), 0);
  EXPECT_EQ(pane_testing::CountTyped(page_.header().GetMarkupElement(), "Hyperlink"), 0);

  // No item: the brackets stand empty, the archives and the rows are gone.
  page_.SetItem({}, {}, false);
  EXPECT_EQ(Header(), "[ ]|");
  // The raw markup has two blanks between the brackets, one from each side of the missing name.
  // The text read above collapses them to one, so the exact form is looked up here.
  EXPECT_NE(page_.header().GetMarkupText().find("FontWeight='Bold'>   [  ]</TextBlock>"), std::string::npos);
  EXPECT_EQ(Rows(), "");
  EXPECT_EQ(page_.archives().GetArchivesList()->GetItemCount(), 0);
  EXPECT_EQ(page_.GetSelectedItem().Get(), nullptr);
}

TEST_F(BackupPagesMachineView, ALanguageSwitchRetranslatesTheTabsAndRowsButNotTheHeader) {
  EXPECT_EQ(page_.tabs().GetItemText(0), "Archives");
  EXPECT_EQ(page_.tabs().GetItemText(1), "Machine properties") << "the literal caption until translated";
  MachineFields fields;
  // Online with no address yet, so the rows include "Receiving...", a value that has to be
  // translated along with the captions.
  fields.state = VirtualHostInfo::kStateOnline;
  page_.SetItem(ItemOf(fields), {}, false);
  os::testing::TempFolder languages;
  ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages.path(), "it-it", "Italiano", "IT-"));
  // The language belongs to the whole process. The folder is remembered here so that English can
  // be loaded again for the tests that follow.
  const std::string english = GetConfigurationManager().GetLocalizationsFolder();
  ASSERT_TRUE(UseLocalizationsFolder(languages.path() + "/").SetLanguage("it-it"));
  page_.Localize();
  // The texts are copied while Italian is active and compared after English is back, so a failed
  // comparison cannot leave the wrong language behind.
  const std::vector<std::string> tabs = {page_.tabs().GetItemText(0), page_.tabs().GetItemText(1)};
  const std::string rows = Rows();
  ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
  EXPECT_EQ(tabs, (std::vector<std::string>{"IT-Archives", "IT-Virtual Machine Properties"}));
  EXPECT_EQ(rows.rfind("IT-Name|web|IT-Path|", 0), 0u) << rows;
  EXPECT_NE(rows.find("IT-IP|IT-Receiving...|"), std::string::npos) << rows;
  // The page has not been localized again since the switch back, so this is still the header as
  // the Italian pass left it: the machine's name without a marker.
  EXPECT_EQ(Header(), "[ web ]|");
  page_.Localize();
  // Going back to English gives the translated caption, not the literal one the tab started with.
  EXPECT_EQ(page_.tabs().GetItemText(1), "Virtual Machine Properties");
}

// The Hyper-V servers' folder of a server: the pane's links follow the choice.
class BackupPagesHypervisors : public backup_pages_testing::BackupPageTest<HypervisorsPage> {
 protected:
  BackupPagesHypervisors() : BackupPageTest({900, 640}) {}
  // The tags come in the order asked for here, add, backup, restore, and not by their position in
  // the pane.
  std::vector<std::string> Links() {
    return backup_pages_testing::LinksShown(page_.properties().tasks(), {HyperVPropertiesCtrl::kAddHyperVTask,
                                                                         HyperVPropertiesCtrl::kBackupTask,
                                                                         HyperVPropertiesCtrl::kRestoreTask});
  }
  ModelServer server_{HostID("", "127.0.0.1", "9091")};
};

TEST_F(BackupPagesHypervisors, AChosenServerShowsItsPaneAndThreeLinksAndNoChoiceTheFirstLinkAtTheTop) {
  ASSERT_NE(page_.pane(), nullptr);
  EXPECT_EQ(page_.pane()->GetExtent(), HypervisorsPage::kPaneHeight);
  HyperVPropertiesCtrl& properties = page_.properties();
  // The add link needs no server, so it is there from the start.
  EXPECT_EQ(Links(), (std::vector<std::string>{"33814"})) << "nothing chosen yet";
  EXPECT_EQ(properties.tasks().GetRect().left, 30);
  EXPECT_EQ(properties.tasks().GetRect().top, 30);
  EXPECT_FALSE(properties.properties().IsVisible());

  const SharedPtr<SnapinItem> folder = GetSnapinsStorage().CreateHyperVServersItem(server_.get());
  // The item is handed to the pane directly, without a row chosen in the list.
  properties.SetHypervisor(folder);
  EXPECT_EQ(Links(), (std::vector<std::string>{"33814", "33697", "33425"}));
  // The links move from 30 down to 285 to make room for the properties, which are visible only
  // with a choice.
  EXPECT_EQ(properties.tasks().GetRect().top, 285);
  EXPECT_TRUE(properties.properties().IsVisible());
  const std::string host = server_.get()->GetHostID().GetValueText();
  backup_pages_testing::ClickLink(properties.tasks(), HyperVPropertiesCtrl::kBackupTask);
  backup_pages_testing::ClickLink(properties.tasks(), HyperVPropertiesCtrl::kRestoreTask);
  backup_pages_testing::ClickLink(properties.tasks(), HyperVPropertiesCtrl::kAddHyperVTask);
  // Backup and restore carry the chosen item's server; adding a host takes no server, so its entry
  // has no brackets.
  EXPECT_EQ(operations_->calls, (std::vector<std::string>{"Backup(" + host + ")", "Restore(" + host + ")", "AddHyperV"}));
  properties.SetHypervisor({});
  EXPECT_EQ(Links(), (std::vector<std::string>{"33814"}));
  EXPECT_EQ(properties.tasks().GetRect().top, 30);
  EXPECT_EQ(page_.GetPageId(), 4009);
  EXPECT_EQ(page_.GetPageTitle(), "Hyper-V Hosts");
  EXPECT_EQ(page_.GetMinimumSize(), (ui::Size{300, 300}));
}

class BackupPagesPools : public backup_pages_testing::BackupPageTest<StoragePoolsPage> {
 protected:
  BackupPagesPools() : BackupPageTest({800, 600}) {}
  ModelServer server_{HostID("", "127.0.0.1", "9092")};
};

TEST_F(BackupPagesPools, AServerWithoutPoolsShowsEmptyArchivesAndThePaneHeightIsStoredWhenShown) {
  page_.SetItem(GetSnapinsStorage().CreateStoragePoolsItem(server_.get()), {}, false);
  EXPECT_EQ(page_.list().GetItemCount(), 0);
  EXPECT_EQ(page_.GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(page_.archives().GetArchivesList()->GetItemCount(), 0);
  EXPECT_EQ(page_.archives().GetPropertiesCtrl()->GetShownItem().Get(), nullptr);
  EXPECT_EQ(page_.tabs().GetItemCount(), 1);
  EXPECT_EQ(page_.tabs().GetItemText(0), "Archives");
  // The user drags the split; the next showing of the pane stores it for the next page.
  OptionsView& options = GetConfigurationManager().GetViewOptions();
  // The stored height outlives this test, so it is kept for the last line to restore.
  const int before = options.GetPaneHeight();
  ASSERT_NE(page_.pane(), nullptr);
  // Any height other than the stored one would do; 90 less makes a missed store visible.
  page_.pane()->SetExtent(before - 90);
  // The new height is waited for because the layout may need messages to be processed before it
  // takes effect.
  ui::testing::PumpUntil([&] { return page_.pane()->GetExtent() == before - 90; });
  page_.Show(false);
  page_.Show(true);
  EXPECT_EQ(options.GetPaneHeight(), before - 90);
  const ui::Rect free = page_.panes().GetFreeRect();
  // The list takes exactly the area the docked pane leaves free.
  EXPECT_EQ(page_.list().GetRect(), ui::Rect::FromSize(0, 0, free.Width(), free.Height()));
  // A page too small for the list squeezes the pane; that is no height to keep for later pages.
  page_.Move(ui::Rect::FromSize(0, 0, 800, 120));
  ui::testing::PumpUntil([&] { return page_.pane()->GetExtent() < 120; });
  page_.Show(false);
  page_.Show(true);
  // Hiding and showing stored the dragged height before, but the squeezed one is passed over, so
  // the option still reads 90 less than at the start.
  EXPECT_EQ(options.GetPaneHeight(), before - 90);
  page_.Move(ui::Rect::FromSize(0, 0, 800, 600));
  options.SetPaneHeight(before);
}

class BackupPagesMachines : public backup_pages_testing::BackupPageTest<VirtualHostsListPage> {
 protected:
  BackupPagesMachines() : BackupPageTest({800, 600}) {}
};

TEST_F(BackupPagesMachines, AHypervisorWithoutMachinesShowsNoMachineAndKeepsItsTab) {
  ModelServer server(HostID("", "127.0.0.1", "9093"));
  // Checked before an item is set: the page's tab does not depend on having one.
  EXPECT_FALSE(page_.IsPageHidden()) << "nothing shown";
  // This folder belongs to Hyper-V, so the condition that could hide the tab for an ESX server
  // does not apply.
  const SharedPtr<SnapinItem> hyperV = GetSnapinsStorage().CreateHyperVServersItem(server.get());
  page_.SetItem(hyperV, {}, false);
  EXPECT_FALSE(page_.IsPageHidden()) << "not an ESX server";
  EXPECT_EQ(page_.list().GetItemCount(), 0);
  EXPECT_EQ(page_.machine().item().Get(), nullptr);
  EXPECT_EQ(page_.GetPageId(), 3390);
  EXPECT_EQ(page_.GetPageTitle(), "Virtual Machines");
}

}  // namespace
