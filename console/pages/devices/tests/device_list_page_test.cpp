// The devices page on a storage node on loopback: the node's own devices (its demo disk on a
// target, and one made here on none) under each filter button, the filter across refreshes, one
// button checked at a time, and the bottom pane's height kept in the view options.
#include "console/pages/devices/devices_list_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/model/testing/mirrored_device.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/devices/tests/device_types_fixture.h"
#include "console/services/options/options_view.h"
#include "console/shell/console_images.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;

constexpr char kLooseDevice[] = "imagefile40";

class DeviceListPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    CLVConnectTransformTo::LoadTable();
  }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, kLooseDevice, "C:\\loose.img", 4));
    devices_testing::UseDeviceTypes();
    connection_ = SharedPtr<Connection>(new Connection(host_, {}, "root", {}, false));
    connection_->SetIdentificationText("");
    ReadDevices();
    devices_ = SharedPtr<SnapinItem>(new SnapinItem(SnapinItem::kDevicesList, connection_, {}, {}));
    GetConfigurationManager().GetViewOptions().SetPaneHeight(120);
    ASSERT_TRUE(page_.Create(&host_window_));
    page_.Move(ui::Rect::FromSize(0, 0, 760, 420));
    page_.SetItem(devices_, {}, false);
    page_.Show(true);
  }
  void TearDown() override {
    page_.Destroy();
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  void ReadDevices() {
    CLVResponse targets, devices;
    ASSERT_EQ(LumivaneFacade::GetListTargets(host_, &targets, 0), 0);
    ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &devices, false, 0), 0);
    connection_->SetTargets(targets.GetXmlText());
    connection_->SetDevices(devices.GetXmlText());
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    CDevicesListView& list = page_.list();
    for (int i = 0; i < list.GetRowCount(); ++i) names.push_back(list.GetRow(i)->record->GetItem(0)->text);
    return names;
  }
  std::vector<int> Checked() const {
    std::vector<int> checked;
    for (const int command : {DevicesListPage::kShowAllCommand, DevicesListPage::kShowAttachedCommand,
                              DevicesListPage::kShowNonAttachedCommand}) {
      if (page_.filter_bar().IsControlChecked(command)) checked.push_back(command);
    }
    return checked;
  }
  void Press(int command) { page_.WindowProc(ui::msg::kCommand, ui::MakeParam(command, 0), 0); }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  SharedPtr<Connection> connection_;
  SharedPtr<SnapinItem> devices_;
  HostWindow host_window_{760, 420};
  DevicesListPage page_;
};

TEST_F(DeviceListPage, TheFilterButtonsKeepTheirRowsAcrossRefreshesWithOneButtonChecked) {
  const std::vector<std::string> all = Names();
  ASSERT_EQ(all.size(), 2u) << "the demo disk and the loose one";
  EXPECT_EQ(Checked(), (std::vector<int>{DevicesListPage::kShowAllCommand}));
  EXPECT_EQ(page_.GetPageTitle(), "Devices");
  EXPECT_EQ(page_.filter_bar().GetCaption(DevicesListPage::kShowAttachedCommand), "Attached");
  // The caption-only filters are 150 pixels wide each, whatever their captions.
  for (const int command : {DevicesListPage::kShowAllCommand, DevicesListPage::kShowAttachedCommand,
                            DevicesListPage::kShowNonAttachedCommand}) {
    const ui::Rect button = page_.filter_bar().GetControlRect(command);
    EXPECT_EQ(button.right - button.left, 150) << command;
  }

  const struct {
    int command;
    int filter;
    std::vector<std::string> rows;
  } cases[] = {
      {DevicesListPage::kShowNonAttachedCommand, NonAttached, {kLooseDevice}},
      {DevicesListPage::kShowAttachedCommand, Attached, {all[0] == kLooseDevice ? all[1] : all[0]}},
      {DevicesListPage::kShowAllCommand, All, all},
  };
  for (const auto& c : cases) {
    Press(c.command);
    EXPECT_EQ(page_.filter(), c.filter);
    EXPECT_EQ(Names(), c.rows) << c.command;
    EXPECT_EQ(Checked(), (std::vector<int>{c.command})) << "exactly one button is checked";
    // A refresh keeps the chosen filter.
    page_.UpdateItem({});
    EXPECT_EQ(Names(), c.rows) << c.command << " after a refresh";
  }

  Press(DevicesListPage::kShowNonAttachedCommand);
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "imagefile41", "C:\\second.img", 4));
  ReadDevices();
  page_.UpdateItem({});
  EXPECT_EQ(Names(), (std::vector<std::string>{kLooseDevice, "imagefile41"}));
  EXPECT_EQ(page_.list().GetColumn(0)->caption, "Device Name");
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_window_, controls_testing::ScreenshotPath("devices_page", "devices")));
}

TEST_F(DeviceListPage, TheBottomPaneKeepsTheHeightOfTheOptionsAndTheUsersDrag) {
  OptionsView& options = GetConfigurationManager().GetViewOptions();
  ui::ProcessPendingMessages();
  EXPECT_EQ(page_.pane().GetRect().Height(), 120);
  page_.Move(ui::Rect::FromSize(0, 0, 760, 380));
  EXPECT_EQ(page_.pane().GetRect().Height(), 120) << "the list takes what a resize takes";

  // Dragging the bar 40 pixels up makes the pane 40 pixels higher, and the options keep it.
  ui::Splitter& splitter = page_.splitter();
  const ui::Point bar{200, splitter.GetPosition() + splitter.GetBarThickness() / 2};
  ui::testing::MouseDown(splitter, bar);
  ui::testing::MouseMove(splitter, {bar.x, bar.y - 40}, true);
  ui::testing::MouseUp(splitter, {bar.x, bar.y - 40});
  EXPECT_EQ(page_.pane().GetRect().Height(), 160);
  EXPECT_EQ(options.GetPaneHeight(), 160);

  options.SetPaneHeight(0);
  page_.Show(false);
  page_.Show(true);
  EXPECT_EQ(options.GetPaneHeight(), 160) << "showing the page writes its pane's height back";
}

// A device made over the loose one names it as its storage: the loose device then shows only
// as the child row of the device over it, also under the attached devices.
TEST_F(DeviceListPage, AStorageDeviceShowsOnlyBelowTheDeviceMadeOverIt) {
  const std::string created = console_testing::SendLine(
      host_, "control Vorlanset -CreateImage:\"C:\\upper.img\" -Size:\"4\"");
  ASSERT_NE(created.find("Completed"), std::string::npos) << created;
  const std::string added = console_testing::SendLine(
      host_, std::string("add imagefile42 iqn.2026-12.local.lumivane:stacked -file:\"C:\\upper.img\" -storage:\"") +
                 kLooseDevice + "\"");
  ASSERT_EQ(added.rfind("200", 0), 0u) << added;
  ReadDevices();
  for (const int command : {DevicesListPage::kShowAllCommand, DevicesListPage::kShowAttachedCommand}) {
    Press(command);
    const std::vector<std::string> rows = Names();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), kLooseDevice), 1) << command;
    const int upper = static_cast<int>(std::find(rows.begin(), rows.end(), "imagefile42") - rows.begin());
    ASSERT_LT(upper + 1, static_cast<int>(rows.size())) << command;
    EXPECT_EQ(rows[upper + 1], kLooseDevice) << command;
    EXPECT_NE(page_.list().GetRow(upper + 1)->record->parent(), nullptr) << "a child row";
  }
  Press(DevicesListPage::kShowNonAttachedCommand);
  EXPECT_TRUE(Names().empty()) << "the loose device now belongs to the one over it";
}

}  // namespace
