// The About box over the console's shipped plug-ins, and the splash screen with its progress
// animation, as real windows under the offscreen platform.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "build_tree_paths.h"
#include "console/pages/controls/picture_ex.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/about_dialog.h"
#include "console/shell/console_splash_dialog.h"
#include "foundation/delegates/plugin_info.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/picture.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

class AboutAndSplash : public ::testing::Test {
 protected:
  // Both tests compare literal English texts such as "Registered UI Plugins", so the language is
  // fixed once for the suite before either builds a window.
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
};

TEST_F(AboutAndSplash, TheAboutBoxShowsTheProductAndListsTheLoadedPluginsButTheUnknownOne) {
  // A manager of the test's own, filled from the build tree. The dialog further down is given this
  // same object, so its list can be compared with `loaded`.
  PluginsManager plugins;
  plugins.LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
  std::set<std::string> loaded;
  for (int index = 0; index < plugins.GetPluginCount(); ++index) loaded.insert(plugins.GetPluginInfo(index)->GetName());
  // Guards the comparison at the end: were this name not loaded, erasing it from `expected` would
  // change nothing and the test could not show that the dialog leaves it out.
  ASSERT_TRUE(loaded.count(CAboutDlg::kUnknownPluginName)) << "the built-in plug-in is among those loaded";
  // The description check for this plug-in sits under an `if` on the row's name and would pass
  // unnoticed without such a row. This line and the final set comparison make sure the row is
  // there.
  ASSERT_TRUE(loaded.count("Duplane"));

  ui::testing::ModalScript script;
  std::set<std::string> listed;
  // Registered before DoModal(), which returns only once the dialog has ended, so the checks have
  // to run from inside it. A failed ASSERT in here leaves the lambda only, not the test.
  script.AnswerDialog([&](ui::Dialog& about) {
    EXPECT_EQ(about.GetText(), "About Lumivane Management Console");
    EXPECT_EQ(about.GetDlgItemText(CAboutDlg::kProductName), "Lumivane Management Console for Windows");
    EXPECT_EQ(about.GetDlgItemText(CAboutDlg::kVersion), "Version  8.0.0.9928");
    EXPECT_FALSE(about.GetDlgItemText(CAboutDlg::kNotice).empty());
    EXPECT_EQ(about.GetDlgItemText(CAboutDlg::kPluginsCaption), "Registered UI Plugins");
    auto* banner = about.GetControl<ui::Picture>(CAboutDlg::kBanner);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetImageSize(), (ui::Size{400, 82})) << "the banner picture of the program's resources";
    auto* list = about.GetControl<ui::ListView>(CAboutDlg::kPluginsList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetColumnText(0), "Name");
    EXPECT_EQ(list->GetColumnWidth(0), 130);
    EXPECT_EQ(list->GetColumnText(1), "Version");
    EXPECT_EQ(list->GetColumnWidth(1), 70);
    EXPECT_EQ(list->GetColumnText(2), "Description");
    EXPECT_EQ(list->GetColumnWidth(2), 200);
    for (int row = 0; row < list->GetItemCount(); ++row) {
      listed.insert(list->GetItemText(row, 0));
      EXPECT_EQ(list->GetItemText(row, 1), "1.0") << list->GetItemText(row, 0);
      const std::string description = list->GetItemText(row, 2);
      EXPECT_FALSE(description.empty()) << list->GetItemText(row, 0);
      // Searching backwards from position 0 can match only at the very start: the result is 0 for
      // a text that begins with " * " and npos for any other.
      EXPECT_NE(description.rfind(" * ", 0), 0u) << "a text description is shown as it is: " << description;
      if (list->GetItemText(row, 0) == "Duplane") {
        EXPECT_EQ(description, "Virtual disks mirrored between storage servers");
      }
    }
    EXPECT_TRUE(ui::testing::SaveScreenshot(about, ui::testing::ScreenshotPath("console_shell", "about_box")));
    // Ends the modal run, so that DoModal() returns and the comparison of `listed` can follow.
    about.EndDialog(ui::id::kOk);
  });
  CAboutDlg(plugins, nullptr).DoModal();
  EXPECT_EQ(script.unanswered(), 0);
  // Comparing whole sets catches both a missing and a surplus plug-in, whatever the order of the
  // rows. A name listed twice would not show, as the set keeps one.
  std::set<std::string> expected = loaded;
  expected.erase(CAboutDlg::kUnknownPluginName);
  EXPECT_EQ(listed, expected);
}

TEST_F(AboutAndSplash, TheSplashPlaysTheProgressAnimationInItsBand) {
  os::ManualClock clock;
  // In place before the splash is made, so the animation is timed by the manual clock from its
  // start. Being declared earlier, the clock and its override also outlive the splash.
  os::ScopedClockOverride use_clock(clock);
  ConsoleSplashDialog splash;
  ASSERT_TRUE(splash.Show(nullptr));
  EXPECT_TRUE(splash.HasPicture());
  EXPECT_EQ(splash.GetPopupSize(), (ui::Size{500, 330})) << "the pop-up takes its picture's size";
  const PictureEx* animation = splash.GetAnimation();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->id(), ConsoleSplashDialog::kAnimationId);
  EXPECT_EQ(animation->GetRect().left, 195);
  EXPECT_EQ(animation->GetRect().top, 270);
  ASSERT_TRUE(animation->IsPlaying());
  EXPECT_EQ(animation->FrameCount(), 11);
  // The starting frame is read rather than taken to be 0. The modulo below covers a wrap: from
  // frame 10 the next one is (10 + 1) % 11 = 0.
  const int first = animation->CurrentFrame();
  clock.Advance(500);
  // No message loop runs in this test, so after the clock is moved the waiting messages are
  // handled by hand before the frame is read again.
  ui::ProcessPendingMessages();
  EXPECT_EQ(animation->CurrentFrame(), (first + 1) % 11) << "each frame shows for its 500 ms";
  EXPECT_TRUE(ui::testing::SaveScreenshot(splash, ui::testing::ScreenshotPath("console_shell", "splash_animation")));
  splash.Close();
}

}  // namespace
