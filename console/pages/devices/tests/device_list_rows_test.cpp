// The device list's rows in a real window, from a device-list reply of the records a server
// sends (pass-through devices and stacked devices among them): which device becomes a row, a
// child row or nothing under each filter, the record ids, Delete on each kind of row, and the
// focused position after a refresh.
#include "console/pages/devices/devices_list_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/devices/devices_list_view_ex_record.h"
#include "console/pages/devices/tests/device_types_fixture.h"
#include "platform/ui/testing/keyboard.h"

namespace {

using controls_testing::HostWindow;

std::string DeviceRecord(const std::string& name, const std::string& type, const std::string& target,
                         const std::string& storage = "", const std::string& parent = "") {
  return "<Device><DeviceName>" + name + "</DeviceName><DeviceType>" + type + "</DeviceType><TargetName>" + target +
         "</TargetName><state>0</state><storage>" + storage + "</storage><parent>" + parent + "</parent></Device>";
}

// The list, with the devices that Delete would remove written down instead.
class RecordingDevicesList : public CDevicesListView {
 public:
  std::vector<std::string> removed;

 protected:
  void RemoveDevice(const SharedPtr<SnapinItem>& item) override {
    removed.push_back(item->GetDevice()->GetDeviceName());
  }
};

class DeviceListRows : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    devices_testing::UseDeviceTypes();
    connection_->SetIdentificationText("");
    connection_->SetDevices(
        "<response>" + DeviceRecord("mirror1", "Duplane", "iqn.t:one", "image1") +
        DeviceRecord("image1", "Vorlanset", "", "", "mirror1") +
        DeviceRecord("mirror2", "Duplane", "iqn.t:two", "IMAGE1") + DeviceRecord("spti1", "SPTI disk", "") +
        DeviceRecord("spti2", "SPTI disk", "iqn.t:three") + DeviceRecord("orphan", "Vorlanset", "", "", "gone") +
        DeviceRecord("lonely", "Vorlanset", "", "missing") + "</response>");
    ASSERT_TRUE(list_.Create(&host_, 4200, ui::Rect::FromSize(0, 0, 600, 300)));
  }
  // "name" for each shown row, a child row as "  name", in order.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < list_.GetRowCount(); ++i) {
      const ui::ReportRow* row = list_.GetRow(i);
      rows.push_back((row->record->parent() != nullptr ? "  " : "") + row->record->GetItem(0)->text);
    }
    return rows;
  }
  int RowOf(const std::string& shown) const {
    const std::vector<std::string> rows = Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == shown) return static_cast<int>(i);
    }
    return -1;
  }

  HostWindow host_;
  SharedPtr<Connection> connection_{new Connection(HostID("", "127.1.0.9", "3261"), {}, "root", {}, false)};
  SharedPtr<SnapinItem> devices_{new SnapinItem(SnapinItem::kDevicesList, connection_, {}, {})};
  RecordingDevicesList list_;
};

TEST_F(DeviceListRows, EachFilterKeepsItsDevicesAndAStorageDeviceShowsOnlyUnderItsParents) {
  const struct {
    int filter;
    std::vector<std::string> rows;
  } cases[] = {
      {All, {"mirror1", "  image1", "mirror2", "  image1", "spti2", "lonely"}},
      // The storage device has no target and still shows under an attached device.
      {Attached, {"mirror1", "  image1", "mirror2", "  image1", "spti2"}},
      {NonAttached, {"lonely"}},
      {7, {}},
  };
  for (const auto& c : cases) {
    list_.SetFilter(c.filter);
    list_.SetHostItem(devices_);
    EXPECT_EQ(Rows(), c.rows) << c.filter;
  }

  list_.SetFilter(All);
  list_.SetHostItem(devices_);
  ASSERT_EQ(list_.GetColumnCount(), 5) << "the columns are built once";
  EXPECT_EQ(list_.GetColumn(3)->caption, "Target Name");
  EXPECT_EQ(list_.GetColumn(3)->width, 350);
  // The two child rows of image1 are two records with ids of their own.
  const auto* first = dynamic_cast<const DevicesListViewExRecord*>(list_.GetRow(1)->record);
  const auto* second = dynamic_cast<const DevicesListViewExRecord*>(list_.GetRow(3)->record);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->GetRecordId(), second->GetRecordId());
  EXPECT_EQ(list_.GetItemOfRecord(first->GetRecordId())->GetDevice()->GetDeviceName(), "image1");
  EXPECT_EQ(list_.GetItemOfRecord(99).Get(), nullptr);
  // The child row: name, raw type, state, no target, LUN.
  const ui::ReportRecord& child = *list_.GetRow(1)->record;
  EXPECT_EQ(child.GetItem(1)->text, "Vorlanset") << "the raw type";
  EXPECT_EQ(child.GetItem(2)->text, "Active");
  EXPECT_EQ(child.GetItem(3)->text, "");
  EXPECT_EQ(child.GetItem(4)->text, "-");
  // A top-level row: what the device's tree item answers for each field.
  const ui::ReportRecord& top = *list_.GetRow(0)->record;
  EXPECT_EQ(top.GetItem(2)->text, "Active");
  EXPECT_EQ(top.GetItem(3)->text, "iqn.t:one");
}

TEST_F(DeviceListRows, DeleteRemovesOnlyATopLevelDeviceAndOnlyOnItsFirstPress) {
  list_.SetHostItem(devices_);
  list_.SelectRow(RowOf("  image1"));
  ui::testing::PressKey(list_, ui::testing::Key::kDelete);
  EXPECT_TRUE(list_.removed.empty()) << "a child row's storage device stays";

  list_.ClearSelection();
  list_.SelectRow(RowOf("mirror2"));
  ui::testing::PressKey(list_, ui::testing::Key::kDelete, true);
  EXPECT_TRUE(list_.removed.empty()) << "a held key repeats and removes nothing";
  ui::testing::PressKey(list_, ui::testing::Key::kDelete);
  EXPECT_EQ(list_.removed, (std::vector<std::string>{"mirror2"}));
}

TEST_F(DeviceListRows, ARefreshKeepsTheFocusedPositionWhileARowIsThere) {
  list_.SetHostItem(devices_);
  list_.SetFocusedRow(5);
  list_.RefreshKeepingFocus();
  EXPECT_EQ(list_.GetFocusedRow(), 5);
  ASSERT_EQ(list_.GetSelectedRows(), (std::vector<int>{5}));
  EXPECT_EQ(list_.GetSelectedItem()->GetDevice()->GetDeviceName(), "lonely");

  list_.SetFilter(NonAttached);
  list_.RefreshKeepingFocus();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"lonely"}));
  EXPECT_TRUE(list_.GetSelectedRows().empty()) << "no row at the old position: nothing selected";
  EXPECT_TRUE(list_.GetSelectedItems()->empty());
}

}  // namespace
