// The console's own notification manager (GetNotificationManager) over the console's
// localisation manager, which is made anew when the languages' folder changes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/localization/testing/marked_language.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"

namespace {

// The manager made before the console's texts were made anew translates with the new ones: it
// kept the old texts' address, and the next message read them after they were freed.
TEST(ConsoleNotificationManager, TranslatesWithTheTextsInUseAfterTheyWereMadeAnew) {
  ui::testing::TestApplication();
  const std::string english = GetConfigurationManager().GetLocalizationsFolder();
  ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
  NotificationManager& manager = GetNotificationManager();
  os::testing::TempFolder languages;
  ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages.path(), "de-de", "Deutsch", "DE-"));
  // The old texts' memory is taken by other data, so the new texts cannot come to lie where the
  // old ones were.
  DestroyLocalizationManager();
  std::vector<std::unique_ptr<char[]>> others;
  for (int i = 0; i < 16; ++i) others.push_back(std::make_unique<char[]>(sizeof(LocalizationManager)));
  ASSERT_TRUE(UseLocalizationsFolder(languages.path() + "/").SetLanguage("de-de"));

  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(1));
  manager.ShowError("", "Disk full", nullptr);
  ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
  DestroyNotificationManager();
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].title, "DE-Lumivane Management Console");
}

}  // namespace
