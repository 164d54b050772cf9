/*
 * Runs property sheets and wizards as real modal dialogs and checks how they navigate, enable
 * buttons, apply, cancel and paint. Each test builds pages from the XML templates loaded in SetUp,
 * adds them to a sheet and queues a script, which then runs while DoModal blocks. The script
 * presses buttons and must end the dialog itself, so it has to be queued before DoModal is called.
 * Pages write their callbacks into the fixture's log, and several tests compare that log with the
 * expected order once the run is over.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/wizard/property_sheet.h"

namespace ui {
namespace {

constexpr int kWelcome = 9201;
constexpr int kName = 9202;
constexpr int kOptions = 9203;
constexpr int kSummary = 9204;
constexpr int kFinish = 9205;
// The edit control exists in template 9202 alone, which is how OnWizardNext tells the name page
// from the others.
constexpr int kNameEdit = 1001;

// The dialog ids here must equal the template constants above, since pages are made, and Next
// jumps are aimed, by those numbers.
const char* kPages = R"(<dialogs>
  <dialog id="9201" width="317" height="193"><control type="static" id="1230" text="Welcome to the Add Device wizard" x="120" y="10" width="180" height="30"/></dialog>
  <dialog id="9202" width="317" height="143">
    <control type="static" id="-1" text="Device name:" x="10" y="12" width="60" height="8"/>
    <control type="edit" id="1001" x="75" y="10" width="150" height="14" style="tabstop"/>
  </dialog>
  <dialog id="9203" width="317" height="143"><control type="checkbox" id="1002" text="Thin provisioning" x="10" y="10" width="120" height="10"/></dialog>
  <dialog id="9204" width="317" height="143"><control type="static" id="1003" text="Summary" x="10" y="10" width="200" height="40"/></dialog>
  <dialog id="9205" width="317" height="193"><control type="static" id="1004" text="The device was created." x="10" y="10" width="200" height="20"/></dialog>
</dialogs>)";

// A page whose answers the test sets and whose calls it records.
class Page : public PropertyPage {
 public:
  // The log is kept by reference, so it must outlive the page; the fixture's member does, as pages
  // are locals of the test body.
  Page(int template_id, std::string name, std::vector<std::string>& log)
      : PropertyPage(template_id), name_(std::move(name)), log_(log) {}
  // Destroying the window here, while the Page part still exists, lets virtual calls made on the
  // way still reach this class's overrides and its log.
  ~Page() override { Destroy(); }

  bool refuse_activation = false;
  // Returned by OnWizardNext once the name check passes: 0 moves to the following page, a template
  // id jumps to that template's page.
  int next_step = 0;
  // How many Finish presses are still to be turned down; each refusal uses up one.
  int finish_refusals = 0;
  bool refuse_cancel = false;
  uint32_t buttons = pswizb::kBack | pswizb::kNext;
  bool post_buttons = false;  // as the console's pages do: posted to the sheet

  // A refusing page logs the attempt and returns before it touches the sheet's buttons, so they
  // are set only by a page that accepts activation.
  bool OnSetActive() override {
    if (refuse_activation) {
      log_.push_back(name_ + " refused");
      return false;
    }
    log_.push_back(name_ + " active");
    if (post_buttons) {
      // The posted state arrives only when the message queue is next processed, so a test must
      // pump messages before it looks at the buttons.
      GetSheet()->Post(psm::kSetWizardButtons, 0, static_cast<intptr_t>(buttons));
    } else {
      GetSheet()->SetWizardButtons(buttons);
    }
    return true;
  }
  int OnWizardNext() override {
    // The null test comes first so that pages without the edit control skip the text check and go
    // straight to next_step.
    if (GetDlgItem(kNameEdit) != nullptr && GetDlgItemText(kNameEdit).empty()) return -1;
    return next_step;
  }
  bool OnWizardFinish() override {
    if (finish_refusals > 0) {
      --finish_refusals;
      log_.push_back(name_ + " finish refused");
      return false;
    }
    return true;
  }
  bool OnQueryCancel() override { return !refuse_cancel; }
  void OnReset() override { log_.push_back(name_ + " reset"); }
  // Logs before handing on to the base class, whose result decides whether the apply succeeded.
  bool OnApply() override {
    log_.push_back(name_ + " apply");
    return PropertyPage::OnApply();
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // templates.
    ASSERT_TRUE(DialogTemplateRegistry::Instance().LoadXml(kPages, &error)) << error;
  }
  std::unique_ptr<Page> MakePage(int template_id, const char* name) {
    return std::make_unique<Page>(template_id, name, log);
  }
  // False both for a button that was never made and for one that is hidden.
  static bool Shown(PropertySheet& sheet, int id) {
    Window* button = sheet.GetDlgItem(id);
    return button != nullptr && button->IsVisible();
  }
  // Also requires visibility, so a false result does not tell a greyed button from a hidden or
  // missing one.
  static bool Enabled(PropertySheet& sheet, int id) {
    Window* button = sheet.GetDlgItem(id);
    return button != nullptr && button->IsVisible() && button->IsEnabled();
  }
  // GoogleTest makes a new fixture for each test, so the log starts empty every time.
  std::vector<std::string> log;
};

TEST_F(WizardTest, NextBackAndFinishWalkThePagesSkippingARefusedPageAfterARemovalAndAJump) {
  auto welcome = MakePage(kWelcome, "welcome");
  auto name = MakePage(kName, "name");
  auto options = MakePage(kOptions, "options");
  auto summary = MakePage(kSummary, "summary");
  auto finish = MakePage(kFinish, "finish");
  welcome->SetFlags(welcome->flags() | psp::kHideHeader);
  welcome->buttons = pswizb::kNext;
  name->SetHeaderTitle("Device name");
  name->SetHeaderSubtitle("Name the new device.");
  options->refuse_activation = true;
  finish->SetFlags(finish->flags() | psp::kHideHeader);
  // Without kBack among the bits, Finish takes the place of Next and Back must not be enabled
  // either.
  finish->buttons = pswizb::kFinish;
  finish->finish_refusals = 1;

  PropertySheet sheet("Add Device");
  // kWizard is not set: the test counts on kWizard97 alone giving the wizard's buttons and
  // behaviour.
  sheet.SetHeaderFlags(psh::kWizard97 | psh::kPropTitle);
  // The order of adding gives the indices 0 to 4. The pages stay owned by the pointers above,
  // which are declared before the sheet and so are destroyed after it.
  for (Page* page : {welcome.get(), name.get(), options.get(), summary.get(), finish.get()}) sheet.AddPage(page);

  testing::ModalScript script;
  // Runs inside DoModal below, so capturing the test's locals by reference holds for the whole
  // script.
  script.AnswerDialog([&](Dialog&) {
    // The exterior welcome page: no header, only Next.
    EXPECT_FALSE(sheet.AttachCaptionHelpButton());  // only Aero wizards have one
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_FALSE(sheet.IsHeaderShown());
    EXPECT_FALSE(Enabled(sheet, sheet_id::kWizardBack));
    EXPECT_TRUE(Enabled(sheet, sheet_id::kWizardNext));
    EXPECT_FALSE(Shown(sheet, sheet_id::kWizardFinish));

    EXPECT_TRUE(sheet.PressButton(psbtn::kNext));
    EXPECT_EQ(sheet.GetActivePage(), name.get());
    EXPECT_TRUE(sheet.IsHeaderShown());
    EXPECT_EQ(sheet.ShownHeaderTitle(), "Device name");
    EXPECT_EQ(sheet.ShownHeaderSubtitle(), "Name the new device.");
    EXPECT_TRUE(Enabled(sheet, sheet_id::kWizardBack));

    sheet.PressButton(psbtn::kNext);  // the name is empty: the page stays
    EXPECT_EQ(sheet.GetActivePage(), name.get());
    name->SetDlgItemText(kNameEdit, "disk1");
    sheet.PressButton(psbtn::kNext);  // options refuses: on to the summary
    EXPECT_EQ(sheet.GetActivePage(), summary.get());
    sheet.PressButton(psbtn::kBack);  // options refuses going back too
    EXPECT_EQ(sheet.GetActivePage(), name.get());
    EXPECT_EQ(name->GetDlgItemText(kNameEdit), "disk1");  // the page's window was kept

    // The removed page sits at index 2, behind the active one at 1, so the active page is
    // untouched and summary moves from 3 to 2.
    EXPECT_TRUE(sheet.RemovePage(options.get()));
    EXPECT_EQ(sheet.GetPageCount(), 4);
    EXPECT_EQ(sheet.GetPageIndex(summary.get()), 2);

    // Template 9205 is now at index 3, so the jump passes over summary, which gets no second
    // activation in the log.
    name->next_step = kFinish;  // a jump by template id
    sheet.PressButton(psbtn::kNext);
    EXPECT_EQ(sheet.GetActivePage(), finish.get());
    EXPECT_FALSE(Shown(sheet, sheet_id::kWizardNext));
    EXPECT_TRUE(Enabled(sheet, sheet_id::kWizardFinish));
    EXPECT_FALSE(Enabled(sheet, sheet_id::kWizardBack));
    EXPECT_TRUE(testing::SaveScreenshot(sheet, testing::ScreenshotPath("wizard/finish_page")));

    // finish_refusals drops from 1 to 0 here, so the dialog stays open and the next press ends it.
    sheet.PressButton(psbtn::kFinish);  // refused once
    EXPECT_TRUE(sheet.IsCreated());
    sheet.PressButton(psbtn::kFinish);
  });
  EXPECT_EQ(sheet.DoModal(), sheet_id::kWizardFinish);
  // Options refuses twice, once in each direction. The Next stopped by the empty name leaves no
  // entry because OnWizardNext does not log, and a finished wizard resets no page.
  const std::vector<std::string> expected = {
      "welcome active", "name active",   "options refused", "summary active", "options refused",
      "name active",    "finish active", "finish finish refused"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(WizardTest, AnAeroWizardTakesPostedButtonStatesSeparateEnablingAndOwnCaptions) {
  auto first = MakePage(kName, "first");
  auto second = MakePage(kSummary, "second");
  first->post_buttons = true;
  first->buttons = pswizb::kNext;
  first->SetDlgItemText(kNameEdit, "x");
  second->refuse_cancel = true;
  // Counts help commands in place of the default, which would pass them to the active page's
  // OnHelp.
  class HelpCounting : public PropertySheet {
   public:
    using PropertySheet::PropertySheet;
    int help_commands = 0;

   protected:
    void OnHelpCommand() override { ++help_commands; }
  };
  HelpCounting sheet("Create Cluster");
  sheet.SetHeaderFlags(psh::kAeroWizard | psh::kWizard | psh::kPropTitle | psh::kHasHelp);
  sheet.AddPage(first.get());
  sheet.AddPage(second.get());
  testing::ModalScript script;
  script.AnswerDialog([&](Dialog&) {
    ProcessPendingMessages();  // the page's posted button state
    EXPECT_TRUE(sheet.IsAeroWizard());
    EXPECT_TRUE(Shown(sheet, sheet_id::kHelp));
    EXPECT_TRUE(sheet.AttachCaptionHelpButton());
    EXPECT_FALSE(sheet.AttachCaptionHelpButton());  // once only
    EXPECT_FALSE(Shown(sheet, sheet_id::kHelp));
    EXPECT_TRUE(sheet.PressCaptionHelpButton());
    EXPECT_EQ(sheet.help_commands, 1);
    sheet.Resize(575, 458);  // the size an Aero wizard's pages ask for
    // Cancel is both the mask and the state, so it simply stays enabled and the call matters only
    // for the new layout, which must keep the size just set.
    sheet.EnableWizardButtons(pswizb::kCancel, pswizb::kCancel);  // lays the sheet out again
    EXPECT_EQ(sheet.GetClientSize(), (Size{575, 458}));
    // The offered bits are the ones the page posted; the separate enabling of Cancel has not
    // changed them.
    EXPECT_EQ(sheet.wizard_buttons(), pswizb::kNext);
    Window* back = sheet.GetDlgItem(sheet_id::kWizardBack);
    EXPECT_LT(back->GetRect().top, sheet.GetDlgItem(id::kCancel)->GetRect().top);  // Back sits in the header
    // ... at its text's width, the title after it.
    EXPECT_GT(back->GetRect().Width(), 32);
    EXPECT_LT(back->GetRect().right, sheet.ShownHeaderTitleRect().left);
    // With an empty name the page would answer -1 and the later Next would stay here.
    first->SetDlgItemText(kNameEdit, "disk1");
    // The first argument picks the buttons and the second gives their state, so Next is switched
    // off. It is still offered, but both settings must allow a button, and the press fails.
    sheet.EnableWizardButtons(pswizb::kNext, 0);
    EXPECT_FALSE(sheet.PressButton(psbtn::kNext));
    sheet.EnableWizardButtons(pswizb::kNext, pswizb::kNext);
    sheet.SetButtonText(pswizb::kNext, "&Create");
    EXPECT_EQ(sheet.GetDlgItemText(sheet_id::kWizardNext), "&Create");
    // The message takes a psbtn number, not a pswizb bit: Next is 1 here, while pswizb::kNext is
    // 2, which as a psbtn value would mean Finish.
    sheet.Send(psm::kPressButton, psbtn::kNext);
    EXPECT_EQ(sheet.GetActivePage(), second.get());
    sheet.PressButton(psbtn::kCancel);  // refused by the page
    EXPECT_TRUE(sheet.IsCreated());
    second->refuse_cancel = false;
    sheet.Send(msg::kClose);  // the close box asks for Cancel
  });
  EXPECT_EQ(sheet.DoModal(), id::kCancel);
  // The refused Cancel leaves no trace; the accepted one resets both visited pages, not just the
  // active one.
  EXPECT_EQ(log, (std::vector<std::string>{"first active", "second active", "first reset", "second reset"}));
}

TEST_F(WizardTest, APropertySheetSwitchesByTabAndAppliesEveryPageOnOk) {
  auto general = MakePage(kOptions, "general");
  auto advanced = MakePage(kSummary, "advanced");
  general->SetTitle("General");
  advanced->SetTitle("Advanced");
  PropertySheet sheet("Server options");
  sheet.AddPage(general.get());
  sheet.AddPage(advanced.get());
  testing::ModalScript script;
  script.AnswerDialog([&](Dialog&) {
    EXPECT_FALSE(Shown(sheet, sheet_id::kWizardNext));
    EXPECT_FALSE(Enabled(sheet, sheet_id::kApplyNow));
    EXPECT_TRUE(sheet.SetActivePage(1));
    // Marking one page as changed is enough to enable Apply, which was disabled when the sheet
    // opened.
    advanced->SetModified(true);
    EXPECT_TRUE(Enabled(sheet, sheet_id::kApplyNow));
    EXPECT_TRUE(sheet.PressButton(psbtn::kApplyNow));
    EXPECT_FALSE(Enabled(sheet, sheet_id::kApplyNow));
    sheet.PressButton(psbtn::kOk);
  });
  EXPECT_EQ(sheet.DoModal(), id::kOk);
  // Apply and OK each run through both pages, changed or not, which gives two rounds of apply
  // entries.
  EXPECT_EQ(log, (std::vector<std::string>{"general active", "advanced active", "general apply", "advanced apply",
                                           "general apply", "advanced apply"}));
}

// A sheet's window goes with its modal run; the next run builds a new one from the same pages,
// and a page added between the runs waits for it.
TEST_F(WizardTest, ASheetOpensAgainAfterItsFirstRunEndedWithItsPagesAndOneAddedBetween) {
  auto welcome = MakePage(kWelcome, "welcome");
  auto name = MakePage(kName, "name");
  PropertySheet sheet("Add device");
  sheet.SetWizardMode();
  sheet.AddPage(welcome.get());
  testing::ModalScript script;
  const auto walk = [&](int pages) {
    // The page count is captured by value because walk has returned, and its parameter is gone, by
    // the time DoModal runs the script.
    script.AnswerDialog([&, pages](Dialog&) {
      EXPECT_EQ(sheet.GetPageCount(), pages);
      EXPECT_EQ(sheet.GetActiveIndex(), 0);
      EXPECT_TRUE(Shown(sheet, sheet_id::kWizardNext));
      EXPECT_TRUE(Shown(sheet, id::kCancel));
      sheet.PressButton(psbtn::kCancel);
    });
  };
  walk(1);
  EXPECT_EQ(sheet.DoModal(), id::kCancel);
  sheet.AddPage(name.get());
  walk(2);
  EXPECT_EQ(sheet.DoModal(), id::kCancel);
  walk(2);
  EXPECT_EQ(sheet.DoModal(), id::kCancel);
  // The name page belongs to the second and third runs but is never activated, and no reset is
  // expected for it.
  EXPECT_EQ(log, (std::vector<std::string>{"welcome active", "welcome reset", "welcome active",
                                           "welcome reset", "welcome active", "welcome reset"}));
}

TEST_F(WizardTest, AStretchedHeaderPictureFillsTheHeaderBandOfInteriorPages) {
  QImage red(8, 4, QImage::Format_RGB32);
  // One flat colour stays the same however the picture is stretched, and PNG is lossless, so the
  // pixels can be compared exactly.
  red.fill(QColor(0xD0, 0x10, 0x10));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  auto page = MakePage(kSummary, "summary");
  page->SetHeaderTitle("Summary");
  PropertySheet sheet("Add Device");
  sheet.SetHeaderFlags(psh::kWizard97);
  ASSERT_TRUE(sheet.SetHeaderImage(std::vector<uint8_t>(png.begin(), png.end()), PropertySheet::HeaderImageFit::kStretchBand));
  sheet.AddPage(page.get());
  testing::ModalScript script;
  script.AnswerDialog([&](Dialog&) {
    const std::string path = testing::ScreenshotPath("wizard/header");
    ASSERT_TRUE(testing::SaveScreenshot(sheet, path));
    const QImage shot(QString::fromStdString(path));
    // Probing near the right edge as well as the top left corner shows that the 8 by 4 picture
    // spans the band instead of sitting at one end.
    EXPECT_EQ(shot.pixel(shot.width() - 3, 50), qRgb(0xD0, 0x10, 0x10));  // the band's far end
    EXPECT_EQ(shot.pixel(2, 2), qRgb(0xD0, 0x10, 0x10));
    sheet.PressButton(psbtn::kCancel);
  });
  EXPECT_EQ(sheet.DoModal(), id::kCancel);
}

// The PNG of a picture of one colour.
std::vector<uint8_t> PictureOf(QColor colour) {
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return {png.begin(), png.end()};
}

// The lightest and the darkest luminance within `at` of a screenshot.
std::pair<int, int> LightestAndDarkest(const QImage& shot, const Rect& at) {
  // The starting values are the opposite extremes, so the first pixel replaces both. An empty
  // rectangle returns 0 and 255, which fails either check on the title's colour.
  int lightest = 0;
  int darkest = 255;
  for (int y = at.top; y < at.bottom && y < shot.height(); ++y) {
    for (int x = at.left; x < at.right && x < shot.width(); ++x) {
      // qGray weighs red, green and blue as 11, 16 and 5 parts of 32, so the navy below gives 42,
      // the mid blue 125 and the pale yellow 230.
      const int luminance = qGray(shot.pixel(x, y));
      lightest = std::max(lightest, luminance);
      darkest = std::min(darkest, luminance);
    }
  }
  return {lightest, darkest};
}

// An Aero wizard's band holds Back and the page's title on every page, an exterior page's too,
// and the title is drawn in the colour that reads on the header picture under it.
TEST_F(WizardTest, AnAeroWizardsTitleReadsOnItsPictureAndNoPageCoversItsBack) {
  const struct {
    const char* what;
    QColor picture;
    bool whiteTitle;
  } cases[] = {
      {"dark stripes' navy", QColor(0x1C, 0x2B, 0x4A), true},
      {"a mid blue", QColor(0x3C, 0x8C, 0xDC), true},
      {"a pale yellow", QColor(0xF4, 0xEE, 0xB0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto interior = MakePage(kName, "interior");
    interior->SetHeaderTitle("Synchronization and Heartbeat Channels");
    auto exterior = MakePage(kFinish, "exterior");
    // On a Wizard97 sheet this flag hides the header, but an Aero wizard must still show its band
    // and title.
    exterior->SetFlags(exterior->flags() | psp::kHideHeader);
    exterior->SetHeaderTitle("Device to Target Attach completed");
    PropertySheet sheet("Attach Device");
    sheet.SetHeaderFlags(psh::kAeroWizard | psh::kWizard);
    ASSERT_TRUE(sheet.SetHeaderImage(PictureOf(c.picture), PropertySheet::HeaderImageFit::kStretchBand));
    sheet.AddPage(interior.get());
    sheet.AddPage(exterior.get());
    testing::ModalScript script;
    script.AnswerDialog([&](Dialog&) {
      for (PropertyPage* page : {static_cast<PropertyPage*>(interior.get()), static_cast<PropertyPage*>(exterior.get())}) {
        if (page == exterior.get()) {
          // The name page does not let Next through while its edit is empty.
          interior->SetDlgItemText(kNameEdit, "x");
          ASSERT_TRUE(sheet.PressButton(psbtn::kNext));
        }
        ASSERT_EQ(sheet.GetActivePage(), page);
        ASSERT_TRUE(sheet.IsHeaderShown());
        EXPECT_EQ(sheet.ShownHeaderTitle(), page->header_title());
        Window* back = sheet.GetDlgItem(sheet_id::kWizardBack);
        ASSERT_NE(back, nullptr);
        // Back and the page are compared in screen coordinates, so the result does not depend on
        // which window each one is placed in.
        const Rect backAt = back->GetScreenRect();
        const Rect pageAt = page->GetScreenRect();
        EXPECT_GE(pageAt.top, backAt.bottom) << "the page begins below Back";
        const Rect title = sheet.ShownHeaderTitleRect();
        // The title's rectangle is in client pixels, so Back's rectangle within its parent is used
        // here, not its screen position.
        const Rect backInSheet = back->GetRect();
        EXPECT_GE(title.left, backInSheet.right) << "the title begins after Back";
        const std::string path = testing::ScreenshotPath(std::string("wizard/aero_title_") +
                                                         (page == exterior.get() ? "exterior_" : "") +
                                                         std::to_string(c.picture.red()));
        // The red component keeps the file names of the three cases apart: 28, 60 and 244.
        ASSERT_TRUE(testing::SaveScreenshot(sheet, path));
        const auto [lightest, darkest] = LightestAndDarkest(QImage(QString::fromStdString(path)), title);
        // The picture alone cannot pass its check: navy and mid blue are far below 230, and the
        // yellow is far above 60. Only letters drawn in the expected colour reach the limit.
        if (c.whiteTitle) {
          EXPECT_GT(lightest, 230) << "white letters on the dark picture";
        } else {
          EXPECT_LT(darkest, 60) << "black letters on the light picture";
        }
      }
      sheet.PressButton(psbtn::kCancel);
    });
    EXPECT_EQ(sheet.DoModal(), id::kCancel);
  }
}

}  // namespace
}  // namespace ui
