// The main window as start-up makes it over a whole storage node in the test's process, logged
// in as root, its server connected and in the general group, and the server's targets and
// devices in the tree; for the tests that drive the window's commands. Header-only.
#pragma once

#include <gtest/gtest.h>

#include "build_tree_paths.h"

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/window_thread_exchange_wait.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/console_images.h"
#include "console/shell/console_main_frame.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"
#include "console/shell/tree/tests/tree_fixture.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/testing/test_application.h"

class MainWindowOverNode : public ::testing::Test {
 protected:
  static constexpr int kTreeWidth = 340;

  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    UseConsoleThemeIcons();
    InstallWizardExpressionItems();
    CLVConnectTransformTo::LoadTable();
  }
  void SetUp() override {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    FreeDeviceTypesRegistry();
    GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
    GetPluginsManager().SetLanguage("en-us");
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    // The image files' device type, as the tree's tests know it.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image", false)), 11111);
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(StartNode());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    connection_ = GetConnectionsStorage().FindConnection(host_);
    GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection_);
    // Wide enough for the screenshots to show the rows' texts.
    GetConfigurationManager().GetViewOptions().SetTreeWidth(kTreeWidth);
    ASSERT_TRUE(OpenWindow());
  }
  void TearDown() override {
    CloseWindow();
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
    DestroyPluginsManager();
    FreeDeviceTypesRegistry();
  }

  // The node in the test's process, logged in as root on the server's main connection; a
  // fixture whose node runs elsewhere (a process of its own) starts that one instead.
  virtual ::testing::AssertionResult StartNode() {
    return console_testing::StartLoggedInNode(data_.path(), node_, host_);
  }

  // The window's end asks the application to quit, which would end every modal loop of the next
  // window at once (a wait for the UI thread behind one would never be served): it is forgotten.
  void CloseWindow() {
    frame_.reset();
    ui::testing::ForgetQuitRequest();
  }
  // The main window as start-up makes it, with the server's targets and devices in the tree.
  bool OpenWindow() {
    frame_ = std::make_unique<ConsoleMainFrame>(controller_);
    if (!frame_->CreateFrame()) return false;
    frame_->ApplyLanguage();
    frame_->Show(true);
    if (!controller_.RefreshTargetsAndDevices(host_)) return false;
    controller_.UpdateHostInTree(host_);
    Tree().tree_control().ExpandAll(true);
    return true;
  }
  ConsoleTreeView& Tree() { return *dynamic_cast<ConsoleTreeView*>(frame_->GetTreeView()); }
  // The tree's row of `caption` and `kind`, every row expanded; null when there is none.
  LVConsoleTreeCtrlRecord* FindRow(const std::string& caption, int kind) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    tree.ExpandAll(true);
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      if (record->caption() == caption && record->kind() == kind) return record;
    }
    return nullptr;
  }
  // The centre of the shown row of `caption` and `kind` in the tree's client pixels, where a
  // user double clicks it; rows stay expanded or collapsed as they are.
  ui::Point RowCentre(const std::string& caption, int kind) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      if (record->caption() == caption && record->kind() == kind) {
        const ui::Rect rect = tree.GetRowRect(row);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
      }
    }
    ADD_FAILURE() << "no row " << caption;
    return {};
  }
  // Selects the row of `kind` whose caption is `caption`.
  void Select(const std::string& caption, int kind) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    tree.ExpandAll(true);
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      if (record->caption() == caption && record->kind() == kind) {
        tree.SetFocusedRow(row);
        frame_->UpdateCommandBars();
        return;
      }
    }
    std::string rows;
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      rows.append("[").append(static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->caption()).append("]");
    }
    ADD_FAILURE() << "no row " << caption << " in " << rows;
  }

  // The console's configuration manager takes its folder once per process, so the window tests
  // of one program share one home; the model's stores start empty for each.
  static const model_testing::ScopedConfigHome& ProcessHome() {
    static const model_testing::ScopedConfigHome home;
    return home;
  }
  struct EmptyStores {
    EmptyStores() { model_testing::ScopedConfigHome::ResetStores(); }
    ~EmptyStores() { model_testing::ScopedConfigHome::ResetStores(); }
  };

  const model_testing::ScopedConfigHome& home_ = ProcessHome();
  EmptyStores stores_;
  // The window's commands wait for the node as the console's do.
  ScopedWindowThreadExchangeWait exchangeWait_;
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  std::unique_ptr<ConsoleMainFrame> frame_;
};
