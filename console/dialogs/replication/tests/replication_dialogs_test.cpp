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

TEST_F(ReplicationDialogs, TheSourceChoicePreselectsTheSecondNodeAndGivesTheConfirmedOne) {
  const struct {
    std::vector<std::string> nodes;
    int preselected;
    int choose;  // -1: cancel
    std::string chosen;
  } cases[] = {
      {{"iqn.p1"}, 0, 0, "iqn.p1"},
      {{"iqn.p1", "iqn.p2(Asynchronous)"}, 1, 0, "iqn.p1"},
      {{"iqn.p1", "iqn.p2", "iqn.p3"}, 1, 2, "iqn.p3"},
      {{"iqn.p1", "iqn.p2"}, 1, -1, ""},
  };
  for (const auto& c : cases) {
    SynchronizeDialog dialog;
    for (const std::string& node : c.nodes) dialog.AddNode(node);
    int preselected = -2;
    std::string message, button;
    script_.AnswerDialog([&](ui::Dialog& shown) {
      auto* list = shown.GetControl<ui::ComboBox>(SynchronizeDialog::kNodes);
      ASSERT_NE(list, nullptr);
      preselected = list->GetCurSel();
      message = shown.GetDlgItemText(SynchronizeDialog::kMessage);
      button = shown.GetDlgItemText(ui::id::kOk);
      if (c.nodes.size() == 2 && c.choose == 0) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(shown, ui::testing::ScreenshotPath("replication", "synchronize_source")));
      }
      if (c.choose < 0) {
        shown.EndDialog(ui::id::kCancel);
        return;
      }
      list->SetCurSel(c.choose);
      shown.PressButton(ui::id::kOk);
    });
    EXPECT_EQ(dialog.DoModal(), c.choose < 0 ? ui::id::kCancel : ui::id::kOk);
    EXPECT_EQ(preselected, c.preselected) << c.nodes.size();
    EXPECT_EQ(dialog.GetSelectedNode(), c.chosen);
    EXPECT_EQ(message,
              "Device Nodes are not synchronized now, select Node you want to use as Source for Synchronization");
    EXPECT_EQ(button, "Synchronize");
  }
}

}  // namespace
