// The tree of a real storage node on loopback: the controller refreshes the server through the
// control protocol, and the tree shows its targets and image-file devices as a user sees them.

#include <gtest/gtest.h>

#include "build_tree_paths.h"

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_page.h"
#include "console/model/device_types_registry.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/target.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/shell/tree/tests/tree_fixture.h"
#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "platform/os/tests/temp_folder.h"
#include "console/shell/controls/help_and_tools.h"
#include "console/shell/panes/console_properties_pane.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/desktop/help.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// The main window as the controller sees it: the tree under test, no details view of pages.
class TreeFrame : public CMainFrame {
 public:
  explicit TreeFrame(ConsoleTreeView& tree) : tree_(tree) {}
  IConsoleTreeViewController* GetTreeView() override { return &tree_; }
  IConsoleSnapInsViewController* GetDetailsView() override { return nullptr; }
  SharedPtr<ConsolePage> GetActivePage() const override { return {}; }
  void AddNotificationView(IConsoleNotificationView*) override {}
  void ShowPaneForSelection(const SharedPtr<SnapinItem>&) override {}

 private:
  ConsoleTreeView& tree_;
};

class TreeOfARealServerTest : public tree_testing::TreeTest {
 protected:
  static void SetUpTestSuite() {
    TreeTest::SetUpTestSuite();
    InstallWizardExpressionItems();
    CLVConnectTransformTo::LoadTable();
  }
  void SetUp() override {
    TreeTest::SetUp();
    // The device types, states and icons of the shipped plug-in descriptions.
    FreeDeviceTypesRegistry();
    GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
    GetPluginsManager().SetLanguage("en-us");
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    connection_ = GetConnectionsStorage().FindConnection(host_);
    GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection_);
    controller_.SetMainFrame(&frame_views_);
  }
  void TearDown() override {
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
    DestroyPluginsManager();
    TreeTest::TearDown();
  }
  void AddImageDevice(const std::string& name) {
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, name, "C:\\" + name + ".img", 1));
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  TreeFrame frame_views_{view_};
};

TEST_F(TreeOfARealServerTest, TheServerWithItsTargetsAndImageFileDevices) {
  // Beside the node's demo disk: a second target with an alias and a device, and a device in
  // no target.
  AddImageDevice("imagefile2");
  AddImageDevice("imagefile3");
  CLVResponse response;
  const std::string second = "iqn.2026-12.local.lumivane:tree-second";
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, second, "Lab <B> & Co", false, "", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, second, "imagefile2", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();

  view_.OnInitialUpdate();
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  controller_.UpdateHostInTree(host_);
  ExpandAll();
  const std::vector<std::string> rows = Rows();
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[0], "0 Lumivane Servers");
  EXPECT_EQ(rows[1], "1 " + host_.GetValueText());
  LVConsoleTreeCtrlRecord* lab = Row("Lab <B> & Co");
  ASSERT_NE(lab, nullptr);
  EXPECT_NE(lab->GetItem(0)->markup.find(">Lab &lt;B&gt; &amp; Co </TextBlock>"), std::string::npos);
  ASSERT_NE(Row("imagefile2"), nullptr);
  EXPECT_EQ(Row("imagefile2")->parent(), lab);
  // The device in no target hangs below the server, greyed.
  LVConsoleTreeCtrlRecord* loose = Row("imagefile3");
  ASSERT_NE(loose, nullptr);
  ASSERT_NE(loose->parent(), nullptr);
  EXPECT_EQ(static_cast<LVConsoleTreeCtrlRecord*>(loose->parent())->kind(), SnapinItem::kServer);
  EXPECT_NE(loose->GetItem(0)->markup.find("#86909c"), std::string::npos);
  EXPECT_EQ(Row("imagefile2")->GetItem(0)->markup.find("#86909c"), std::string::npos);
  // Devices show their plug-in's picture.
  EXPECT_GE(loose->image_index(), 0);

  view_.SelectServer(host_);
  EXPECT_TRUE(ui::testing::SaveScreenshot(frame_, ui::testing::ScreenshotPath("tree", "server_with_targets")));
}

