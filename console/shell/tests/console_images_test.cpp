/*
 * Checks that the console's image numbers lead to real pictures, from the theme's icon names
 * through to the drawn image. The tests share the process-wide application and icon source, so
 * each one first makes sure that an application exists. Those that draw then install the console's
 * theme icons before they ask for a picture.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/shell/command_table.h"
#include "console/shell/console_images.h"
#include "platform/ui/app/application.h"
#include "platform/ui/images/blank_image.h"
#include "platform/ui/images/image_manager.h"

namespace {

// One application for the test program: the theme is read through it.
void RunningApplication() {
  // The static runs this once: it creates an application if there is none, and later calls do
  // nothing. The object is never deleted, so it outlives the tests that use it.
  static ui::Application* application = ui::Application::Current() == nullptr ? new ui::Application({"console_shell_tests"}) : nullptr;
  (void)application;
}

TEST(ConsoleImages, EveryThemeNameOfTheTableIsAnIconTheThemeHasAndEachNumberIsNamedOnce) {
  RunningApplication();
  std::set<uint32_t> numbers;
  for (const ui::ThemeIconName& row : ConsoleThemeIcons()) {
    // The second member is false when the number was already in the set, which is how a repeated
    // row shows.
    EXPECT_TRUE(numbers.insert(row.image).second) << row.image << " is named twice";
    EXPECT_TRUE(ui::HasThemeIcon(row.name)) << row.image << ": the theme has no " << std::string(row.name);
  }
}

// Every image the command table binds or the theme table names draws something, from the theme
// or from the console's own pictures, in every size and look the command bars use.
TEST(ConsoleImages, EveryImageOfTheCommandTableDrawsAPicture) {
  RunningApplication();
  UseConsoleThemeIcons();
  const CommandTable table;
  std::set<int32_t> images;
  for (const CommandTableRow& row : table.Rows()) {
    // -1 marks a row without an image; cast to unsigned below, it would ask for picture
    // 4294967295.
    if (row.image != -1) images.insert(row.image);
  }
  for (const ui::ThemeIconName& row : ConsoleThemeIcons()) {
    images.insert(static_cast<int32_t>(row.image));
  }
  // With an empty set the loops below would check nothing and the test would still pass.
  ASSERT_FALSE(images.empty());
  for (const int32_t image : images) {
    for (const int size : ui::ImageManager::kIconSizes) {
      for (const ui::ImageState state : {ui::ImageState::kNormal, ui::ImageState::kDisabled}) {
        const ui::Image picture =
            ui::ResourceIcons().Get(static_cast<uint32_t>(image), size, state);
        EXPECT_FALSE(ui::IsBlank(picture))
            << "image " << image << " at " << size << " px draws nothing";
        EXPECT_EQ(picture.size(), (ui::Size{size, size})) << image;
      }
    }
  }
}

TEST(ConsoleImages, TheConsolesNumbersAreDrawnFromTheThemeOnceInstalled) {
  RunningApplication();
  UseConsoleThemeIcons();
  const CommandTable table;
  const int32_t refresh = table.ImageForCommand(32814);
  // Ties the command to image 327, the number the last check uses directly.
  ASSERT_EQ(refresh, 327);
  const ui::Image picture = ui::ResourceIcons().Get(static_cast<uint32_t>(refresh), 16);
  ASSERT_FALSE(picture.IsNull()) << "refresh has a picture";
  EXPECT_EQ(picture.size(), (ui::Size{16, 16}));
  EXPECT_FALSE(ui::ResourceIcons().Get(327, 24, ui::ImageState::kDisabled).IsNull());
}

}  // namespace
