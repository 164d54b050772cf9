// What the add-DD-device wizard's tests start from: the offscreen application, the console's
// command table, language and page templates for the suite; for each test the control client,
// a front controller and, with LoadDeduplicationPlugins, the two plug-ins the wizard takes its
// pages and its device from.
#pragma once

#include <gtest/gtest.h>

#include "console/controller/console_front_controller.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/tests/scripted_backup_plugin.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "platform/ui/testing/test_application.h"

namespace backup_wizards_testing {

// The backup plug-in with its page of the wizard (the device "dd1" and its file), the
// deduplication plug-in and its device type, by which the console knows the new device.
inline ScriptedDeduplicationPlugin* LoadDeduplicationPlugins(ScriptedBackupPlugin** backup = nullptr) {
  ScriptedBackupPlugin* pages = LoadScriptedPlugin(new ScriptedBackupPlugin());
  pages->SetPages("WzCreateDDTarget", {Answers{{"DeviceName", "dd1"}, {"file", "C:\\dd\\dd1.spdd"}}}, "add_dd");
  if (backup != nullptr) *backup = pages;
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("dddisk", 0, "DDDisk", "1", {}, "Deduplicated disk", false)),
      ScriptedDeduplicationPlugin::kModuleId);
  return LoadScriptedPlugin(new ScriptedDeduplicationPlugin());
}

inline void UnloadDeduplicationPlugins() {
  FreeDeviceTypesRegistry();
  DestroyPluginsManager();
}

class DDWizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    RegisterTargetWizardTemplates();
  }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    SetFrontController(&controller_);
  }
  void TearDown() override {
    UnloadDeduplicationPlugins();
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
  }

  ConsoleFrontController controller_;
};

}  // namespace backup_wizards_testing
