// The devices of a target with their storage devices beside the selected one's properties, in a
// real window with the console's plug-ins: the rows (a device's storage below it, a child
// device left out), the selection kept across a refresh, the pane's height kept in the view
// options, and the properties as the device type's view declares them.
#include "console/pages/storage/devices_view_page.h"

#include <gtest/gtest.h>

#include "build_tree_paths.h"

#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/device_properties.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/console_controls_view_controller.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;

// The device records, the target list and FindTarget must all use this same name, or the target is
// not found or its devices do not belong to it.
constexpr char kTarget[] = "iqn.2026-12.local.lumivane:view";

// Builds one device of the server's reply. `storage` names the device that lies beneath this one
// and `parent` the device it is a child of; left empty, they still give an empty element. `more`
// is inserted as ready-made elements, and nothing is escaped.
std::string DeviceRecord(const std::string& name, const std::string& type, const std::string& target,
                         const std::string& storage, const std::string& parent, const std::string& more = "") {
  return "<Device><DeviceName>" + name + "</DeviceName><DeviceType>" + type + "</DeviceType><TargetName>" + target +
         "</TargetName><storage>" + storage + "</storage><parent>" + parent + "</parent>" + more + "</Device>";
}

class Selections : public IConsoleControlsViewController {
 public:
  void OnControlEvent(int code, const SharedPtr<SnapinItem>& item) override {
    // Each event is kept as its code, a colon and the item's display name. A null item gives the
    // code and colon alone, so the event is still recorded.
    events.push_back(std::to_string(code) + ":" + (item.Get() != nullptr ? item->GetDisplayName() : std::string()));
  }
  std::vector<std::string> events;
};

class DevicesView : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    // The registries are shared by the process. They are released and filled again here, so what
    // an earlier test left in them does not decide the outcome.
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    FreeDeviceTypesRegistry();
    // Loads the plug-ins from the build tree, after the type registry has been emptied. The second
    // test depends on them for the views that declare the properties.
    GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
    GetPluginsManager().SetLanguage("en-us");
    connection_->SetIdentificationText("");
    // mirror1 lies on image1, which names no target of its own; image2 stands alone, and snap1 is
    // a child of image2. The list must therefore show mirror1, image1 below it, and image2, but
    // not snap1. The partner count of 0 is what hides the partner's target name in the properties.
    connection_->SetDevices(
        "<response>" +
        DeviceRecord("mirror1", "Du Plane", kTarget, "image1", "",
                     "<size>64</size><file>#xx:mirror1.img</file><ha_synch_status>1</ha_synch_status>"
                     "<ha_node_type>7</ha_node_type><ha_partner_nodes_count>0</ha_partner_nodes_count>"
                     "<ha_partner_node1_target_name>iqn.hidden</ha_partner_node1_target_name>") +
        DeviceRecord("image1", "Vorlanset", "", "", "", "<file>#ab</file>") +
        DeviceRecord("image2", "Vorlanset", kTarget, "", "") + DeviceRecord("snap1", "Vorlanset", kTarget, "", "image2") +
        "</response>");
    connection_->SetTargets("<response><Target><TargetName>" + std::string(kTarget) +
                            "</TargetName><DeviceName>mirror1</DeviceName></Target></response>");
    target_ = connection_->FindTarget(kTarget);
    ASSERT_NE(target_.Get(), nullptr);
    // The order here is the order of the rows. image1 is left out on purpose: it must get its row
    // through mirror1's storage, not as a device of the target.
    for (const char* name : {"mirror1", "image2", "snap1"}) target_->AddDevice(connection_->FindDevice(name));
    item_ = GetSnapinsStorage().CreateTargetItem(connection_, target_);
    // The view options outlive a test, and the first one leaves 250 behind. The height is reset
    // before the page is created, because a page opens with the stored height.
    GetConfigurationManager().GetViewOptions().SetSecondPaneHeight(200);
    ASSERT_TRUE(page_.Create(&host_));
    page_.Move(ui::Rect::FromSize(0, 0, 900, 600));
    // The list reports to this object for as long as the page lives. selections_ is declared
    // before page_ and so is destroyed after it.
    page_.GetDevicesList().SetControlsViewController(&selections_);
  }
  void TearDown() override {
    DestroyPluginsManager();
    FreeDeviceTypesRegistry();
  }
  // Flattens the list into texts, with two spaces in front of a row whose record has a parent, so
  // that one comparison covers both the order and the nesting.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    DevicesListCtrl& list = page_.GetDevicesList();
    for (int i = 0; i < list.GetRowCount(); ++i) {
      const ui::ReportRow* row = list.GetRow(i);
      rows.push_back((row->record->parent() != nullptr ? "  " : "") + row->record->GetItem(0)->text);
    }
    return rows;
  }

  HostWindow host_{900, 600};
  SharedPtr<Connection> connection_{new Connection(HostID("", "127.1.0.9", "3261"), {}, "root", {}, false)};
  SharedPtr<Target> target_;
  SharedPtr<SnapinItem> item_;
  Selections selections_;
  DevicesViewPage page_;
};

