#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/shell/command_table.h"
#include "console/shell/console_images.h"
#include "platform/ui/app/application.h"
#include "platform/ui/images/image_manager.h"

namespace {

// One application for the test program: the theme is read through it.
void RunningApplication() {
  static ui::Application* application = ui::Application::Current() == nullptr ? new ui::Application({"console_shell_tests"}) : nullptr;
  (void)application;
}

TEST(ConsoleImages, EveryThemeNameOfTheTableIsAnIconTheThemeHasAndEachNumberIsNamedOnce) {
  RunningApplication();
  std::set<uint32_t> numbers;
  for (const ui::ThemeIconName& row : ConsoleThemeIcons()) {
    EXPECT_TRUE(numbers.insert(row.image).second) << row.image << " is named twice";
    EXPECT_TRUE(ui::HasThemeIcon(row.name)) << row.image << ": the theme has no " << std::string(row.name);
  }
}

TEST(ConsoleImages, TheConsolesNumbersAreDrawnFromTheThemeOnceInstalled) {
  RunningApplication();
  UseConsoleThemeIcons();
  const CommandTable table;
  const int32_t refresh = table.ImageForCommand(32814);
  ASSERT_EQ(refresh, 327);
  const ui::Image picture = ui::ResourceIcons().Get(static_cast<uint32_t>(refresh), 16);
  ASSERT_FALSE(picture.IsNull()) << "refresh has a picture";
  EXPECT_EQ(picture.size(), (ui::Size{16, 16}));
  EXPECT_FALSE(ui::ResourceIcons().Get(327, 24, ui::ImageState::kDisabled).IsNull());
}

}  // namespace
