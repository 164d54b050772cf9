// The server log page in the main window over a whole storage node: the node's logs listed, one
// downloaded and shown, its bytes those of the node's file; another not downloaded yet says so;
// the page's find dialog goes into the tray with the window and comes back with it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/pages/server/host_log_page.h"
#include "console/services/options/options_application.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "control_client/logs/logs_info.h"
#include "platform/os/file_system.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window_state.h"

namespace {

// Binary mode keeps the "\r\n" line ends as stored, which the byte comparison with the node's log
// relies on. A file that can't be opened gives an empty string, not an error.
std::string Content(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class LogPagesOverNode : public MainWindowOverNode {
 protected:
  // The front controller is set before the base builds its part and cleared only after the base
  // has torn it down, so it is in place for the whole time between. Keep the two orders mirrored.
  void SetUp() override {
    SetFrontController(&controller_);
    MainWindowOverNode::SetUp();
  }
  void TearDown() override {
    MainWindowOverNode::TearDown();
    SetFrontController(nullptr);
  }
  // The server's row selected and its log tab brought to the front.
  HostLogPage* ShowLogPage() {
    // The first server row takes the focus before the page is asked for, since the details view
    // follows the tree. The result is null when the page selected isn't a HostLogPage, so callers
    // assert on it before use.
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      if (static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->kind() == SnapinItem::kServer) {
        tree.SetFocusedRow(row);
        break;
      }
    }
    const SharedPtr<IConsoleSnapInView> page = frame_->GetDetailsView()->SelectPage(HostLogPage::kPageId);
    return dynamic_cast<HostLogPage*>(page.Get());
  }
  // The whole text must match, so "service.log" doesn't stop at "service.log.1". The result is a
  // position in the selector, or -1 when no entry has that text.
  int IndexOf(HostLogPage& page, const std::string& text) {
    for (int i = 0; i < page.toolBar().ComboGetCount(HostLogPage::kSelectorId); ++i) {
      if (page.toolBar().ComboGetText(HostLogPage::kSelectorId, i) == text) return i;
    }
    return -1;
  }
  void Choose(HostLogPage& page, int position) {
    page.toolBar().ComboSetCurSel(HostLogPage::kSelectorId, position);
    // Setting the selection is followed by the command message a user's choice would bring: the
    // selector's id in the low word, the change code in the high word. The shift binds tighter
    // than the "|", so only the code is moved.
    page.Send(ui::msg::kCommand, static_cast<uintptr_t>(HostLogPage::kSelectorId | ui::cmd::kComboSelChange << 16), 0);
  }
};

TEST_F(LogPagesOverNode, TheServerLogPageListsDownloadsAndShowsTheNodesLog) {
  const std::string served = data_.path() + "/logs/service.log.1";
  std::string content;
  for (int line = 0; line < 300; ++line) {
    content.append("2026-12-19 10:00:").append(std::to_string(10 + line % 50)).append(" target ").append(
        std::to_string(line)).append(": login accepted\r\n");
  }
  // The log is written before the refresh, so that the list fetched from the node can name it.
  ASSERT_EQ(os::ReplaceFileContent(served, content), os::kErrorSuccess);
  ASSERT_TRUE(controller_.RefreshLogFiles(host_));

  HostLogPage* page = ShowLogPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsVisible());
  const int rotated = IndexOf(*page, "service.log.1");
  const int current = IndexOf(*page, "service.log");
  ASSERT_GE(rotated, 0);
  ASSERT_GE(current, 0);

