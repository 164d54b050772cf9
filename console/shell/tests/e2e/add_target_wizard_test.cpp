// The main window's Add Target over a real node: the wizard the application installs shows the
// page the shipped target description declares, creates the target there, and the tree selects
// the new target.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "console/controller/snapin_item.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/tests/e2e/main_window_with_wizards.h"
#include "console/wizards/controls/wizard_control_input_target_name.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// Drives the main window's Add Target wizard against a node and checks the outcome in the dialog,
// the node's target list and the tree. Opening the wizard runs a modal loop, so a test first hands
// its steps to a ModalScript and only then sends the command; the steps run inside that call, and
// what they read is kept in locals for checks made after it returns. Those later checks refresh
// the controller first, so that the connection lists what the node holds by then.
class AddTargetFromTheMainWindow : public MainWindowWithWizards {
 protected:
  // Gives an empty string when no row has the focus, so a comparison with an expected alias fails
  // instead of reading row -1. The cast is unchecked and relies on the focused row carrying a
  // console tree record.
  std::string FocusedCaption() {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    const int row = tree.GetFocusedRow();
    if (row < 0) return {};
    return static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->caption();
  }

  // Opens Add Target on the node, types `alias` on the described page and hands the sheet and
  // the name the page made of it to `drive`, which ends the run.
  void RunAddTarget(const std::string& alias, const std::function<void(WizardFormTemplate&, const std::string&)>& drive) {
    // The command sent below carries nothing but its id, so the selected node is what ties it to
    // this host.
    Select(host_.GetValueText(), SnapinItem::kServer);
    // Registered before the command is sent, as the dialog opens inside that call. `drive` is
    // captured by reference, so the dialog has to run before this method returns.
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      auto& sheet = dynamic_cast<WizardFormTemplate&>(dialog);
      auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(0));
      // A failed ASSERT here leaves only this callback, not the test: `drive` is then not called.
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return page->IsLaidOut(); }));
      auto* name = dynamic_cast<WizardControlInputTargetName*>(page->FindControl("targetName").Get());
      ASSERT_NE(name, nullptr);
      // Nothing is pumped between setting the alias and reading the name, so the page has to work
      // out the name while the text is being set.
      name->GetAliasBox()->GetControlWindow()->SetText(alias);
      drive(sheet, name->GetControlWindow()->GetText());
    });
    frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(shell_command::kAddEmptyTarget), 0);
  }
  static bool ReachesFinishPage(WizardFormTemplate& sheet) {
    // Both conditions are waited for, because the page can be active before its buttons are
    // updated. The buttons are compared for equality: Finish together with another button does not
    // count.
    return ui::testing::PumpUntil([&] {
      return sheet.GetActiveIndex() == 1 && sheet.wizard_buttons() == ui::pswizb::kFinish;
    });
  }
  int TargetCount() {
    // With -1 for a failed refresh, two failures in a row compare -1 with an expected 0, so they
    // do not pass as a target made.
    if (!controller_.RefreshTargetsAndDevices(host_)) return -1;
    return static_cast<int>(connection_->GetTargets()->size());
  }

  ui::testing::ModalScript script_;
};

TEST_F(AddTargetFromTheMainWindow, TheDescribedPageCreatesTheTargetAndTheTreeSelectsIt) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  ui::testing::ModalScript script;
  std::string header;
  std::string generated;
  int pages = 0;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardFormTemplate&>(dialog);
    pages = sheet.GetPageCount();
    EXPECT_TRUE(sheet.HasHeaderImage()) << "the server's product brands the header";
    auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(0));
    ASSERT_NE(page, nullptr) << "the first page is the described one";
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return page->IsLaidOut(); }));
    header = sheet.ShownHeaderTitle();
    auto* name = dynamic_cast<WizardControlInputTargetName*>(page->FindControl("targetName").Get());
    ASSERT_NE(name, nullptr);
    name->GetAliasBox()->GetControlWindow()->SetText("Backups 1");
    generated = name->GetControlWindow()->GetText();
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("dialogs", "add_target_described_page")));
    sheet.PressButton(ui::psbtn::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 1; })) << generated;
    EXPECT_TRUE(sheet.IsFinalPage(1)) << "the finish page follows the described one";
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("dialogs", "add_target_finish")));
    sheet.PressButton(ui::psbtn::kFinish);
  });
  frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(shell_command::kAddEmptyTarget), 0);
  EXPECT_EQ(pages, 3) << "the described page, the finish and the error page";
  EXPECT_EQ(header, "Target Parameters");
  ASSERT_NE(generated.find(":"), std::string::npos) << generated;
  // The name takes the alias in lower case without its space: "Backups 1" gives "backups1".
  EXPECT_NE(generated.find("backups1"), std::string::npos) << "the name follows the alias: " << generated;
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Target> target = connection_->FindTarget(generated);
  ASSERT_NE(target.Get(), nullptr) << "the node lists the new target";
  EXPECT_EQ(target->GetAlias(), "Backups 1");
  EXPECT_EQ(target->GetDeviceCount(), 0);
  EXPECT_EQ(FocusedCaption(), "Backups 1") << "the tree selects the new target, shown by its alias";
  // The message is evaluated only when the expectation fails, so the index never meets an empty
  // list.
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