// The user's input on the tree of the real server: the background menu, the removal question
// of a real device from the Delete key, help for the selected server, and the server's texts in
// a properties pane.
TEST_F(TreeOfARealServerTest, InputHelpAndPanesOnTheRealServer) {
  AddImageDevice("imagefile3");
  CLVResponse response;
  const std::string second = "iqn.2026-12.local.lumivane:tree-input";
  const std::string alias = "<Hyperlink Tag='9'>Lab</Hyperlink> & 'C'";
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, second, alias, false, "", 0), 0) << response.GetDescription();
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  view_.OnInitialUpdate();
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  controller_.UpdateHostInTree(host_);
  ExpandAll();
  ASSERT_NE(Row("imagefile3"), nullptr);

  ui::testing::ModalScript script;
  // The background.
  script.AnswerMenu(0);
  const ui::Rect last = view_.tree_control().GetRowRect(view_.tree_control().GetRowCount() - 1);
  ui::testing::Click(view_.tree_control(), {(last.left + last.right) / 2, last.bottom + 20}, ui::testing::MouseButton::kRight);
  ASSERT_EQ(script.menus_shown().size(), 1u);
  EXPECT_EQ(script.menus_shown()[0], (std::vector<std::string>{"Add Server", "", "Refresh"}));
  // Delete on the real device asks for it by its name; No keeps it.
  script.AnswerTaskDialog(ui::testing::PressButton(7));
  Select("imagefile3");
  ui::testing::PressKey(view_.tree_control(), ui::testing::Key::kDelete);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Do you want to remove Device imagefile3?");
  EXPECT_NE(connection_->FindDevice("imagefile3").Get(), nullptr);

  // Help for the selected server: its product's topic, recorded in place of the desktop.
  std::vector<std::string> opened;
  const ui::DesktopOpener previous = ui::SetDesktopOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  view_.SelectServer(host_);
  ASSERT_TRUE(OpenHelp(view_.GetSelectedItem().Get()));
  ui::SetDesktopOpener(previous);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], ui::HelpTopicLocation(HelpTopicFor(view_.GetSelectedItem().Get())));
  EXPECT_EQ(opened[0].rfind(GetConfigurationManager().GetHelpFolder(), 0), 0u) << opened[0];

  // The target's alias as the server keeps it, in a properties pane: text, never a link.
  const SharedPtr<Target> target = connection_->FindTarget(second);
  ASSERT_NE(target.Get(), nullptr);
  ConsolePropertiesPane pane;
  ASSERT_TRUE(pane.Create(&frame_, 70, ui::Rect::FromSize(0, 0, 360, 160)));
  std::vector<std::string> clicked;
  pane.SetLinkClickHandler([&](ui::markup::Element& link, ui::markup::EventArgs&) { clicked.push_back(link.tag()); });
  pane.AddGroup(target->GetAlias(), false);
  pane.AddProperty(1, "Alias", target->GetAlias(), false);
  pane.AddPropertyEx(2, "Name", target->GetAlias(), false, nullptr, true, 3);
  pane.Localize();
  pane.Render();
  ASSERT_NE(pane.GetMarkupElement(), nullptr) << pane.GetMarkupText();
  EXPECT_EQ(pane.GetMarkupText().find("<Hyperlink Tag='9'>"), std::string::npos);
  EXPECT_NE(pane.GetMarkupText().find("&lt;Hyperlink Tag=&apos;9&apos;&gt;Lab&lt;/Hyperlink&gt; &amp; &apos;C&apos;"),
            std::string::npos) << pane.GetMarkupText();
  EXPECT_TRUE(ui::testing::SaveScreenshot(pane, ui::testing::ScreenshotPath("tree", "alias_in_properties")));
  EXPECT_TRUE(clicked.empty());
}

}  // namespace
