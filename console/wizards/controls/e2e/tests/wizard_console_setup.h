// What a fixture of these tests makes before a wizard page can show against a server: the
// described pages, the theme's icons, the expression items, the command table and the control
// client, with `controller` as the console's front controller.
#pragma once

#include <gtest/gtest.h>

#include "console/controller/console_front_controller.h"
#include "console/shell/console_images.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"

inline void PrepareConsoleForWizardPages(ConsoleFrontController& controller) {
  ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
  UseConsoleThemeIcons();
  InstallWizardExpressionItems();
  CLVConnectTransformTo::LoadTable();
  LumivaneFacade::Initialise(Profile::kConsole);
  SetFrontController(&controller);
}
