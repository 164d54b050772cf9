// The replication dialogs under the offscreen platform, answered as a user would: the source
// choice of a synchronisation, with a screenshot.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "console/dialogs/replication/synchronize_dialog.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/messages.h"
#include "tests/support/temporary_folder.h"

namespace {

class ReplicationDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static test_support::TemporaryFolder home("lumivane-replication-dialogs");
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  ui::testing::ModalScript script_;
};

// The list shows the entries sorted whatever the order they were added in, preselects index 1
// of the sorted list when there are two or more, and hands back the text confirmed with OK;
// Cancel gives nothing.
TEST_F(ReplicationDialogs, TheSourceChoiceIsSortedPreselectsIndexOneAndGivesTheConfirmedText) {
  const struct {
    std::vector<std::string> added;
    std::vector<std::string> shown;
    int preselected;
    int choose;  // -1: Cancel, -2: OK as preselected
    std::string result;
  } cases[] = {
      {{"iqn.p1"}, {"iqn.p1"}, 0, -2, "iqn.p1"},
      {{"iqn.zeta", "iqn.alpha"}, {"iqn.alpha", "iqn.zeta"}, 1, -2, "iqn.zeta"},
      {{"iqn.p2(Asynchronous)", "iqn.p1"}, {"iqn.p1", "iqn.p2(Asynchronous)"}, 1, 0, "iqn.p1"},
      {{"iqn.p3", "iqn.p1", "iqn.p2"}, {"iqn.p1", "iqn.p2", "iqn.p3"}, 1, 2, "iqn.p3"},
      {{"iqn.p2", "iqn.p1"}, {"iqn.p1", "iqn.p2"}, 1, -1, ""},
      {{}, {}, -1, -2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added.size() > 0 ? c.added.front() : "no entry");
    SynchronizeDialog dialog;
    for (const std::string& entry : c.added) dialog.AddEntry(entry);
    int preselected = -2;
    std::vector<std::string> shown;
    std::string message, button, title;
    script_.AnswerDialog([&](ui::Dialog& window) {
      auto* list = window.GetControl<ui::ComboBox>(SynchronizeDialog::kEntries);
      ASSERT_NE(list, nullptr);
      preselected = list->GetCurSel();
      for (int i = 0; i < list->GetCount(); ++i) shown.push_back(list->GetLBText(i));
      message = window.GetDlgItemText(SynchronizeDialog::kMessage);
      button = window.GetDlgItemText(ui::id::kOk);
      title = window.GetText();
      if (c.added.size() == 3) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(window, ui::testing::ScreenshotPath("dialogs", "synchronize_dialog")));
      }
      if (c.choose == -1) {
        window.PressButton(ui::id::kCancel);
        return;
      }
      if (c.choose >= 0) list->SetCurSel(c.choose);
      window.PressButton(ui::id::kOk);
    });
    EXPECT_EQ(dialog.DoModal(), c.choose == -1 ? ui::id::kCancel : ui::id::kOk);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(preselected, c.preselected);
    EXPECT_EQ(dialog.GetResult(), c.result);
    EXPECT_EQ(message,
              "Device Nodes are not synchronized now, select Node you want to use as Source for Synchronization");
    EXPECT_EQ(button, "Synchronize");
    EXPECT_EQ(title, GetLocalizationManager().GetText("IDS_APP_TITLE"));
  }
}

}  // namespace