  Choose(*page, rotated);
  EXPECT_EQ(page->viewer().GetText(),
            "Log File has not been downloaded yet, refresh Log File pressing \"Refresh\"");
  // Choosing a log only showed the notice; this call fetches the chosen one, and the selector must
  // still stand on it afterwards.
  page->UpdateLog();
  EXPECT_EQ(page->toolBar().ComboGetCurSel(HostLogPage::kSelectorId), rotated) << "the chosen log stays chosen";
  ASSERT_TRUE(page->viewer().IsFileOpen());
  EXPECT_EQ(page->viewer().GetRowText(1), "2026-12-19 10:00:10 target 0: login accepted");
  // The expected count is the viewer's window size, not the 300 lines written.
  EXPECT_EQ(page->viewer().GetRowCount(), CXTPSyntaxEditCtrlEx::kWindowLines);
  // The selector position serves as the index into the entries too, so both must keep the same
  // order.
  const SharedPtr<LVLog> entry = connection_->GetLogsInfo()->Entries()[static_cast<size_t>(rotated)];
  EXPECT_EQ(Content(entry->localPath), content) << "the copy holds the node's bytes";
  EXPECT_TRUE(page->toolBar().IsControlEnabled(HostLogPage::kSaveCommand));
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "server_log")));

  // Having one log downloaded must not carry over to another: the notice returns and Save is
  // disabled.
  Choose(*page, current);
  EXPECT_EQ(page->viewer().GetText(),
            "Log File has not been downloaded yet, refresh Log File pressing \"Refresh\"");
  EXPECT_FALSE(page->toolBar().IsControlEnabled(HostLogPage::kSaveCommand));
}

TEST_F(LogPagesOverNode, TheFindDialogGoesIntoTheTrayWithTheWindowAndComesBack) {
  HostLogPage* page = ShowLogPage();
  ASSERT_NE(page, nullptr);
  page->viewer().ShowFindDialog();
  CSyntaxEditFindDialog& dialog = page->viewer().findDialog();
  ASSERT_TRUE(dialog.IsVisible());
  // Checked first, because the steps below are about the tray and would prove nothing about it
  // without one.
  ASSERT_TRUE(frame_->CanUseTray()) << "the console's default options allow the tray";
  frame_->MinimizeToTray();
  EXPECT_FALSE(dialog.IsVisible());
  frame_->RestoreFromTray();
  EXPECT_TRUE(dialog.IsVisible());
}

// Keeps the codes the main window tells its visibility listeners.
class VisibilityCodes : public IConsoleNotificationView {
 public:
  void OnMainWindowShow(int command) override { codes.push_back(command); }
  std::vector<int> codes;
};

TEST_F(LogPagesOverNode, APlainMinimiseHidesTheFindDialogAndTheWayBackShowsItAndListenersHearBoth) {
  VisibilityCodes listener;
  controller_.RegisterVisibilityListener(&listener);
  HostLogPage* page = ShowLogPage();
  ASSERT_NE(page, nullptr);
  page->viewer().ShowFindDialog();
  CSyntaxEditFindDialog& dialog = page->viewer().findDialog();
  ASSERT_TRUE(dialog.IsVisible());
  OptionsApplication& options = GetConfigurationManager().GetApplicationOptions();
  // The option is changed while the window is already open, and CanUseTray must follow it at once.
  options.SetTrayAllowed(false);
  ASSERT_FALSE(frame_->CanUseTray());
  ui::Minimize(*frame_);
  EXPECT_EQ(ui::GetShowState(*frame_), ui::ShowState::kMinimized) << "no tray: a plain minimise";
  EXPECT_FALSE(dialog.IsVisible());
  ui::Restore(*frame_);
  EXPECT_TRUE(dialog.IsVisible());
  // With the tray allowed again, the second round goes through it, so one listener hears both ways
  // of hiding.
  options.SetTrayAllowed(true);
  frame_->MinimizeToTray();
  frame_->RestoreFromTray();
  // The first hidden and shown pair comes from the plain minimise and restore, the second from the
  // tray. Comparing the whole list also catches a code sent twice or out of order.
  EXPECT_EQ(listener.codes, (std::vector<int>{IConsoleNotificationView::kMainWindowHidden,
                                              IConsoleNotificationView::kMainWindowShown,
                                              IConsoleNotificationView::kMainWindowHidden,
                                              IConsoleNotificationView::kMainWindowShown}));
}

}  // namespace
