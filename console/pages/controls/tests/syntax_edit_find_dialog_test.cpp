// The log viewers' find dialog in a real window under the offscreen platform, owned by a syntax
// editor standing in for the log view: the history it offers, where it opens, and the owner's
// search that its buttons and keys reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/configuration_manager.h"
#include "console/pages/controls/syntax_edit_find_dialog.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/services/options/options_history.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/syntax_edit/syntax_edit.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

class RecordedSearch : public ILogViewSearch {
 public:
  void FindNext(const ui::FindSettings& settings) override { found.push_back(settings); }
  void ResetSearch() override { ++resets; }

  std::vector<ui::FindSettings> found;
  int resets = 0;
};

class DownloadsLogFindDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { controls_testing::PrepareConsole(); }
  void SetUp() override {
    OptionsHistory& history = GetConfigurationManager().GetHistoryOptions();
    history.AddHistoryValue(CSyntaxEditFindDialog::kHistoryName, "beta");
    history.AddHistoryValue(CSyntaxEditFindDialog::kHistoryName, "alpha");
    // An empty text in the list, as one read from an older configuration could be.
    history.GetHistory(CSyntaxEditFindDialog::kHistoryName)->push_back("");
    ASSERT_TRUE(editor_.Create(&host_, 100, "", ui::Rect::FromSize(20, 30, 500, 380), ui::style::kVisible));
    editor_.SetText("first line\nsecond line with beta\n");
    ASSERT_TRUE(dialog_.Create());
  }
  void Show() {
    dialog_.ShowDialog();
    ui::ProcessPendingMessages();
  }
  void ExpectAtTheEditorsTopRight() {
    const ui::Rect owner = editor_.GetScreenRect();
    const ui::Rect shown = dialog_.GetScreenRect();
    EXPECT_EQ(shown.right, owner.right) << shown.left << "," << shown.top;
    EXPECT_EQ(shown.top, owner.top) << shown.left << "," << shown.top;
    EXPECT_GT(shown.Width(), 100) << "its size is kept";
  }

  controls_testing::HostWindow host_{800, 600};
  ui::SyntaxEdit editor_;
  RecordedSearch search_;
  CSyntaxEditFindDialog dialog_{editor_, search_};
};

TEST_F(DownloadsLogFindDialogTest, OpensAtTheOwnersTopRightWithTheEarlierTextsWithoutEmpties) {
  Show();
  EXPECT_TRUE(dialog_.IsShown());
  EXPECT_EQ(dialog_.GetHistory(), (std::vector<std::string>{"alpha", "beta"}));
  ExpectAtTheEditorsTopRight();
  dialog_.SetSettings({"beta", false, false, true});
  EXPECT_TRUE(ui::testing::SaveScreenshot(dialog_, ui::testing::ScreenshotPath("dialogs", "log_find_dialog")));

  // The main window moved: the next showing follows the owner.
  dialog_.HideDialog();
  host_.Move(ui::Rect::FromSize(260, 180, 800, 600));
  ui::ProcessPendingMessages();
  Show();
  ExpectAtTheEditorsTopRight();
}

TEST_F(DownloadsLogFindDialogTest, FindNextAndCloseReachTheOwnersSearch) {
  Show();
  const ui::FindSettings settings{"beta", true, true, false};
  dialog_.SetSettings(settings);
  ui::testing::PressKey(dialog_, ui::testing::Key::kEnter);
  dialog_.WindowProc(ui::msg::kCommand, CSyntaxEditFindDialog::kFindNextId, 0);
  EXPECT_EQ(search_.found, (std::vector<ui::FindSettings>{settings, settings}));

  ui::testing::PressKey(dialog_, ui::testing::Key::kEscape);
  ui::ProcessPendingMessages();
  EXPECT_EQ(search_.resets, 1);
  EXPECT_FALSE(dialog_.IsShown());
  EXPECT_FALSE(dialog_.IsVisible());

  // The log view searched again and kept the text: the next showing offers it first.
  GetConfigurationManager().GetHistoryOptions().AddHistoryValue(CSyntaxEditFindDialog::kHistoryName, "gamma");
  Show();
  EXPECT_EQ(dialog_.GetHistory().front(), "gamma");
  dialog_.WindowProc(ui::msg::kCommand, CSyntaxEditFindDialog::kCancelId, 0);
  EXPECT_EQ(search_.resets, 2);
  EXPECT_FALSE(dialog_.IsVisible());
}

}  // namespace
