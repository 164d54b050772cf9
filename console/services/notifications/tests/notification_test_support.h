#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "console/services/localization/localization_manager.h"
#include "console/services/localization/xml_language_set.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_application.h"
#include "platform/ui/testing/test_application.h"

namespace notification_testing {

// A notification manager over the built-in English texts, in the test application.
class NotificationTest : public ::testing::Test {
 protected:
  NotificationTest()
      : texts_({"/nonexistent-localizations/", &languageSet_, &application_}),
        manager_({[this] { return &texts_; }, "Segoe UI"}) {
    ui::testing::TestApplication();
    texts_.SetLanguage("en-us");
  }

  CXMLLanguageSet languageSet_;
  OptionsApplication application_;
  LocalizationManager texts_;
  NotificationManager manager_;
};

}  // namespace notification_testing
