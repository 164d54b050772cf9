#pragma once

// The base of the wizard controls' tests against a whole storage node in the test's process on
// 127.0.0.1, with the mirror plug-in's image folders "images" (C:\images) and "My Computer" (all
// drives): the node logged in as root on the facade's main connection, the test plug-in module
// "Wizards" loaded by the plug-in manager, the console's controller, and a sheet of described
// pages that works with the node and that plug-in. Header-only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/e2e/tests/wizard_console_setup.h"
#include "console/wizards/controls/tests/page_support.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"

class NodePageTest : public ::testing::Test {
 protected:
  // The device type the file selector's browser is opened for.
  static constexpr char kBrowsedType[] = "Wizard Disk";

  static void SetUpTestSuite() {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("wizarddisk", 0, kBrowsedType, "Vorlanset", {}, kBrowsedType, false)),
        11112);
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareConsoleForWizardPages(controller_));
    storage_service::NodeSettings settings = storage_service::testing::LoopbackNodeSettings(data_.path());
    settings.image_folders = {"*|cdfvm|My Computer|*"};
    node_ = std::make_unique<storage_service::StorageNode>(settings);
    std::string error;
    ASSERT_TRUE(node_->Start(&error)) << error;
    host_ = HostID("127.0.0.1", std::to_string(node_->control_port()));
    password_ = storage_service::testing::ReadControlPassword(data_.path());
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::Login(host_, &reply, "root", password_), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    std::filesystem::create_directories(images());
    const std::filesystem::path folder = std::filesystem::path(plugins_.path()) / "Plugins" / "wizards";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(TEST_PLUGINS_DIR) / "test_plugin_wizards.so",
                               folder / "test_plugin_wizards.so");
    manager_.LoadAllPluginsFrom(plugins_.path() + "/Plugins/");
    plugin_ = manager_.FindPluginByName("Wizards");
    ASSERT_NE(plugin_, nullptr);
    plugin_->SetLanguage("en-us");
    sheet = std::make_unique<ControlsSheet>();
    sheet->wizard.SetPlugin(plugin_);
    Context().SetParameterValue("hostName", host_.GetIPAddressText());
    Context().SetParameterValue("port", host_.GetPort().GetText());
    Context().SetParameterValue("CtxDeviceType", kBrowsedType);
  }
  void TearDown() override {
    sheet.reset();
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  WizardExecutionContext& Context() { return *sheet->wizard.GetExecutionContext(); }
  // The image folder on disk.
  std::filesystem::path images() const { return std::filesystem::path(data_.path()) / "volumes/C/images"; }
  void MakeFile(const std::string& name, std::size_t bytes) const {
    std::filesystem::create_directories((images() / name).parent_path());
    std::ofstream(images() / name, std::ios::binary) << std::string(bytes, 'x');
  }

  ConsoleFrontController controller_;
  os::testing::TempFolder data_;
  os::testing::TempFolder plugins_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  std::string password_;
  PluginsManager manager_;
  IPlugin* plugin_ = nullptr;
  // Made once the application is.
  std::unique_ptr<ControlsSheet> sheet;
};
