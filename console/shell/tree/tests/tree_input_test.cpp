// The user's input on the tree: the menus of the background and of the items, the removal
// questions in front of a device's removal (from the menu and from the Delete key), the keys
// and the double click. Items are recording stand-ins over real devices of the connection
// store, so that the commands that reach them can be read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/device.h"
#include "console/shell/controls/device_removal.h"
#include "console/shell/tree/tests/tree_fixture.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"

namespace {

using tree_testing::TreeTest;
using tree_testing::Xml;

// The ids handed to PressButton to answer a question; they equal the usual IDYES and IDNO.
constexpr int kYes = 6;
constexpr int kNo = 7;


// An item that records the commands and key actions it gets; with `menu`, its menu offers the
// two removal commands and one of its own (1).
class RecordingItem : public SnapinItem {
 public:
  // The device is set before the name because the name comes from it. It is read back through
  // GetDevice() since the parameter has been moved from. Without a device the caption is "item "
  // and the kind, so two such items of one kind would share a caption and Row() would find only
  // the upper one.
  RecordingItem(int kind, SharedPtr<Connection> connection, SharedPtr<Device> device, bool menu = true)
      : SnapinItem(kind, std::move(connection), {}, {}), menu_(menu) {
    SetDevice(std::move(device));
    SetName(GetDevice().Get() != nullptr ? GetDevice()->GetDeviceName() : "item " + std::to_string(kind));
  }
  // False leaves the menu untouched and means that the item has none. The entries sit in a submenu
  // with an empty caption, and the tests see the three entries without that wrapper.
  bool FillContextMenu(ui::Menu& menu, int) override {
    if (!menu_) return false;
    ui::Menu& popup = menu.AppendSubMenu("");
    popup.AppendCommand(kRemoveDeviceCommand, "Remove Device");
    popup.AppendCommand(kForceRemoveDeviceCommand, "Force remove Device");
    popup.AppendCommand(1, "Own");
    return true;
  }
  bool OnCommand(unsigned command) override {
    // Commands are kept in order of arrival, so a test can check both which ones came and how
    // often.
    commands.push_back(command);
    return true;
  }
  void OnKeyAction(int action) override { actions.push_back(action); }
  std::vector<unsigned> commands;
  std::vector<int> actions;

