#pragma once

// The suite base of the image browser's tests against a whole storage node on loopback in the
// test's process, with the mirror plug-in's image folder "images" (C:\images) and a folder of
// all drives named "My Computer": the console's set-up once per suite, and per test a node
// logged in as root on the facade's main connection, wait dialogs that run by themselves and a
// script for every other modal run. Header-only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/tests/console_for_tests.h"
#include "console/controller/wait_dialogs/testing/wait_dialogs_run.h"
#include "console/dialogs/image_browser/open_image_dialog.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/testing/modal_script.h"

class BrowserNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    storage_service::NodeSettings settings = storage_service::testing::LoopbackNodeSettings(data_.path());
    settings.image_folders = imageFolders_;
    node_ = std::make_unique<storage_service::StorageNode>(settings);
    std::string error;
    ASSERT_TRUE(node_->Start(&error)) << error;
    host_ = HostID("127.0.0.1", std::to_string(node_->control_port()));
    password_ = storage_service::testing::ReadControlPassword(data_.path());
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", password_), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    std::filesystem::create_directories(images());
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  // The image folder on disk.
  std::filesystem::path images() const { return std::filesystem::path(data_.path()) / "volumes/C/images"; }
  void MakeFile(const std::string& name, std::size_t bytes) const {
    std::ofstream(images() / name, std::ios::binary) << std::string(bytes, 'x');
  }
  OpenImageDialogParameters Parameters(int browseMode = 2) const {
    OpenImageDialogParameters parameters;
    parameters.server = host_;
    parameters.pluginName = "Vorlanset";
    parameters.browseMode = browseMode;
    return parameters;
  }
  SharedPtr<LoginCredentials> PlainLogin(const std::string& password) const {
    SharedPtr<LoginCredentials> login(new LoginCredentials);
    login->login = "root";
    login->password = password;
    return login;
  }
  // Runs the browser with `answer` inside its modal loop (a browser it leaves open is then
  // cancelled); the dialog's result.
  // A browser that ends before it shows fails the test: `answer` holds its checks.
  int Run(COpenImageDialog& dialog, std::function<void(COpenImageDialog&)> answer) {
    bool shown = false;
    script_.AnswerDialog([answer, &shown](ui::Dialog& dialog_shown) {
      shown = true;
      answer(static_cast<COpenImageDialog&>(dialog_shown));
      if (dialog_shown.result() == 0) dialog_shown.EndDialog(ui::id::kCancel);
    });
    const int result = dialog.DoModal();
    EXPECT_TRUE(shown) << "the browser ended before it showed: the test's checks never ran";
    return result;
  }

  // The node's image folders after its own "images" (a suite may change them before SetUp).
  std::vector<std::string> imageFolders_ = {"*|cdfvm|My Computer|*"};
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  std::string password_;
  ui::testing::ModalScript script_;
  WaitDialogsRun waits_;
};
