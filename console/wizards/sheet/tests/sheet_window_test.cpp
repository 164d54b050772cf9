/*
 * Runs real wizard sheets modally and checks which window owns them, which colours their pages
 * show and how high the header picture stands. A test first queues a ModalScript answer and then
 * calls DoModal, which returns once the answer has pressed a button that closes the sheet, so
 * checks on live windows sit inside the lambda. The fixture loads the dialog templates before each
 * test and clears the global front controller after it. Colours are read from single pixels,
 * placed where no text or child control covers them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_page.h"
#include "console/controller/console_views.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/images/image.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

// A page dialog with one static text, for the colours of exterior and interior pages.
constexpr int kTextPageTemplate = 9812;
constexpr int kTextId = 1230;
// The red and blue channels of kRed differ widely, so a decoder that swapped them would give
// another colour and fail the pixel checks.
constexpr ui::Color kWhite{0xFF, 0xFF, 0xFF};
constexpr ui::Color kRed{0xD0, 0x10, 0x10};

// A picture of one colour, kRed, as an uncompressed 24-bit bitmap (rows of whole 4 bytes).
ui::Image RedPicture(int width, int height) {
  // No padding is added, so the width must make a row a multiple of 4 bytes. A width of 8 gives 24
  // bytes a row; with a height of 40 that is 960 bytes of pixels and a file of 1014.
  const uint32_t row = static_cast<uint32_t>(width) * 3;
  const uint32_t pixels = row * static_cast<uint32_t>(height);
  std::vector<uint8_t> file(54 + pixels, 0);
  // Writes the low byte first, as the bitmap format wants it: put(10, 54, 4) stores 36 00 00 00 in
  // hexadecimal.
  const auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4);
  // The pixels start after the 14-byte file header and the 40-byte info header, hence 54.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, pixels, 4);
  // A bitmap stores a pixel as blue, green, red. The file size is 54 plus a multiple of 3, so i +
  // 2 stays inside the buffer.
  for (uint32_t i = 54; i < file.size(); i += 3) {
    file[i] = kRed.blue;
    file[i + 1] = kRed.green;
    file[i + 2] = kRed.red;
  }
  return ui::Image::Decode(file);
}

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
    // A fatal failure in a helper only leaves that helper; the macro carries it over and stops
    // SetUp as well.
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    std::string error;
    ASSERT_TRUE(ui::DialogTemplateRegistry::Instance().LoadXml(
        R"(<dialogs><dialog id="9812" width="338" height="170"><control type="static" )"
        R"(id="1230" text="Welcome to the wizard" x="20" y="20" width="200" height="30"/>)"
        R"(</dialog></dialogs>)",
        &error))
        << error;
  }
  // The controller a test installs lives on that test's stack, so the global pointer must be
  // cleared before the next test reads it.
  void TearDown() override { SetFrontController(nullptr); }

  // The window the sheet is owned by while it runs.
  static ui::Window* ParentOfRunningWizard() {
    // The sheet picks its parent in its constructor, so what counts is the active window and front
    // controller at this moment, not those at DoModal.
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
  // With no front controller set, the fallback to the main window ends in null, and the sheet runs
  // without an owner.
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
  // The wizard runs its own modal loop inside the loop of the outer dialog, so the outer one is
  // the active window when the wizard is built. Only after the wizard has closed does EndDialog
  // let the outer DoModal return.
  script.AnswerDialog([&](ui::Dialog&) {
    parentInside = ParentOfRunningWizard();
    outer.EndDialog(ui::id::kOk);
  });
  outer.DoModal();
  EXPECT_EQ(parentInside, &outer) << "the dialog the user works in";
  // The frame was declared after the controller and is destroyed before it, so the controller must
  // let go of the pointer first.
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
    // The text starts at 20, 20 in the template, so point 2, 2 shows the bare page. The next check
    // reads the corner of the text control itself, which draws its own background.
    EXPECT_EQ(ui::testing::PixelAt(exterior, {2, 2}), kWhite);
    EXPECT_EQ(ui::testing::PixelAt(*text, {0, 0}), kWhite) << "the text is drawn on white";
    EXPECT_TRUE(ui::testing::SaveScreenshot(
        wizard, ui::testing::ScreenshotPath("wizards", "exterior_page")));
    wizard.PressButton(ui::psbtn::kNext);
    ASSERT_EQ(wizard.GetActiveIndex(), 1);
    // The dialog colour itself is not pinned down; the check only demands that it differs from
    // white.
    EXPECT_NE(ui::testing::PixelAt(interior, {2, 2}), kWhite);
    wizard.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
}

// A product's header picture reaches down to the first of the sheet's own static texts within
// 200 pixels of the top, else to the second, else it is as high as the picture itself; never
// past the band.
class WizardLeftPartsHeaderBand : public SheetWindowTest {};

TEST_F(WizardLeftPartsHeaderBand, ReachesTheFirstNearStaticElseThePicturesHeight) {
  constexpr int kPictureHeight = 40;
  // Tops of 250 and 20 give 20: the first is beyond 200 and uses up one of two tries, the second
  // is near enough. With 250, 300 and 15 both tries are spent before 15 is reached, so the picture
  // keeps its own 40.
  const struct {
    const char* what;
    std::vector<int> staticTops;
    int expected;
  } cases[] = {
      {"no static text", {}, kPictureHeight},
      {"one within reach", {30}, 30},
      {"the first too low, the second within reach", {250, 20}, 20},
      {"both too low", {250, 300}, kPictureHeight},
      {"the first within reach wins", {10, 20}, 10},
      {"a third within reach is not looked at", {250, 300, 15}, kPictureHeight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WizardFormTemplate wizard(281, false);
    ASSERT_TRUE(wizard.SetHeaderImage(RedPicture(8, kPictureHeight)));
    TestDescribedPage page(kTextPageTemplate, "settings", "Settings");
    wizard.AddPage(&page);
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog&) {
      std::vector<std::unique_ptr<ui::StaticText>> statics;
      for (const int top : c.staticTops) {
        statics.push_back(std::make_unique<ui::StaticText>());
        ASSERT_TRUE(statics.back()->Create(&wizard, 0, "", ui::Rect::FromSize(0, top, 30, 12)));
      }
      // The picture was fitted in SetHeaderImage, before these statics existed; preparing the page
      // measures the band again.
      wizard.PrepareActivePage();
      ui::ProcessPendingMessages();
      EXPECT_EQ(wizard.HeaderBandHeight(), c.expected);
      EXPECT_EQ(wizard.GetShownHeaderPictureHeight(), c.expected);
      // The statics span only the first 30 units from the left, so a column near the right edge
      // shows the picture or what lies below it. The picture is 8 wide, so red here also shows
      // that it was stretched.
      const int right = wizard.GetClientSize().width - 3;
      // Rows count from 0: a band of height 30 fills rows 0 to 29, so row 29 is red and row 30 is
      // not.
      EXPECT_EQ(ui::testing::PixelAt(wizard, {right, c.expected - 1}), kRed) << "the picture down to there";
      EXPECT_NE(ui::testing::PixelAt(wizard, {right, c.expected}), kRed) << "and no further";
      if (c.staticTops.size() == 1) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("wizards", "header_band_to_static")));
      }
      wizard.PressButton(ui::psbtn::kCancel);
    });
    EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
  }
}

}  // namespace