 private:
  bool menu_;
};

// The target name is derived from the device name: "dev" gets "iqn.2026-12.test:dev", which the
// target question quotes. A storage name gives the device a child, and a parent name makes it part
// of another device.
std::string DeviceXml(const std::string& name, const std::string& type, const std::string& storage,
                      const std::string& parent = "") {
  return std::string("<Device><DeviceName>")
      .append(Xml(name))
      .append("</DeviceName><DeviceType>")
      .append(type)
      .append("</DeviceType><TargetName>iqn.2026-12.test:")
      .append(Xml(name))
      .append("</TargetName><storage>")
      .append(Xml(storage))
      .append("</storage><parent>")
      .append(parent)
      .append("</parent></Device>");
}

class TreeInputTest : public TreeTest {
 protected:
  void SetUp() override {
    // The base creates the view, so it has to run before the root item can be inserted.
    TreeTest::SetUp();
    // The mirror plug-in's type, whose module names the plug-in.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11111);
    // This item refuses a menu of its own, yet it still receives the commands of the background
    // menu.
    root_ = new RecordingItem(SnapinItem::kServersRoot, {}, {}, false);
    view_.InsertItem(nullptr, SnapinItem::kServersRoot, SharedPtr<SnapinItem>(root_));
  }
  // A top-level row of a recording item over the device `name` of a server with `devices`.
  RecordingItem* DeviceRow(const std::string& name, const std::string& devices, bool withConnection = true,
                           const char* address = "127.0.0.1") {
    // The connection stays in the store even when the item is not given it, so the device can be
    // found either way. The returned pointer is borrowed: the shared pointer handed to the view
    // owns the item, so use it only while the row exists.
    const SharedPtr<Connection> connection = Server(address, "", devices);
    RecordingItem* item = new RecordingItem(SnapinItem::kDevice, withConnection ? connection : SharedPtr<Connection>(),
                                            connection->FindDevice(name));
    EXPECT_NE(item->GetDevice().Get(), nullptr) << name;
    view_.InsertItem(nullptr, SnapinItem::kDevice, SharedPtr<SnapinItem>(item));
    return item;
  }
  ui::Point CentreOf(const std::string& caption) {
    // The caption must belong to a shown row, because Row() gives null for others.
    const ui::Rect rect = view_.tree_control().GetRowRect(view_.tree_control().FindRow(Row(caption)));
    return ui::Point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  // Only the question texts, in the order in which the dialogs came; titles are checked
  // separately.
  static std::vector<std::string> Questions(const ui::testing::ModalScript& script) {
    std::vector<std::string> texts;
    for (const auto& shown : script.task_dialogs_shown()) texts.push_back(shown.content);
    return texts;
  }

  // Borrowed; the tree's shared pointer keeps the item alive.
  RecordingItem* root_ = nullptr;
};

TEST_F(TreeInputTest, TheBackgroundMenuOffersAddServerAndRefreshToTheServersRoot) {
  ui::testing::ModalScript script;
  // Answers are queued before the clicks because a menu is modal and ends within the click that
  // opened it. They are used in order: the first click chooses Refresh, the second Add Server.
  script.AnswerMenu(ConsoleTreeView::kBackgroundRefreshCommand);
  script.AnswerMenu(ConsoleTreeView::kAddServerCommand);
  // A point 40 below the last row. The hit test that follows proves that it lies over no row, so
  // the click really reaches the background.
  const ui::Rect last = view_.tree_control().GetRowRect(view_.tree_control().GetRowCount() - 1);
  const ui::Point empty{(last.left + last.right) / 2, last.bottom + 40};
  ASSERT_EQ(view_.tree_control().HitTest(empty).row, -1);
  ui::testing::Click(view_.tree_control(), empty, ui::testing::MouseButton::kRight);
  ui::testing::Click(view_.tree_control(), empty, ui::testing::MouseButton::kRight);
  ASSERT_EQ(script.menus_shown().size(), 2u);
  EXPECT_EQ(script.menus_shown()[0], (std::vector<std::string>{"Add Server", "", "Refresh"}))
      << "the backup server entry stays out";
  // The ids are written as numbers, in click order, so a changed constant shows up here.
  EXPECT_EQ(root_->commands, (std::vector<unsigned>{32823, 32808}));
  // A keyboard request over the background opens by the tree's corner.
  script.AnswerMenu(0);
  view_.OnContextMenu({-1, -1}, nullptr);
  ASSERT_EQ(script.menu_positions().size(), 3u);
  EXPECT_EQ(script.menu_positions()[2], view_.tree_control().ClientToScreen({15, 8}));
  EXPECT_EQ(root_->commands.size(), 2u) << "a dismissed menu runs nothing";
}

TEST_F(TreeInputTest, AnItemIsFocusedBeforeItsMenuAndAKeyboardMenuOpensByItsCell) {
  RecordingItem* device = DeviceRow("imagefile1", DeviceXml("imagefile1", "Vorlanset", ""));
  // Puts the selection elsewhere first; otherwise the check that the click selected the device
  // would prove nothing.
  view_.SelectRoot();
  ui::testing::ModalScript script;
  SharedPtr<SnapinItem> selectedWhileShown;
  script.AnswerMenu(1);
  ui::testing::Click(view_.tree_control(), CentreOf("imagefile1"), ui::testing::MouseButton::kRight);
  ASSERT_EQ(script.menus_shown().size(), 1u);
  EXPECT_EQ(script.menus_shown()[0], (std::vector<std::string>{"Remove Device", "Force remove Device", "Own"}));
  EXPECT_EQ(SelectedCaption(), "imagefile1");
  // The item's own command reaches it directly, without a question.
  EXPECT_EQ(device->commands, (std::vector<unsigned>{1}));
  // x = -1: 15 right and 8 below the item's cell, also through the menu key.
  const int row = view_.tree_control().FindRow(Row("imagefile1"));
  const ui::Rect cell = view_.tree_control().GetCellRect(row, 0);
  const ui::Point expected = view_.tree_control().ClientToScreen({cell.left + 15, cell.top + 8});
  script.AnswerMenu(0);
  view_.OnContextMenu({-1, -1}, Row("imagefile1"));
  script.AnswerMenu(0);
  ui::testing::PressKey(view_.tree_control(), ui::testing::Key::kMenu);
  // Position 0 belongs to the mouse click, so the two keyboard menus are at 1 and 2.
  ASSERT_EQ(script.menu_positions().size(), 3u);
  EXPECT_EQ(script.menu_positions()[1], expected);
  EXPECT_EQ(script.menu_positions()[2], expected);
  // An item without a menu shows none.
  script.AnswerMenu(1, ui::testing::kMayNotCome);
  // The root is passed as the item here, not as the background, so its refusal counts: no menu
  // opens and the number shown stays at 3.
  view_.OnContextMenu({10, 10}, view_.tree_control().FindTopRecord(SnapinItem::kServersRoot));
  EXPECT_EQ(script.menus_shown().size(), 3u);
  EXPECT_EQ(root_->commands, std::vector<unsigned>{});
}

// The removal questions and what runs, from the menu (either removal command) and from Delete.
TEST_F(TreeInputTest, RemovalQuestionsAndTheirCommands) {
  // Each question takes exactly one answer, so `answers` and `questions` have the same length in
  // each case. `commands` is what the item receives, and is empty when the removal is called off.
  struct Case {
    const char* what;
    std::string type;
    std::string storage;
    std::vector<int> answers;
    std::vector<std::string> questions;
    std::vector<unsigned> commands;
  };
  const std::string first = "Do you want to remove Device dev?";
  const std::string child = "Device dev uses another Device as Storage, do you want to remove Child Device base too?";
  const std::string target = "(the target question)";  // names the case's own server
  // The questions come in a fixed order: device, child, target. No to the first ends it without a
  // command. With a child, Yes to it gives 33953 and No gives 32838; a Yes to the target question
  // turns these into 33955 and 33954. The row with "duplane" shows that the case of the type name
  // does not matter.
  const std::vector<Case> cases = {
      {"plain device", "Vorlanset", "", {kYes}, {first}, {33953}},
      {"plain device, No", "Vorlanset", "", {kNo}, {first}, {}},
      {"mirrored, Yes and Yes", "Duplane", "", {kYes, kYes}, {first, target}, {33955}},
      {"mirrored, Yes and No", "duplane", "", {kYes, kNo}, {first, target}, {33953}},
      {"mirrored, No", "Duplane", "", {kNo}, {first}, {}},
      {"with a child, Yes and Yes", "Vorlanset", "base", {kYes, kYes}, {first, child}, {33953}},
      {"with a child, Yes and No", "Vorlanset", "base", {kYes, kNo}, {first, child}, {32838}},
      {"mirrored with a child, all Yes", "Duplane", "base", {kYes, kYes, kYes}, {first, child, target}, {33955}},
      {"mirrored with a child, Yes No Yes", "Duplane", "base", {kYes, kNo, kYes}, {first, child, target}, {33954}},
  };
  int server = 0;
  for (const Case& c : cases) {
    for (const char* how : {"menu", "force menu", "Delete"}) {
      SCOPED_TRACE(std::string(c.what) + " through " + how);
      const std::string address = "127.0.2." + std::to_string(++server);
      RecordingItem* device = DeviceRow("dev", DeviceXml("dev", c.type, c.storage), true, address.c_str());
      std::vector<std::string> questions = c.questions;
      // The host text contains the run's address, so the placeholder can be replaced only once the
      // device row exists.
      for (std::string& question : questions) {
        if (question == target) {
          question = "Do you want to remove Target iqn.2026-12.test:dev from Host " +
                     device->GetHostID().GetValueText() + "?";
        }
      }
      // A new script for each run, so the dialogs shown and the answers left over belong to this
      // run alone.
      ui::testing::ModalScript script;
      for (int answer : c.answers) script.AnswerTaskDialog(ui::testing::PressButton(answer));
      // Converted to a string because comparing two `const char*` values would compare addresses.
      if (std::string(how) == "Delete") {
        // Delete acts on the selected row, so the row is selected first; the right click in the
        // other branch does that by itself.
        Select("dev");
        ui::testing::PressKey(view_.tree_control(), ui::testing::Key::kDelete);
        EXPECT_EQ(device->actions, std::vector<int>{}) << "a device's Delete is its removal";
      } else {
        script.AnswerMenu(std::string(how) == "menu" ? kRemoveDeviceCommand : kForceRemoveDeviceCommand);
        ui::testing::Click(view_.tree_control(), CentreOf("dev"), ui::testing::MouseButton::kRight);
      }
      EXPECT_EQ(Questions(script), questions);
      // The table holds the result of the plain command and of Delete. Only the case "with a
      // child, Yes and No" differs through the force menu: 32884 in place of 32838.
      std::vector<unsigned> expected = c.commands;
      // The clicked command stays when only the device itself goes.
      if (expected == std::vector<unsigned>{32838} && std::string(how) == "force menu") expected = {32884};
      EXPECT_EQ(device->commands, expected);
      // An answer left over would mean that an expected question never came.
      EXPECT_EQ(script.unanswered(), 0);
      // The next run inserts another "dev", and Row() would find this one first if it stayed.
      view_.RemoveDataItem(view_.DataItemOf(Row("dev")));
    }
  }
}

TEST_F(TreeInputTest, ADeviceOfAnotherDeviceAndAMirrorWithoutConnection) {
  // The server does not list a device "whole"; the parent name alone is enough to keep "part" from
  // being removed.
  RecordingItem* part = DeviceRow("part", DeviceXml("part", "Vorlanset", "", "whole"));
  ui::testing::ModalScript script;
  Select("part");
  // Called directly, not through a key press, so that the return value can be checked.
  EXPECT_TRUE(view_.OnTreeKeyDown(ui::vk::kDelete)) << "the key is used up";
  script.AnswerMenu(kRemoveDeviceCommand);
  // The menu still offers the removal, but choosing it neither asks a question nor passes a
  // command to the item.
  ui::testing::Click(view_.tree_control(), CentreOf("part"), ui::testing::MouseButton::kRight);
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  EXPECT_TRUE(part->commands.empty());
  // A mirror whose item has no connection names an empty server.
  RecordingItem* mirror = DeviceRow("mirror", DeviceXml("mirror", "Duplane", ""), false, "127.0.0.2");
  Select("mirror");
  script.AnswerTaskDialog(ui::testing::PressButton(kYes));
  script.AnswerTaskDialog(ui::testing::PressButton(kYes));
  // Unlike the refused Delete above, which returned true, a Delete that went through its questions
  // returns false.
  EXPECT_FALSE(view_.OnTreeKeyDown(ui::vk::kDelete));
  ASSERT_EQ(script.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script.task_dialogs_shown()[0].title, "Remove Device");
  // The host text is empty, so nothing stands between "Host " and the question mark. The command
  // still includes the target, as it does with a connection.
  EXPECT_EQ(script.task_dialogs_shown()[1].content,
            "Do you want to remove Target iqn.2026-12.test:mirror from Host ?");
  EXPECT_EQ(mirror->commands, (std::vector<unsigned>{33955}));
}

TEST_F(TreeInputTest, KeysOnEachKindAndTheDoubleClick) {
  RecordingItem* device = DeviceRow("dev", DeviceXml("dev", "Vorlanset", ""));
  // Finds the connection that DeviceRow has just put in the store under its default address, so
  // that call has to come first.
  RecordingItem* server = new RecordingItem(SnapinItem::kServer, GetConnectionsStorage().FindConnection(HostID("", "127.0.0.1", "3261")), {});
  view_.InsertItem(nullptr, SnapinItem::kServer, SharedPtr<SnapinItem>(server));
  RecordingItem* target = new RecordingItem(SnapinItem::kTarget, {}, {});
  view_.InsertItem(nullptr, SnapinItem::kTarget, SharedPtr<SnapinItem>(target));
  // The three items without a device have different kinds and thus different captions, which lets
  // Select() tell them apart.
  for (RecordingItem* item : {device, server, target, root_}) {
    SCOPED_TRACE(item->GetDisplayName());
    Select(item->GetDisplayName());
    ui::testing::PressKey(view_.tree_control(), ui::testing::Key::kInsert);
    ui::testing::PressKey(view_.tree_control(), ui::testing::Key::kEnter);
    // A device's Delete would open the removal question, and no script is waiting here to answer
    // it.
    if (item != device) ui::testing::PressKey(view_.tree_control(), ui::testing::Key::kDelete);
    // The actions are listed in the order of the keys: Insert gives 0, Enter 2 and Delete 1.
    EXPECT_EQ(item->actions, item == device ? (std::vector<int>{0, 2}) : (std::vector<int>{0, 2, 1}));
    EXPECT_TRUE(item->commands.empty());
  }
  // The double click: the handler first; else the selected row toggles.
  std::vector<std::string> offered;
  // The handler holds this by reference, so changing it later changes the answer of the handler
  // already installed.
  bool take = true;
  view_.SetDoubleClickHandler([&](const SharedPtr<SnapinItem>& item) {
    offered.push_back(item.Get() != nullptr ? item->GetDisplayName() : "(none)");
    return take;
  });
  Select("dev");
  EXPECT_TRUE(view_.OnTreeDoubleClick(CentreOf("dev")));
  take = false;
  // Gives the server row something to expand. The new parent is still collapsed, so the row count
  // taken below leaves this child out.
  RecordingItem* child = new RecordingItem(SnapinItem::kDevice, {}, {});
  LVConsoleTreeCtrlRecord* parent = Row(server->GetDisplayName());
  view_.InsertItem(parent, SnapinItem::kDevice, SharedPtr<SnapinItem>(child));
  view_.tree_control().Populate();
  Select(server->GetDisplayName());
  const int rows = view_.tree_control().GetRowCount();
  EXPECT_TRUE(view_.OnTreeDoubleClick(CentreOf(server->GetDisplayName())));
  EXPECT_EQ(view_.tree_control().GetRowCount(), rows + 1) << "expanded";
  EXPECT_TRUE(view_.OnTreeDoubleClick(CentreOf(server->GetDisplayName())));
  EXPECT_EQ(view_.tree_control().GetRowCount(), rows) << "collapsed again";
  // The selection is still on the server row, so a double click on "dev" toggles nothing once the
  // handler has declined.
  EXPECT_FALSE(view_.OnTreeDoubleClick(CentreOf("dev"))) << "not on the selected row";
  // Four double clicks and four offers: the handler is asked even when the click is off the
  // selected row.
  EXPECT_EQ(offered.size(), 4u);
  EXPECT_EQ(offered[0], "dev");
}

}  // namespace
