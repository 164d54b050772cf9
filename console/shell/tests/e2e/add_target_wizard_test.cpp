// The main window's Add Target over a real node: the wizard the application installs shows the
// page the shipped target description declares, creates the target there, and the tree selects
// the new target.
#include <gtest/gtest.h>

#include <string>

#include "console/model/target.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_item.h"
#include "console/wizards/coded/target/console_device_wizards.h"
#include "console/wizards/controls/wizard_control_input_target_name.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

class AddTargetFromTheMainWindow : public MainWindowOverNode {
 protected:
  void SetUp() override {
    MainWindowOverNode::SetUp();
    SetFrontController(&controller_);
    controller_.SetDeviceWizards(&wizards_);
  }
  void TearDown() override {
    controller_.SetDeviceWizards(nullptr);
    SetFrontController(nullptr);
    MainWindowOverNode::TearDown();
  }
  std::string FocusedCaption() {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    const int row = tree.GetFocusedRow();
    if (row < 0) return {};
    return static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->caption();
  }

  ConsoleDeviceWizards wizards_;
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
  EXPECT_NE(generated.find("backups1"), std::string::npos) << "the name follows the alias: " << generated;
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Target> target = connection_->FindTarget(generated);
  ASSERT_NE(target.Get(), nullptr) << "the node lists the new target";
  EXPECT_EQ(target->GetAlias(), "Backups 1");
  EXPECT_EQ(target->GetDeviceCount(), 0);
  EXPECT_EQ(FocusedCaption(), "Backups 1") << "the tree selects the new target, shown by its alias";
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

}  // namespace
