// A target's devices view over a real node whose mirror plug-in is loaded: the mirrored device
// as the service reports it (type "Du Plane") in the list, the selection kept across a refresh
// from the node, and the mirror plug-in's properties of the selected device. And the page of a
// device selected in the tree: what the node reports of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/model/testing/mirrored_device.h"
#include "console/pages/storage/device_general_page.h"
#include "console/pages/storage/devices_view_page.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_target.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/testing/screenshot.h"

namespace {

constexpr char kMirrorTarget[] = "iqn.2026-12.local.lumivane:view-mirror";

class DevicesViewOnNode : public MainWindowOverNode {
 protected:
  void SetUp() override {
    MainWindowOverNode::SetUp();
    ASSERT_TRUE(console_testing::AddMirroredDevice(host_, "viewmirror", kMirrorTarget, node_->iscsi_port()));
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "viewimage", "C:\\viewimage.img", 1));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kMirrorTarget, "viewimage", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    ASSERT_TRUE(view_.Create(frame_.get()));
    view_.Move(ui::Rect::FromSize(0, 0, 900, 560));
  }
  SharedPtr<SnapinItem> TargetItem() {
    return GetSnapinsStorage().CreateTargetItem(connection_, connection_->FindTarget(kMirrorTarget));
  }
  std::string Row(int row) {
    const ui::ReportRow* shown = view_.GetDevicesList().GetRow(row);
    return shown != nullptr ? shown->record->GetItem(0)->text + "|" + shown->record->GetItem(2)->text : std::string();
  }

  DevicesViewPage view_;
};

using MainWindowOverNodeForDevicePage = MainWindowOverNode;

TEST_F(DevicesViewOnNode, ListsTheMirroredDeviceAndShowsThePlugInsProperties) {
  DevicesListCtrl& list = view_.GetDevicesList();
  list.SetItem(TargetItem());
  ASSERT_EQ(list.GetRowCount(), 2) << Row(0) << " " << Row(1);
  EXPECT_EQ(Row(0).rfind("viewmirror|", 0), 0u) << Row(0);
  EXPECT_EQ(connection_->FindDevice("viewmirror")->GetDeviceType(), "Du Plane");
  list.ClearSelection();
  list.SelectRow(1);
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  list.SetItem(TargetItem());
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1}) << "the same row after the refresh from the node";

  list.ClearSelection();
  list.SelectRow(0);
  view_.GetPropertiesView().ShowDevice(list.GetSelectedDevice());
  const std::string markup = view_.GetPropertiesView().pane().GetMarkupText();
  EXPECT_NE(markup.find("viewmirror"), std::string::npos) << markup;
  EXPECT_NE(markup.find("MIRROR"), std::string::npos) << "the mirror plug-in's group: " << markup;
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(view_, ui::testing::ScreenshotPath("storage_pages", "devices_view")));
}

// The node's demo image file selected in the tree: its page names it and shows its target, its
// file and its size as the node reports them, and the device's commands as links.
TEST_F(MainWindowOverNodeForDevicePage, TheDevicePageShowsWhatTheNodeReportsOfTheDevice) {
  const SharedPtr<Device> demo = connection_->FindDeviceByName("demo");
  ASSERT_NE(demo.Get(), nullptr);
  Select("demo", SnapinItem::kDevice);
  auto* page = dynamic_cast<DeviceGeneralPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->header().title(), "demo");
  const std::string rows = pane_testing::TextsOf(page->properties());
  // The image file's own size on the node's disk.
  const auto fileSize = std::filesystem::file_size(std::filesystem::path(data_.path()) / "volumes/C/demo.img");
  ASSERT_EQ(demo->GetParameter("file"), "C:\\demo.img");
  for (const std::string& shown : {"Target|" + demo->GetTargetName(), std::string("Image file|C:\\demo.img"),
                                   "Size|" + std::to_string(fileSize / (1024 * 1024)) + " MB"}) {
    EXPECT_NE(rows.find(shown), std::string::npos) << shown << " in " << rows;
  }
  EXPECT_NE(pane_testing::FindText(page->actions().GetMarkupElement(), "Hyperlink", "Remove Device"), nullptr)
      << pane_testing::TextsOf(page->actions());
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("storage_pages", "device_page")));
}

// A mirrored device selected in the tree: its page adds the health status the node reports (a
// lone node that names no partner: working properly); a storage device the mirror names, with
// that device naming the mirror as its parent, adds the "STORAGE" section with the storage
// device's own rows below the health. An image file's page has neither.
TEST_F(DevicesViewOnNode, TheMirroredDevicesPageShowsItsHealthAndItsStorage) {
  view_.Show(false);  // the fixture's own devices view would cover the page
  controller_.UpdateHostInTree(host_);
  Select("viewmirror", SnapinItem::kDevice);
  auto* page = dynamic_cast<DeviceGeneralPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsHealthShown());
  const std::string health = pane_testing::TextsOf(page->health());
  EXPECT_NE(health.find("HEALTH STATUS"), std::string::npos) << health;
  EXPECT_NE(health.find("Storage is working properly"), std::string::npos) << health;
  EXPECT_FALSE(page->IsStorageShown()) << "the node names no storage device of the mirror";

  // The link a mirror over a storage device reports: the mirror names it, it names the mirror.
  connection_->FindDeviceByName("viewmirror")->SetParameter("storage", "viewimage");
  connection_->FindDeviceByName("viewimage")->SetParameter("parent", "viewmirror");
  page->UpdateItem({});
  ASSERT_TRUE(page->IsStorageShown());
  EXPECT_EQ(page->storageHeader().title(), "STORAGE");
  EXPECT_NE(pane_testing::TextsOf(page->storageProperties()).find("Image file|C:\\viewimage.img"), std::string::npos)
      << pane_testing::TextsOf(page->storageProperties());
  EXPECT_GE(page->storageHeader().GetRect().top, page->health().GetRect().bottom) << "stacked below the health";
  EXPECT_GE(page->storageProperties().GetRect().top, page->storageHeader().GetRect().bottom);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("storage_pages", "device_general")));

  Select("viewimage", SnapinItem::kDevice);
  page = dynamic_cast<DeviceGeneralPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsHealthShown());
  EXPECT_FALSE(page->IsStorageShown());

  // The mirrored target, as the node reports its device ("Du Plane"), takes no device; the node's
  // plain demo target does.
  struct Case {
    SharedPtr<Target> target;
    bool takesDevices;
  };
  const SharedPtr<Device> demo = connection_->FindDeviceByName("demo");
  ASSERT_NE(demo.Get(), nullptr);
  for (const Case& c : {Case{connection_->FindTarget(kMirrorTarget), false},
                        Case{connection_->FindTarget(demo->GetTargetName()), true}}) {
    ASSERT_NE(c.target.Get(), nullptr);
    ui::Menu menu;
    ASSERT_TRUE(GetSnapinsStorage().CreateTargetItem(connection_, c.target)->FillContextMenu(menu, 0));
    EXPECT_EQ(menu.GetSubMenu(0)->IsEnabledById(static_cast<int>(SnapinTarget::kAddNewDeviceCommand)), c.takesDevices)
        << c.target->GetName();
  }
}

}  // namespace
