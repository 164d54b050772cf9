// What the controller's tests against a server need of the console once per program: the
// application, the command transform table, a configuration folder of their own, the English
// texts and the product catalogue.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"

inline void SetUpConsoleForTests() {
  ui::testing::TestApplication();
  CLVConnectTransformTo::LoadTable();
  static os::testing::TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
}

// The scripted answer that presses `button` of the next task dialog.
inline ui::testing::TaskDialogAnswer Press(int button) {
  ui::testing::TaskDialogAnswer answer;
  answer.button = button;
  return answer;
}

// The image files' device type, of a module that the default product admits, for tests against
// a whole node (FreeDeviceTypesRegistry takes it away).
inline void AddImageFileDeviceType() {
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image", false)),
      11111);
}