TEST_F(DevicesView, ListsTheTargetsDevicesWithTheirStorageAndKeepsTheSelection) {
  DevicesListCtrl& list = page_.GetDevicesList();
  list.SetItem(item_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"mirror1", "  image1", "image2"})) << "the child device has no row";
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0}) << "nothing was selected: the first row";
  // Row 0 was selected by default. It is cleared so that row 2 is the only selection the refresh
  // has to bring back.
  list.ClearSelection();
  list.SelectRow(2);
  ASSERT_NE(list.GetSelectedDevice().Get(), nullptr);
  EXPECT_EQ(list.GetSelectedDevice()->GetDisplayName(), "image2");
  list.SetItem(item_);
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2}) << "the same row after the refresh";
  list.SelectRow(1);
  EXPECT_EQ(list.GetSelectedDevice()->GetDisplayName(), "image1") << "the storage row has its own item";
  EXPECT_FALSE(selections_.events.empty());
  // rfind with position 0 can match only at the start, so this checks that the last event has the
  // code 1, whatever the item's name.
  EXPECT_EQ(selections_.events.back().rfind("1:", 0), 0u);

  // The bar moved by the user keeps the pane's new height for the next page.
  ui::ProcessPendingMessages();
  // Taken before the drag and compared after it: moving the bar divides the height anew but must
  // not change the splitter's own size.
  const int height = page_.splitter().GetClientSize().height;
  EXPECT_EQ(page_.GetPropertiesView().GetRect().Height(), 200);
  ui::Splitter& bar = page_.splitter();
  // The middle of the bar, so that the press lands on it whatever its thickness.
  const int at = bar.GetPosition() + bar.GetBarThickness() / 2;
  ui::testing::MouseDown(bar, {100, at});
  // The properties lie below the bar, so dragging it up by 50 makes their pane higher: 200 + 50 =
  // 250.
  ui::testing::MouseMove(bar, {100, at - 50}, true);
  ui::testing::MouseUp(bar, {100, at - 50});
  EXPECT_EQ(GetConfigurationManager().GetViewOptions().GetSecondPaneHeight(), 250);
  EXPECT_EQ(page_.GetPropertiesView().GetRect().Height(), 250);
  EXPECT_EQ(height, bar.GetClientSize().height);
  // A second page beside the first, which can know the new height only through the view options.
  DevicesViewPage next;
  ASSERT_TRUE(next.Create(&host_));
  next.Move(ui::Rect::FromSize(0, 0, 900, 600));
  EXPECT_EQ(next.GetPropertiesView().GetRect().Height(), 250) << "the next page opens with the height";
}

TEST_F(DevicesView, PropertiesFollowTheViewOfTheDevicesType) {
  const SharedPtr<SnapinItem> mirror = GetSnapinsStorage().CreateDeviceItem(connection_, connection_->FindDevice("mirror1"));
  DevicePropertiesViewCtrl& view = page_.GetPropertiesView();
  view.ShowDevice(mirror);
  const std::string markup = view.pane().GetMarkupText();
  struct Expect {
    const char* text;
    bool shown;
  } expects[] = {
      {"mirror1", true},           // DeviceName
      {"mirror1.img", true},       // "#xx:" dropped
      {"#xx:", false},
      {"Synchronized ", true},     // localised, then the item's empty function result
      {"7", true},                 // no localisation for 7: the value itself
      {"iqn.hidden", false},       // hidden while there are no partners
      {"MIRROR", true},            // the titled group
  };
  for (const Expect& e : expects) EXPECT_EQ(markup.find(e.text) != std::string::npos, e.shown) << e.text << "\n" << markup;
  // The first and the last match are the same, so the text occurs once. A property listed in its
  // group and again among the ungrouped ones would give two positions.
  EXPECT_EQ(markup.find("Synchronized"), markup.rfind("Synchronized")) << "each property once, in its group";
  // Positions in the markup stand for the order on the page: the image file comes before the
  // group's title, the synchronisation status after it. A missing text gives npos, the largest
  // value, which would satisfy the second comparison, but the table above has already required
  // "Synchronized".
  EXPECT_LT(markup.find("Image file"), markup.find("MIRROR"));
  EXPECT_GT(markup.find("Synchronized"), markup.find("MIRROR"));

  const SharedPtr<SnapinItem> image = GetSnapinsStorage().CreateDeviceItem(connection_, connection_->FindDevice("image1"));
  view.ShowDevice(image);
  // The file of mirror1 loses its four characters "#xx:", while "#ab" has only three and no colon,
  // and is shown unchanged. The angle brackets make sure that it is the whole text.
  EXPECT_NE(view.pane().GetMarkupText().find(">#ab<"), std::string::npos) << "three characters after '#' stay";
  view.ShowDevice({});
  EXPECT_EQ(view.pane().GetMarkupText().find("image1"), std::string::npos) << "a null item empties the view";

  // The null item has just emptied the view, so the list and the mirror's properties are filled
  // again for the picture.
  page_.GetDevicesList().SetItem(item_);
  view.ShowDevice(mirror);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(page_, controls_testing::ScreenshotPath("devices_view_rows", "storage_pages")));
}

}  // namespace
