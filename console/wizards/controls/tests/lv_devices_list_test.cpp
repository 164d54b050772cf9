// The unassigned devices list over the console's model of the wizard's server, on a described
// page: which devices it offers, their sizes, and the description's parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_lv_devices_list.h"

namespace {

// Puts one connected server with seven devices into the console's connections storage and checks
// which of them a device list on a wizard page offers. The wizard's context gets the same IP and
// port as the connection, which ties the page to that server. The test describes the page, sets
// the remaining parameter, then reads rows and columns while the sheet runs. The storage is
// reached through a global accessor, so TearDown takes the connection out again.
class WizardServerListsUnassignedTest : public DescribedPageTest {
 protected:
  void SetUp() override {
    DescribedPageTest::SetUp();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    connection_ = SharedPtr<Connection>(new Connection(server_, {}, "", {}, true));
    ASSERT_TRUE(GetConnectionsStorage().Add(connection_));
    GetConnectionsStorage().SetConnectionState(server_, Connection::kConnected, "", "");
    // The first three devices are free. The others get no row, each for its own reason: a
    // TargetName, a parent, state 2, and a kind no filter names. The two RAM disks spell their
    // kind in different case, and the page has a filter for each spelling.
    for (const SharedPtr<Device>& device : {
             MakeDevice("RamDrive", {{"DeviceName", "ram512"}, {"size", "512"}}),
             MakeDevice("ramdrive", {{"DeviceName", "ram2048"}, {"size", "2048"}}),
             MakeDevice("Vorlanset", {{"DeviceName", "big"}, {"ImageSizeHigh", "1"}, {"ImageSizeLow", "0"},
                                      {"file", "C:\\big.img"}}),
             MakeDevice("Vorlanset", {{"DeviceName", "attached"}, {"TargetName", "iqn.x:y"}}),
             MakeDevice("Vorlanset", {{"DeviceName", "child"}, {"parent", "big"}}),
             MakeDevice("Vorlanset", {{"DeviceName", "busy"}, {"state", "2"}}),
             MakeDevice("Duplane", {{"DeviceName", "mirror"}}),
         }) {
      connection_->AddDevice(device);
    }
    Context().SetParameterValue("CurrentHostIP", "127.0.0.9");
    Context().SetParameterValue("CurrentHostPort", "3261");
  }
  void TearDown() override { GetConnectionsStorage().RemoveConnection(server_); }

  const HostID server_{"", "127.0.0.9", "3261"};
  SharedPtr<Connection> connection_;
};

TEST_F(WizardServerListsUnassignedTest, FreeDevicesOfTheNamedKindsWithTheirSizes) {
  sheet->AddPage(R"(<page name="devices"><controls>
      <lvDevicesList id="devices" paramName="Device">
        <filters><filtersItem deviceModuleID="RamDrive"/><filtersItem deviceModuleID="ramdrive"/>
          <filtersItem deviceModuleID="[$ImageKind$]" runWizardName="W"/></filters></lvDevicesList>
      <lvDevicesList id="unfiltered" paramName="None"/></controls></page>)");
  // Must be set before the run: the filter holds [$ImageKind$], and only its resolved value lets
  // "big" through.
  Context().SetParameterValue("ImageKind", "Vorlanset");
  sheet->Run([&] {
    auto& devices = sheet->ControlOf<WizardControlLumivaneDevicesList>(0, "devices");
    // 512 * 1048576 = 536870912 bytes, and 2048 MB is shown as 2 GB. The image's size joins two
    // halves: 1 * 2^32 + 0 = 4294967296, so 4 GB. The RAM disks have no file, hence their empty
    // last column.
    EXPECT_EQ(ListRows(*devices.GetListWindow(), 4),
              (std::vector<std::string>{"ram512|512 MB|536870912|", "ram2048|2 GB|2147483648|",
                                        "big|4 GB|4294967296|C:\\big.img"}))
        << "free devices only; RAM disks by their MB";
    EXPECT_EQ(devices.GetFilters().size(), 3u);
    // The byte count and the file travel in two hidden columns the user cannot drag open.
    const ui::ListView& list = *devices.GetListWindow();
    for (int column : {2, 3}) {
      EXPECT_EQ(list.GetColumnWidth(column), 0) << column;
      EXPECT_TRUE(list.IsColumnFixedWidth(column)) << column;
    }
    EXPECT_FALSE(list.IsColumnFixedWidth(0));
    EXPECT_EQ(sheet->ControlOf<WizardControlLumivaneDevicesList>(0, "unfiltered").GetListWindow()->GetItemCount(), 0)
        << "no filtersItem, no device";
  });
}

}  // namespace