// The server redefines a target it is sent again, its devices replaced by those listed: a new
// target named as one the server has (in whatever case, made behind the console's back) would
// take that target's disks away from its initiators.
TEST_F(AddTargetFromTheMainWindow, ANameTheServerHasAlreadyIsRefusedAndItsTargetKeepsItsDevices) {
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "d1", "C:\\d1.img", 4));
  std::string existing;
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  RunAddTarget("Backups 1", [&](WizardFormTemplate& sheet, const std::string& generated) {
    existing = generated;
    // The cast to unsigned char matters because toupper is undefined for negative char values.
    for (char& c : existing) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CLVResponse reply;
    // Made after the page has settled on its name and before Next, so the clash appears while the
    // wizard is open. The return value and the reply are checked separately.
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &reply, existing, "Old", false, "d1,", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    sheet.PressButton(ui::psbtn::kNext);
    // Read before any further button can change the page. If the wizard did move on, Finish lets
    // it go through, so that the checks below show what became of the existing target; otherwise
    // Cancel alone ends the run.
    const bool kept = sheet.GetActiveIndex() == 0;
    EXPECT_TRUE(kept) << "the page keeps the user";
    if (!kept && ReachesFinishPage(sheet)) sheet.PressButton(ui::psbtn::kFinish);
    sheet.PressButton(ui::psbtn::kCancel);
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Specified Target Name exists on Host already");
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Target> target = connection_->FindTarget(existing);
  ASSERT_NE(target.Get(), nullptr);
  EXPECT_EQ(target->GetAlias(), "Old");
  // Had the wizard's target replaced this one, the alias would be "Backups 1" and the count 0.
  EXPECT_EQ(target->GetDeviceCount(), 1) << "the server's target keeps its device";
}

// Once the target is made the finish page offers Finish alone: Next pressed again before the
// page's buttons are shown, Escape and the close box neither leave the page nor end the run as
// cancelled, and the tree selects the target the run made.
TEST_F(AddTargetFromTheMainWindow, TheFinishPageTakesOnlyFinish) {
  const struct {
    const char* alias;
    std::function<void(WizardFormTemplate&)> press;
  } cases[] = {
      {"Next twice", [](WizardFormTemplate& sheet) {
         sheet.PressButton(ui::psbtn::kNext);
         // Follows without pumping. If it were accepted, the sheet would go on to index 2 and the
         // wait for the finish page at index 1 would fail.
         sheet.PressButton(ui::psbtn::kNext);
       }},
      {"Escape", [](WizardFormTemplate& sheet) {
         sheet.PressButton(ui::psbtn::kNext);
         // Makes sure the key reaches the finish page and not the described one, where it could
         // cancel the run.
         ASSERT_TRUE(ReachesFinishPage(sheet));
         ui::testing::PressKey(sheet, ui::testing::Key::kEscape);
       }},
      {"Close box", [](WizardFormTemplate& sheet) {
         sheet.PressButton(ui::psbtn::kNext);
         ASSERT_TRUE(ReachesFinishPage(sheet));
         sheet.Send(ui::msg::kClose);
       }},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.alias);
    // Counted anew for each case, since targets made by earlier cases stay on the node.
    const int before = TargetCount();
    bool open = false;
    RunAddTarget(run.alias, [&](WizardFormTemplate& sheet, const std::string&) {
      run.press(sheet);
      EXPECT_TRUE(ReachesFinishPage(sheet)) << "active page " << sheet.GetActiveIndex();
      // Taken before Finish, which ends the dialog; it stays false if the callback never gets this
      // far.
      open = sheet.IsVisible();
      sheet.PressButton(ui::psbtn::kFinish);
    });
    EXPECT_TRUE(open) << "the run is not ended as cancelled";
    EXPECT_EQ(TargetCount(), before + 1) << "one target made";
    EXPECT_EQ(FocusedCaption(), run.alias) << "the tree selects the new target";
  }
  // The script is shared by the three runs, so this covers them all.
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << script_.task_dialogs_shown()[0].content;
}

}  // namespace
