// A target's devices view over a real node whose mirror plug-in is loaded: the mirrored device
// as the service reports it (type "Du Plane") in the list, the selection kept across a refresh
// from the node, and the mirror plug-in's properties of the selected device.
#include <gtest/gtest.h>

#include <string>

#include "console/model/device.h"
#include "console/model/target.h"
#include "console/model/testing/mirrored_device.h"
#include "console/pages/storage/devices_view_page.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_item.h"
#include "console/tree/snapins_storage.h"
#include "platform/ui/app/ui_thread.h"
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

}  // namespace
