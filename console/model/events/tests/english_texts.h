// The events' tests read messages in the console's English: a configuration folder of their own
// and the localisation manager set to en-us, once per program.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include "console/services/localization/localization_manager.h"
#include "platform/os/tests/temp_folder.h"

inline void UseEnglishTexts() {
  static os::testing::TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
}
