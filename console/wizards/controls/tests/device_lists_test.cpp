// The device lists' own rules: the drives filter words and the drive kinds they list, the
// physical devices' type, bus and address filters over "Device" records, and the drives list
// on a described page over the console machine's volume table (real folders, real sizes).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/services/localization/localization_manager.h"
#include "console/wizards/controls/physical_devices_filter.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_device_lists.h"
#include "foundation/text/text_lists.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"
#include "tests/support/temporary_folder.h"

namespace {

using Kind = os::DriveKind;

TEST(WizardServerListsDrivesFilter, WordsGiveTheKindsListed) {
  // Words are split at semicolons and compared in any case but with their spaces, so "network " in
  // the last row is unknown and only non_network counts. Unknown words are ignored as long as a
  // known one remains: network;cdrom lists network drives alone. With no known word left, as in
  // removable;cdrom, both kinds are listed, the same as for an empty filter.
  const struct {
    const char* filter;
    bool network;
    bool fixed;
  } cases[] = {
      {"network", true, false},          {"NETWORK", true, false},          {"non_network", false, true},
      {"network;non_network", true, true}, {"all", true, true},            {"ALL", true, true},
      {"", true, true},                  {"removable;cdrom", true, true},   {"network;cdrom", true, false},
      {"network ;non_network", false, true},
  };
  for (const auto& row : cases) {
    const int bits = WizardControlDrivesList::ParseDrivesFilter(row.filter);
    EXPECT_EQ(WizardControlDrivesList::IsListed(bits, Kind::kNetwork), row.network) << row.filter;
    EXPECT_EQ(WizardControlDrivesList::IsListed(bits, Kind::kFixed), row.fixed) << row.filter;
    EXPECT_FALSE(WizardControlDrivesList::IsListed(bits, Kind::kNone)) << row.filter << ": an unmapped letter";
  }
}

// A "Device" record with these children (an empty text leaves the child out).
xml::XmlDocument Record(const std::string& type, const std::string& bus, const std::string& address) {
  std::string xml = "<Device>";
  if (!type.empty()) xml += "<DeviceType>" + type + "</DeviceType>";
  if (!bus.empty()) xml += "<DeviceBusType>" + bus + "</DeviceBusType>";
  std::vector<std::string> parts;
  size_t start = 0;
  // Splits the address at its commas: 1,0,2,5 becomes four parts, which the loop below writes as
  // adapter 1, bus 0, target 2 and lun 5. The test against size() is inclusive so that a trailing
  // comma still yields an empty last part; an empty address yields no parts at all.
  while (!address.empty() && start <= address.size()) {
    const size_t comma = address.find(',', start);
    parts.push_back(address.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const char* names[] = {"ScsiAdapter", "ScsiBus", "ScsiTarget", "ScsiLun"};
  // Parts and names pair up by position; a short address leaves out the later children, and parts
  // after the fourth are dropped.
  for (size_t i = 0; i < parts.size() && i < 4; ++i) {
    xml += std::string("<") + names[i] + ">" + parts[i] + "</" + names[i] + ">";
  }
  return ParseXml(xml + "</Device>");
}

TEST(WizardServerListsDevicesFilter, AddressesInPairedDeviceAndMaskMode) {
  // Paired-device mode ignores the last number, so 1,0,2,0 accepts 1,0,2,5 but not 1,0,3,0. Mask
  // mode compares that number too, unless it is a star or the filter is shorter than the address,
  // as 1,0 is against 1,0,9,9. Four times 255 accepts the address in either mode, and so does an
  // empty filter in mask mode. A record without an address fails a filter that names one.
  const struct {
    const char* filter;
    int mode;
    const char* device;
    bool shown;
  } cases[] = {
      {"1,0,2,0", PhysicalDevicesFilter::kPairedDevice, "1,0,2,5", true},
      {"1,0,2,0", PhysicalDevicesFilter::kPairedDevice, "1,0,2,0", true},
      {"1,0,2,0", PhysicalDevicesFilter::kPairedDevice, "1,0,3,0", false},
      {"1,0,2,0", PhysicalDevicesFilter::kMask, "1,0,2,5", false},
      {"1,0,2,0", PhysicalDevicesFilter::kMask, "1,0,2,0", true},
      {"1,0,2,0", PhysicalDevicesFilter::kMask, "1,0,3,0", false},
      {"1,0,2,*", PhysicalDevicesFilter::kMask, "1,0,2,7", true},
      {"1,0", PhysicalDevicesFilter::kMask, "1,0,9,9", true},
      {"255,255,255,255", PhysicalDevicesFilter::kMask, "1,0,3,0", true},
      {"255,255,255,255", PhysicalDevicesFilter::kPairedDevice, "1,0,3,0", true},
      {"", PhysicalDevicesFilter::kMask, "1,0,3,0", true},
      {"1,0,2,0", PhysicalDevicesFilter::kMask, "", false},
  };
  for (const auto& row : cases) {
    PhysicalDevicesFilter filter;
    filter.addressText = row.filter;
    filter.addressMode = row.mode;
    xml::XmlDocument device = Record("SPTI:Disk", "SAS", row.device);
    EXPECT_EQ(filter.Passes(device.GetRoot(), filter.AddressPattern()), row.shown)
        << row.filter << " mode " << row.mode << " against " << row.device;
    // Switching the address filter off lets even the rows refused above through, including the
    // record without an address.
    filter.addressFilterOn = false;
    EXPECT_TRUE(filter.Passes(device.GetRoot(), filter.AddressPattern())) << "switched off, " << row.device;
  }
}

TEST(WizardServerListsDevicesFilter, TypesAndBusesInAnyCase) {
  // An empty list sets no limit, and a device must pass both lists. Missing data is treated
  // differently: a record without a bus type passes a bus filter, but one without a device type
  // fails a type filter.
  const struct {
    const char* types;
    const char* buses;
    const char* type;
    const char* bus;
    bool shown;
  } cases[] = {
      {"", "", "SPTI:Tape", "SAS", true},
      {"SPTI:Disk", "", "spti:disk", "SAS", true},
      {"SPTI:Disk;SPTI:Tape", "", "SPTI:TAPE", "", true},
      {"SPTI:Disk", "", "SPTI:Tape", "SAS", false},
      {"", "SAS;iSCSI", "SPTI:Disk", "iscsi", true},
      {"", "SAS", "SPTI:Disk", "USB", false},
      {"", "SAS", "SPTI:Disk", "", true},
      {"SPTI:Disk", "SAS", "", "SAS", false},
  };
  for (const auto& row : cases) {
    PhysicalDevicesFilter filter;
    // An empty cell skips the split, so the list stays empty, which is the state that means no
    // limit.
    if (*row.types) SplitString(row.types, filter.deviceTypes, ";");
    if (*row.buses) SplitString(row.buses, filter.busTypes, ";");
    xml::XmlDocument device = Record(row.type, row.bus, "1,0,2,0");
    EXPECT_EQ(filter.Passes(device.GetRoot(), filter.AddressPattern()), row.shown)
        << row.types << " / " << row.buses << " against " << row.type << " on " << row.bus;
  }
}

TEST(WizardServerListsDevicesDescription, FilterElementAndItsDefaults) {
  auto plain = ReadControl(R"(<devicesList id="d"/>)");
  auto& unfiltered = As<WizardControlDevicesList>(plain);
  EXPECT_TRUE(unfiltered.GetFilter().deviceTypes.empty());
  EXPECT_EQ(unfiltered.GetFilter().addressMode, PhysicalDevicesFilter::kPairedDevice);
  unfiltered.EvaluateValue(nullptr);
  EXPECT_EQ(unfiltered.GetFilter().addressText, "") << "no expression without a filter element";
  auto filtered = ReadControl(R"(<devicesList id="d"><filter deviceTypeInclude="SPTI:Disk;SPTI:Tape"
      deviceBusTypeInclude="SAS" deviceAddressInclude="1,0,2,0" deviceAddressMode="MASK"/></devicesList>)");
  const PhysicalDevicesFilter& filter = As<WizardControlDevicesList>(filtered).GetFilter();
  EXPECT_EQ(filter.deviceTypes, (std::vector<std::string>{"SPTI:Disk", "SPTI:Tape"}));
  EXPECT_EQ(filter.busTypes, (std::vector<std::string>{"SAS"}));
  EXPECT_EQ(filter.addressMode, PhysicalDevicesFilter::kMask);
  // An unknown mode word is no error; it falls back to the same mode as a missing filter element.
  auto other = ReadControl(R"(<devicesList id="d"><filter deviceAddressMode="somethingElse"/></devicesList>)");
  EXPECT_EQ(As<WizardControlDevicesList>(other).GetFilter().addressMode, PhysicalDevicesFilter::kPairedDevice);
}

class WizardServerListsDrivesPageTest : public DescribedPageTest {
 protected:
  // The volume table is static and outlives the test. Unmapping here and not at the end of the
  // body also covers a body that stopped early at a failed ASSERT.
  void TearDown() override {
    os::VolumeTable::Unmap('D');
    os::VolumeTable::Unmap('K');
  }
};

TEST_F(WizardServerListsDrivesPageTest, FixedDrivesWithTheirSizesAndATypedPath) {
  // The column headings checked below are English texts, so the language is set before the page is
  // built.
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  test_support::TemporaryFolder folder;
  // K is mapped before D on purpose for the order check: a list in mapping order would show them
  // the other way round.
  ASSERT_EQ(os::VolumeTable::Map('K', folder.path()), 0);
  ASSERT_EQ(os::VolumeTable::Map('D', folder.path()), 0);
  os::DiskSpace space;
  ASSERT_EQ(os::QueryDiskSpace(folder.path(), &space), 0);
  sheet->AddPage(R"(<page name="drives"><controls>
      <drivesList id="drives" paramName="Drive" filter="non_network" allowSpecifyNetworkDeviceManually="yes">
        <position height="150"/></drivesList></controls></page>)");
  sheet->Run([&] {
    auto& drives = sheet->ControlOf<WizardControlDrivesList>(0, "drives");
    ui::ListView& list = *drives.GetListWindow();
    EXPECT_EQ(list.GetColumnText(0) + "|" + list.GetColumnText(1) + "|" + list.GetColumnText(2) + "|" +
                  list.GetColumnText(3),
              "Drive|Network Path|Total Capacity|Free Capacity");
    std::vector<std::string> rows;
    for (int row = 0; row < list.GetItemCount(); ++row) rows.push_back(list.GetItemText(row, 0));
    // At least two and not exactly two, since the machine may have other fixed drives; the rows
    // are therefore found by name.
    ASSERT_GE(rows.size(), 2u);
    const auto d = std::find(rows.begin(), rows.end(), "D:");
    const auto k = std::find(rows.begin(), rows.end(), "K:");
    ASSERT_TRUE(d != rows.end() && k != rows.end());
    EXPECT_LT(d, k) << "letter order";
    const int row = static_cast<int>(k - rows.begin());
    EXPECT_EQ(list.GetItemText(row, 1), "K:\\");
    // Sizes are shown in whole units of 1048576 bytes, rounded down: 5000000 bytes would show as
    // 4.
    EXPECT_EQ(list.GetItemText(row, 2), std::to_string(space.total / 1048576));
    // Other processes write to the same disk meanwhile: the free figure lies within a hundredth
    // of the disk of our own reading.
    const uint64_t shownFree = std::stoull(list.GetItemText(row, 3));
    const uint64_t readFree = space.free_to_caller / 1048576;
    const uint64_t slack = space.total / 1048576 / 100;
    // The slack is added on either side and never subtracted: these are unsigned, and on a nearly
    // full disk readFree - slack would wrap to a huge number.
    EXPECT_LE(shownFree, readFree + slack);
    EXPECT_GE(shownFree + slack, readFree);
    ui::Edit* edit = drives.GetManualEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(list.GetRect().Height() + 31, 150) << "list and edit box keep the described height";
    EXPECT_EQ(edit->GetRect().Width(), list.GetRect().Width() + 2);
    // The row is selected in code, so event 1 is then raised by hand to make the control take it
    // over.
    list.SetItemState(row, ui::lvis::kSelected, ui::lvis::kSelected);
    list.SetSelectionMark(row);
    drives.FireEvent(1);
    EXPECT_EQ(drives.GetValueObject()->GetText(), "K:");
    EXPECT_EQ(edit->GetText(), "K:") << "the chosen row goes into the edit box";
    edit->SetText("\\\\server\\share");
    EXPECT_TRUE(drives.HandleCommand(1, edit->id()));
    // Typing a path clears the chosen row, so the value below comes from the edit box and no
    // longer from K:.
    EXPECT_EQ(list.GetSelectionMark(), -1);
    EXPECT_EQ(drives.GetValueObject()->GetText(), "\\\\server\\share");
  });
}

}  // namespace
