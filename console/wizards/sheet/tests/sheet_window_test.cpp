#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_page.h"
#include "console/controller/console_views.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

// A page dialog with one static text, for the colours of exterior and interior pages.
constexpr int kTextPageTemplate = 9812;
constexpr int kTextId = 1230;
constexpr ui::Color kWhite{0xFF, 0xFF, 0xFF};

// The console's main window as far as a wizard asks for it.
class MainWindowFrame : public CMainFrame {
 public:
  explicit MainWindowFrame(ui::WindowHandle window) : window_(window) {}
  IConsoleTreeViewController* GetTreeView() override { return nullptr; }
  IConsoleSnapInsViewController* GetDetailsView() override { return nullptr; }
  std::uint64_t GetMainWindowHandle() const override { return window_; }
  SharedPtr<ConsolePage> GetActivePage() const override { return {}; }
  void AddNotificationView(IConsoleNotificationView*) override {}
  void ShowPaneForSelection(const SharedPtr<SnapinItem>&) override {}

 private:
  ui::WindowHandle window_;
};

class SheetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    std::string error;
    ASSERT_TRUE(ui::DialogTemplateRegistry::Instance().LoadXml(
        R"(<dialogs><dialog id="9812" width="338" height="170"><control type="static" )"
        R"(id="1230" text="Welcome to the wizard" x="20" y="20" width="200" height="30"/>)"
        R"(</dialog></dialogs>)",
        &error))
        << error;
  }
  void TearDown() override { SetFrontController(nullptr); }

  // The window the sheet is owned by while it runs.
  static ui::Window* ParentOfRunningWizard() {
    WizardFormTemplate wizard(281, false);
    TestDescribedPage page(kTestPageTemplate, "start", "Start");
    wizard.AddPage(&page);
    ui::Window* parent = nullptr;
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog&) {
      parent = wizard.parent();
      wizard.PressButton(ui::psbtn::kCancel);
    });
    EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
    return parent;
  }
};

TEST_F(SheetWindowTest, TheSheetBelongsToTheActiveWindowElseToTheMainWindow) {
  EXPECT_EQ(ParentOfRunningWizard(), nullptr) << "no window of ours and no main window";

  ui::Window mainWindow;
  ASSERT_TRUE(mainWindow.Create(nullptr, 0, "MainFrame", "", ui::Rect{}, ui::style::kPopup));
  ConsoleFrontController controller;
  MainWindowFrame frame(mainWindow.handle());
  controller.SetMainFrame(&frame);
  SetFrontController(&controller);
  EXPECT_EQ(ParentOfRunningWizard(), &mainWindow) << "nothing active: the main window";

  ui::Dialog outer(kTextPageTemplate);
  ui::Window* parentInside = nullptr;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    parentInside = ParentOfRunningWizard();
    outer.EndDialog(ui::id::kOk);
  });
  outer.DoModal();
  EXPECT_EQ(parentInside, &outer) << "the dialog the user works in";
  controller.SetMainFrame(nullptr);
}

// An exterior page is white behind its texts; an interior page keeps the dialog colour.
TEST_F(SheetWindowTest, AnExteriorPageIsWhiteBehindItsTexts) {
  WizardFormTemplate wizard(281, false);
  TestDescribedPage exterior(kTextPageTemplate, "welcome", "Welcome");
  exterior.SetFlags(exterior.flags() | ui::psp::kHideHeader);
  TestDescribedPage interior(kTextPageTemplate, "settings", "Settings");
  wizard.AddPage(&exterior);
  wizard.AddPage(&interior);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    ui::Window* text = exterior.GetDlgItem(kTextId);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ui::testing::PixelAt(exterior, {2, 2}), kWhite);
    EXPECT_EQ(ui::testing::PixelAt(*text, {0, 0}), kWhite) << "the text is drawn on white";
    EXPECT_TRUE(ui::testing::SaveScreenshot(
        wizard, ui::testing::ScreenshotPath("wizards", "exterior_page")));
    wizard.PressButton(ui::psbtn::kNext);
    ASSERT_EQ(wizard.GetActiveIndex(), 1);
    EXPECT_NE(ui::testing::PixelAt(interior, {2, 2}), kWhite);
    wizard.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
}

}  // namespace
