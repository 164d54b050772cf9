/*
 * Drives a small coded wizard through its buttons and checks paging, hidden pages, help,
 * cancelling, the wait panel and page removal. The tests run twice, once asking for the Aero style
 * and once for the classic one. A script runs inside DoModal, presses buttons and reads the
 * sheet's index, the execution context and the refresh messages the pages recorded. Those messages
 * and the button states are posted, so a check that depends on them first pumps the message queue.
 * Help targets go to a recording opener in place of the desktop, and the earlier opener is put
 * back after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {


// A coded wizard over the sheet: its last page is the final one.
class TestWizard : public WizardFormTemplate {
 public:
  explicit TestWizard(bool aero) : WizardFormTemplate(281, aero) {}
  bool IsFinalPage(int index) const override { return index == GetLastPageIndex(); }
  // Counts the execution steps, so that a test can tell that Finish ran the work exactly once.
  int executed = 0;
  void OnExecutionStep() override { ++executed; }
};

// A button counts as offered only when it exists, is visible and is enabled; an absent button
// gives false instead of a failure, because the two styles need not have the same buttons.
bool Enabled(ui::PropertySheet& sheet, int id) {
  ui::Window* button = sheet.GetDlgItem(id);
  return button != nullptr && button->IsVisible() && button->IsEnabled();
}

bool Shown(ui::PropertySheet& sheet, int id) {
  ui::Window* button = sheet.GetDlgItem(id);
  return button != nullptr && button->IsVisible();
}

// The help command, as the Help button or an Aero wizard's caption button sends it.
void PressHelp(ui::PropertySheet& sheet) {
  sheet.Send(ui::msg::kCommand, ui::MakeParam(ui::sheet_id::kHelp, 0));
}

class WizardSheetTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    // The lambda captures the fixture, so TearDown has to take it out again before the fixture is
    // gone. Returning true reports the target as opened, though nothing is launched.
    previousOpener_ = ui::SetDesktopOpener([this](const std::string& target) {
      opened.push_back(target);
      return true;
    });
  }
  void TearDown() override { ui::SetDesktopOpener(previousOpener_); }

  std::unique_ptr<TestDescribedPage> MakePage(const std::string& name) {
    return std::make_unique<TestDescribedPage>(kTestPageTemplate, name, "Page " + name);
  }
  std::vector<std::string> opened;

 private:
  ui::DesktopOpener previousOpener_;
};

TEST_P(WizardSheetTest, NextSkipsHiddenPagesBackReturnsFinalPageOffersOnlyFinish) {
  const bool aero = GetParam();
  TestWizard wizard(aero);
  // The sheet grants Aero only if the view options allow it too, so the Aero run relies on that
  // option being on.
  EXPECT_EQ(wizard.IsAeroWizard(), aero);
  std::vector<std::unique_ptr<TestDescribedPage>> pages;
  for (const char* name : {"start", "hidden1", "hidden2", "hidden3", "visible", "final"}) {
    pages.push_back(MakePage(name));
    wizard.AddPage(pages.back().get());
  }
  WizardExecutionContext& context = *wizard.GetExecutionContext();
  // The capitals in HIDDEN2 check that a page name is matched without regard to case: were it not,
  // Next would stop at index 2 instead of 4.
  for (const char* name : {"hidden1", "HIDDEN2", "hidden3"}) context.SetPageVisible(name, false);
  // Only the first page has a topic of its own; help on the final page must fall back to the
  // general start topic.
  pages[0]->SetHelpTopic("adddevice.htm");

  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    EXPECT_EQ(context.GetWizard(), &wizard);
    // The entry message is posted to the page, so it arrives only after the queue has been worked
    // off.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !pages[0]->refreshes.empty(); }));
    EXPECT_EQ(pages[0]->refreshes.back(), ui::kPageEnteredForward);
    EXPECT_FALSE(Enabled(wizard, ui::sheet_id::kWizardBack)) << "no Back on the first page";

    pages[0]->SetNextStep(-1);  // a step of -1 keeps the page
    wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(wizard.GetActiveIndex(), 0);
    // A step that keeps the page returns before the previous index is written, so it still has its
    // starting value of -1.
    EXPECT_EQ(wizard.GetPreviousPageIndex(), -1);
    pages[0]->SetNextStep(0);

    wizard.PressButton(ui::psbtn::kNext);  // over the three hidden pages
    // The search starts at index 1, passes 1, 2 and 3 and stops at 4. The previous index becomes
    // 1, which is below 4, so the page is told it was entered forward.
    EXPECT_EQ(wizard.GetActiveIndex(), 4);
    EXPECT_EQ(context.GetCurrentPage(), pages[4].get());
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !pages[4]->refreshes.empty(); }));
    EXPECT_EQ(pages[4]->refreshes.back(), ui::kPageEnteredForward) << "it came forward";
    EXPECT_TRUE(pages[1]->refreshes.empty());
    EXPECT_TRUE(Enabled(wizard, ui::sheet_id::kWizardBack));

    wizard.PressButton(ui::psbtn::kBack);  // back over them to the start
    EXPECT_EQ(wizard.GetActiveIndex(), 0);

    PressHelp(wizard);
    wizard.PressButton(ui::psbtn::kNext);
    wizard.PressButton(ui::psbtn::kNext);
    ASSERT_EQ(wizard.GetActiveIndex(), 5);
    ui::testing::PumpUntil([&] { return !pages[5]->refreshes.empty(); });
    // UpdateButtons offers Finish alone on a final page unless navigation is to be kept there.
    EXPECT_TRUE(Enabled(wizard, ui::sheet_id::kWizardFinish));
    EXPECT_FALSE(Shown(wizard, ui::sheet_id::kWizardNext) && Enabled(wizard, ui::sheet_id::kWizardNext));
    EXPECT_FALSE(Enabled(wizard, ui::sheet_id::kWizardBack)) << "only Finish on a final page";
    PressHelp(wizard);

    // While the sheet is busy, QueryCancel refuses to close but remembers the request, so the
    // window stays and the flag is set.
    wizard.SetBusy(true);
    wizard.PressButton(ui::psbtn::kCancel);
    EXPECT_TRUE(wizard.IsCreated()) << "Cancel while busy is refused";
    EXPECT_TRUE(wizard.IsCancelRequested());
    EXPECT_EQ(wizard.GetActiveIndex(), 5);
    wizard.SetBusy(false);
    wizard.PressButton(ui::psbtn::kFinish);
  });
  EXPECT_EQ(wizard.DoModal(), ui::sheet_id::kWizardFinish);
  EXPECT_EQ(wizard.executed, 1);
  // Destroying the window already detaches the wizard from its context, although the wizard object
  // still lives here.
  EXPECT_EQ(context.GetWizard(), nullptr);
  const std::string help = GetConfigurationManager().GetHelpFolder();
  // The two help presses come in order: the first page's own topic, then the start topic. No front
  // controller is set here, so no product help file takes the place of the backup one.
  const std::vector<std::string> expected = {help + "BackupPluginHelp/adddevice.htm",
                                             help + "BackupPluginHelp/gettingstarted.htm"};
  EXPECT_EQ(opened, expected);
}

// An operation of a later page may hide every page before it, the first one too: Back then
// has nowhere to go and keeps the page.
TEST_P(WizardSheetTest, BackKeepsThePageWhenEveryEarlierPageIsHidden) {
  TestWizard wizard(GetParam());
  std::vector<std::unique_ptr<TestDescribedPage>> pages;
  for (const char* name : {"start", "hidden", "current", "final"}) {
    pages.push_back(MakePage(name));
    wizard.AddPage(pages.back().get());
  }
  WizardExecutionContext& context = *wizard.GetExecutionContext();
  context.SetPageVisible("hidden", false);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    wizard.PressButton(ui::psbtn::kNext);
    ASSERT_EQ(wizard.GetActiveIndex(), 2);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return Enabled(wizard, ui::sheet_id::kWizardBack); }));
    // The move from 0 over hidden page 1 to 2 has recorded 1. A refused Back must leave that
    // number alone, since it later decides whether a page was entered forward or back.
    const int previous = wizard.GetPreviousPageIndex();
    // Now pages 1 and 0 are both hidden, so the backward search runs off the front and the move is
    // refused.
    context.SetPageVisible("start", false);
    wizard.PressButton(ui::psbtn::kBack);
    EXPECT_EQ(wizard.GetActiveIndex(), 2) << "no hidden page is shown";
    EXPECT_EQ(context.GetCurrentPage(), pages[2].get());
    EXPECT_EQ(wizard.GetPreviousPageIndex(), previous);
    context.SetPageVisible("start", true);
    wizard.PressButton(ui::psbtn::kBack);
    EXPECT_EQ(wizard.GetActiveIndex(), 0) << "over the hidden page to the start";
    wizard.PressButton(ui::psbtn::kCancel);
  });
  wizard.DoModal();
}

TEST_P(WizardSheetTest, AnAeroSheetKeepsItsSizeAndTheButtonsFollowTheWaitPanel) {
  const bool aero = GetParam();
  TestWizard wizard(aero);
  auto first = MakePage("first");
  auto second = MakePage("second");
  wizard.AddPage(first.get());
  wizard.AddPage(second.get());
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    wizard.Resize(800, 600);
    // The page gets a size message after the resize and before the sheet is measured: an Aero
    // sheet must then have its fixed size, the other one the new width.
    first->Send(ui::msg::kSize, 0, 0);
    const ui::Rect rect = wizard.GetRect();
    if (aero) {
      EXPECT_EQ(rect.Width(), WizardPageTemplate::kAeroWidth);
      EXPECT_EQ(rect.Height(), WizardPageTemplate::kAeroHeight);
    } else {
      EXPECT_EQ(rect.Width(), 800);
    }
    // The lookup ignores case, and an empty name finds nothing, not even a page without a name.
    EXPECT_EQ(wizard.FindPage("SECOND"), second.get());
    EXPECT_EQ(wizard.FindPage(""), nullptr);
    wizard.ShowWaitPanel("Creating the device", "Please wait");
    // The wait panel takes Next away for as long as it shows, and hiding it brings Next back.
    EXPECT_FALSE(Enabled(wizard, ui::sheet_id::kWizardNext));
    wizard.HideWaitPanel();
    EXPECT_TRUE(Enabled(wizard, ui::sheet_id::kWizardNext));
    wizard.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
}

TEST_P(WizardSheetTest, RemovingAnEarlierPageWhileOneIsShownKeepsTheOrder) {
  TestWizard wizard(GetParam());
  std::vector<std::unique_ptr<TestDescribedPage>> pages;
  for (const char* name : {"a", "b", "c", "hidden", "e", "f"}) {
    pages.push_back(MakePage(name));
    wizard.AddPage(pages.back().get());
  }
  WizardExecutionContext& context = *wizard.GetExecutionContext();
  context.SetPageVisible("hidden", false);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !pages[0]->refreshes.empty(); }));
    wizard.PressButton(ui::psbtn::kNext);
    wizard.PressButton(ui::psbtn::kNext);
    ASSERT_EQ(context.GetCurrentPage(), pages[2].get());
    // After the removal the order is b, c, hidden, e, f. The next press starts from c at 1, skips
    // 2 and lands on e at 3, which was the fifth page added.
    wizard.RemovePageAt(0);  // "c" moves down to index 1
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    EXPECT_EQ(wizard.GetPage(wizard.GetActiveIndex()), pages[2].get());
    wizard.PressButton(ui::psbtn::kNext);  // over the hidden page
    EXPECT_EQ(context.GetCurrentPage(), pages[4].get());
    EXPECT_EQ(wizard.GetActiveIndex(), 3);
    wizard.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
}

// The parameter becomes part of the test name, so a failure shows which style it belongs to.
INSTANTIATE_TEST_SUITE_P(BothStyles, WizardSheetTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Aero" : "Wizard97"; });

}  // namespace
