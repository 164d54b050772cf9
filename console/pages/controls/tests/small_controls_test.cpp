// The small controls, each in a real window where it has one: command parameters, the wizard
// layout cursor, the pop-up's auto-close timer, the list view's icon cache, the caption help
// button, the navigate button, the flicker-free image, the markup list box and the date box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/commands/console_command_parameters.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/calendar_ctrl_ex.h"
#include "console/pages/controls/console_context_help_btn.h"
#include "console/pages/controls/console_navigate_button.h"
#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/header_ctrl_ex.h"
#include "console/pages/controls/list_view_ex.h"
#include "console/pages/controls/markup_list_ctrl.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/pages/controls/no_flick_image.h"
#include "console/pages/controls/products_splash_dialog.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/services/options/options_view.h"
#include "foundation/system/system_info.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/month_calendar.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/dialog/caption_help_button.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/images/image.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/cursor.h"
#include "platform/ui/wizard/property_page.h"
#include "platform/ui/wizard/property_sheet.h"

namespace {

using controls_testing::HostWindow;

// Exercises each small control in a test of its own, mostly inside a host window: the test clicks
// it, presses keys or advances a manual clock, then checks its state, its pixels or what its
// parent received. The fixture only prepares the console, so every test creates the windows and
// clocks it needs. View options belong to the shared configuration manager, so tests that switch
// the aero style off switch it on again before they end. Modal dialogs are answered by a script
// that is set up before the dialog opens.
class MarkupControlsSmall : public ::testing::Test {
 protected:
  void SetUp() override { controls_testing::PrepareConsole(); }
};

TEST_F(MarkupControlsSmall, CommandParametersKeepTheOrderInWhichNamesWereFirstSet) {
  ConsoleCommandParameters parameters;
  parameters.SetParameter("A", "1");
  parameters.SetParameter("B", "2");
  // Setting "A" again replaces its value and keeps its first place, while "a" is a different name
  // because case counts. Four calls therefore leave three entries: A=3, B=2, a=4.
  parameters.SetParameter("A", "3");
  parameters.SetParameter("a", "4");
  ASSERT_EQ(parameters.GetParameterCount(), 3);
  const std::vector<std::pair<std::string, std::string>> expected = {{"A", "3"}, {"B", "2"}, {"a", "4"}};
  for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
    // Filled beforehand so that the out-of-range calls further down can show that both strings are
    // really emptied, not just left alone.
    std::string name = "stale";
    std::string value = "stale";
    parameters.GetParameterAt(i, name, value);
    EXPECT_EQ(std::make_pair(name, value), expected[i]) << i;
    EXPECT_EQ(parameters.GetParameterName(i), expected[i].first);
  }
  EXPECT_EQ(parameters.GetParameter("A"), "3");
  EXPECT_EQ(parameters.GetParameter("missing"), "");
  // 3 is one past the last index and -1 lies before the first.
  for (int outside : {3, -1}) {
    std::string name = "stale";
    std::string value = "stale";
    parameters.GetParameterAt(outside, name, value);
    EXPECT_EQ(name, "") << outside;
    EXPECT_EQ(value, "") << outside;
    EXPECT_EQ(parameters.GetParameterName(outside), "") << outside;
  }
  const ConsoleCommandParameters copy(&parameters);
  ASSERT_EQ(copy.GetParameterCount(), 3);
  for (int i = 0; i < static_cast<int>(expected.size()); ++i) EXPECT_EQ(copy.GetParameterName(i), expected[i].first);
  // A null source is allowed and gives an empty set.
  EXPECT_EQ(ConsoleCommandParameters(nullptr).GetParameterCount(), 0);
}

TEST_F(MarkupControlsSmall, TheWizardLayoutCursorWalksLinesAndColumns) {
  const MicrosoftWizardRenderMetrix metrics;
  EXPECT_EQ(metrics.Get(1), 523);
  // 523 less a margin of 21 on each side is 481, the same width the context reports below.
  EXPECT_EQ(metrics.Get(30), 481) << "the width between the margins";
  EXPECT_EQ(metrics.Get(35), metrics.Get(37));
  EXPECT_EQ(RenderMetrix().Get(37), 0);

  HostWindow page(523, 279);
  ControlRenderContext context(new MicrosoftWizardRenderMetrix, &page);
  EXPECT_EQ(context.x(), 21);
  EXPECT_EQ(context.y(), 8);
  EXPECT_EQ(context.right_margin(), 21);
  EXPECT_EQ(context.GetParent(), &page);
  EXPECT_EQ(context.GetContainer(), &page);
  EXPECT_EQ(context.GetAvailableWidth(), 523 - 21 - 21);

  // A column step marks the line as begun even with width 0. The NextLine() after it has height 0,
  // so it ends the line without adding height or gap, and y stays 8.
  context.NextColumn(0);
  EXPECT_TRUE(context.IsSameLine());
  context.NextLine(0, 0, true);
  EXPECT_FALSE(context.IsSameLine()) << "height 0 only ends the line";
  EXPECT_EQ(context.y(), 8);

  // Two controls on one line: the second starts 10 pixels after the first, at the same y.
  const int line_start = context.x();
  // Remembers the top of the line. AdvanceY(21) then moves y down, and NextColumn() needs the
  // remembered value to bring it back to 8 for the second control.
  context.PushBounds();
  context.AdvanceY(21);
  context.NextColumn(100);
  EXPECT_EQ(context.x(), line_start + 100 + 10);
  EXPECT_EQ(context.y(), 8) << "the column goes back to the top of the line";
  // The height of 21 and a gap of 7 are added to the line's top at 8, which gives 36.
  context.NextLine(21, 0, true);
  EXPECT_EQ(context.y(), 8 + 21 + 7);

  struct Pop {
    int kind;
    int x;
    int y;
  };
  // The kind tells what a pop brings back from the pushed position (21, 36) when the cursor is at
  // (400, 500): 0 restores both, 1 only x, 2 only y, and 5 neither.
  for (const Pop p : {Pop{0, 21, 36}, Pop{1, 21, 500}, Pop{2, 400, 36}, Pop{5, 400, 500}}) {
    ControlRenderContext walk(new MicrosoftWizardRenderMetrix, &page);
    // With false as the last argument no gap is added: 8 + 28 = 36.
    walk.NextLine(28, 0, false);
    walk.PushBounds();
    // Each advance adds a small gap of its own, 5 across and 3 down, so the test subtracts it
    // first: 21 + 374 + 5 = 400 and 36 + 461 + 3 = 500.
    walk.AdvanceX(400 - 21 - 5);
    walk.AdvanceY(500 - 36 - 3);
    ASSERT_EQ(walk.x(), 400);
    ASSERT_EQ(walk.y(), 500);
    walk.PopBounds(p.kind);
    EXPECT_EQ(walk.x(), p.x) << p.kind;
    EXPECT_EQ(walk.y(), p.y) << p.kind;
    // Kind 0 would restore both coordinates if an entry were left, so this also proves that the
    // pop before removed its entry, even for kind 5, which restored nothing.
    walk.PopBounds(0);  // the stack is empty now: nothing changes
    EXPECT_EQ(walk.x(), p.x) << p.kind;
    EXPECT_EQ(walk.y(), p.y) << p.kind;
  }
  // Moves x far beyond the right margin, where the plain subtraction would be negative.
  context.AdvanceX(900);
  EXPECT_EQ(context.GetAvailableWidth(), 0) << "never below 0";
  // Takes 10 off y, from 36 to 26.
  context.RaiseByGap();
  EXPECT_EQ(context.y(), 8 + 21 + 7 - 10);
  // A context without metrics and without a parent can still be asked for its width.
  EXPECT_EQ(ControlRenderContext(nullptr, nullptr).GetAvailableWidth(), 0);
}

// Makes OnTimer public, so that a test can deliver a chosen timer directly instead of waiting for
// the message loop.
class ShownSplash : public ProductsSplashDialog {
 public:
  using ProductsSplashDialog::OnTimer;
  using ProductsSplashDialog::ProductsSplashDialog;
};

TEST_F(MarkupControlsSmall, ThePopUpClosesItselfOnceWhenFullyShown) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  {
    ShownSplash never(0);
    never.SetShowDelay(0);  // the kit keeps it shown until it is closed
    ASSERT_TRUE(never.Show(nullptr));
    EXPECT_FALSE(never.IsAutoCloseTimerRunning());
    EXPECT_FALSE(never.HasTimer(ProductsSplashDialog::kAutoCloseTimer)) << "interval 0 sets no timer";
    clock.Advance(60000);
    ui::ProcessPendingMessages();
    EXPECT_EQ(never.state(), ui::PopupState::kShown);
  }
  {
    ShownSplash splash(ProductsSplashDialog::kConsoleIntervalMs);
    splash.SetShowDelay(0);
    ASSERT_TRUE(splash.Show(nullptr));
    ASSERT_TRUE(splash.HasTimer(ProductsSplashDialog::kAutoCloseTimer));
    // Delivers a timer that is not the auto-close one. The handler has to tell them apart by id,
    // or the pop-up would close at the first animation tick.
    splash.OnTimer(ui::PopupControl::kAnimationTimer);
    EXPECT_EQ(splash.state(), ui::PopupState::kShown);
    EXPECT_TRUE(splash.IsAutoCloseTimerRunning()) << "the kit's own timers leave it alone";
    // Still shown at 1499 ms and closed at 1500, which pins the interval to the millisecond.
    clock.Advance(1499);
    ui::ProcessPendingMessages();
    EXPECT_EQ(splash.state(), ui::PopupState::kShown);
    clock.Advance(1);
    ui::ProcessPendingMessages();
    EXPECT_FALSE(splash.IsAutoCloseTimerRunning());
    EXPECT_EQ(splash.state(), ui::PopupState::kClosed) << "no animation: the close request closes at once";
  }
  {
    ShownSplash appearing(ProductsSplashDialog::kConsoleIntervalMs);
    appearing.SetShowDelay(0);
    appearing.SetAnimation(ui::PopupAnimation::kFade);
    // The fade takes longer than the auto-close interval, so the pop-up is still appearing when
    // the timer fires at 1500 ms.
    appearing.SetAnimationDelay(5000);
    ASSERT_TRUE(appearing.Show(nullptr));
    ASSERT_EQ(appearing.state(), ui::PopupState::kShowing);
    clock.Advance(1500);
    // The timer is stopped whatever becomes of the close request. Since the request is ignored
    // during the fade, the pop-up stays, and the test destroys it itself.
    appearing.OnTimer(ProductsSplashDialog::kAutoCloseTimer);
    EXPECT_FALSE(appearing.IsAutoCloseTimerRunning()) << "stopped, and it never asks again";
    EXPECT_NE(appearing.state(), ui::PopupState::kHiding) << "a pop-up still appearing ignores the request";
    appearing.Destroy();
  }
  {
    ShownSplash destroyed(ProductsSplashDialog::kConsoleIntervalMs);
    ASSERT_TRUE(destroyed.Show(nullptr));
    destroyed.Destroy();
    EXPECT_FALSE(destroyed.IsAutoCloseTimerRunning()) << "destroying the window kills the timer";
  }
}

TEST_F(MarkupControlsSmall, TheListViewHoldsOneImagePerIconAndNoneForAnUnknownOne) {
  HostWindow host;
  CListViewEx list;
  ASSERT_TRUE(list.Create(&host, 3001, ui::Rect::FromSize(0, 0, 400, 200)));
  // The first request adds the icon to the list's images. Asking for the same id again returns the
  // same index, and the count stays 1.
  const int first = list.GetIconIndexById(34121);
  EXPECT_NE(first, CListViewEx::kNoIcon);
  EXPECT_EQ(list.GetIconIndexById(34121), first);
  EXPECT_EQ(list.IconCount(), 1);
  EXPECT_EQ(list.GetIconIndexById(9), CListViewEx::kNoIcon);
  EXPECT_EQ(list.IconCount(), 1) << "nothing added for an unknown icon";
  // Decoding no bytes yields no usable picture, and the list answers with kNoIcon instead of
  // adding an entry.
  const ui::Image picture = ui::Image::Decode({});
  EXPECT_EQ(list.GetIconIndex(picture), CListViewEx::kNoIcon);
  list.InsertColumn(0, "Target", 200);
  list.InsertItem(0, "iqn.2026-12.local.lumivane:target-1", first);
  EXPECT_EQ(list.GetItemImage(0), first);
  // Compared with the current option instead of a fixed value, so the check holds for either
  // setting.
  EXPECT_EQ(list.HasFlatHeader(), GetConfigurationManager().GetViewOptions().IsColumnStyleFlat());
}

// A wizard sheet that installs the caption help button during its initialisation and counts the
// help commands that reach it.
class HelpSheet : public ui::PropertySheet {
 public:
  HelpSheet() : ui::PropertySheet("Add Device") {}
  ConsoleContextHelpBtn help{ui::id::kHelpCommand, true};
  int help_commands = 0;

 protected:
  bool OnInitDialog() override {
    const bool done = ui::PropertySheet::OnInitDialog();
    help.Install(*this);
    // The second call on the same sheet must change nothing. The test presses the button once and
    // expects exactly one help command.
    help.Install(*this);
    return done;
  }
  void OnHelpCommand() override { ++help_commands; }
};

// Must match the dialog id written as text in the XML below, because the property pages find their
// template by this number.
constexpr int kWelcomePage = 9801;

// Registers the template that the wizard pages in the next test are built from, so it has to run
// before the first page is used. It returns void because ASSERT_TRUE leaves a function with a
// plain return when it fails.
void RegisterWelcomePage() {
  std::string error;
  ASSERT_TRUE(ui::DialogTemplateRegistry::Instance().LoadXml(
      R"(<dialogs><dialog id="9801" width="317" height="143"><control type="static" id="1230" )"
      R"(text="Welcome to the Add Device wizard" x="10" y="10" width="200" height="20"/></dialog></dialogs>)",
      &error))
      << error;
}

TEST_F(MarkupControlsSmall, TheCaptionHelpButtonAppearsOnceOnAnAeroSheetAndNeverWithTheOptionOff) {
  RegisterWelcomePage();
  EXPECT_TRUE(IsComCtl32V61OrLater()) << "the UI layer's common controls are 6.10";
  OptionsView& view = GetConfigurationManager().GetViewOptions();
  for (bool allowed : {true, false}) {
    view.SetWizardAeroStyleAllowed(allowed);
    HelpSheet sheet;
    sheet.SetHeaderFlags(ui::psh::kWizard | ui::psh::kAeroWizard);
    ui::PropertyPage page(kWelcomePage);
    sheet.AddPage(&page);
    ui::testing::ModalScript script;
    bool shown = false;
    // Set up before DoModal(), which does not return until the sheet is closed. The callback runs
    // while the sheet is open, so the button is looked up and pressed there, and EndDialog() lets
    // DoModal() return.
    script.AnswerDialog([&](ui::Dialog&) {
      shown = sheet.HasCaptionHelpButton();
      // Pressed in both rounds. Without a caption button the press has no effect, which is why 0
      // commands are expected when the option is off.
      sheet.PressCaptionHelpButton();
      sheet.EndDialog(ui::id::kCancel);
    });
    sheet.DoModal();
    EXPECT_EQ(shown, allowed);
    EXPECT_EQ(sheet.help.IsInstalled(), allowed);
    EXPECT_EQ(sheet.help.IsDisabled(), !allowed);
    EXPECT_EQ(sheet.help_commands, allowed ? 1 : 0);
  }
  // Besides restoring the shared option, this makes the classic case meaningful: the style is
  // allowed, so the button can be absent only because the sheet lacks the aero flag.
  view.SetWizardAeroStyleAllowed(true);
  HelpSheet classic;
  classic.SetHeaderFlags(ui::psh::kWizard);
  ui::PropertyPage page(kWelcomePage);
  classic.AddPage(&page);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) { classic.EndDialog(ui::id::kCancel); });
  classic.DoModal();
  EXPECT_FALSE(classic.HasCaptionHelpButton()) << "a classic wizard keeps its Help button";
}

// A plain dialog (no sheet) with its own Help button, as the add-server dialog has.
class PlainHelpDialog : public ui::Dialog {
 public:
  static constexpr int kHelpButton = 3363;
  PlainHelpDialog() : ui::Dialog(Template(), nullptr) {}
  // Destroys the window while this object is still whole. By the time the base destructor runs,
  // the help member is gone and the overrides of this class are no longer called.
  ~PlainHelpDialog() override { Destroy(); }
  ConsoleContextHelpBtn help{kHelpButton, true};
  int help_commands = 0;

 protected:
  bool OnInitDialog() override {
    const bool done = ui::Dialog::OnInitDialog();
    help.Install(*this);
    return done;
  }
  // Counts presses from both places, since the caption button sends the same command id as the
  // dialog's own Help button. The command then goes on to the base class, so its normal handling
  // still takes place.
  bool OnCommand(int id, int code, ui::Window* control) override {
    if (id == kHelpButton) ++help_commands;
    return ui::Dialog::OnCommand(id, code, control);
  }

 private:
  // Static because the constructor calls it to build the argument for the base class, before any
  // part of this object exists.
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.caption = "Add Server";
    t.width = 200;
    t.height = 60;
    t.controls = {{"button", ui::id::kOk, "OK", {90, 40, 50, 14}, 0},
                  {"button", kHelpButton, "Help", {144, 40, 50, 14}, 0}};
    return t;
  }
};

TEST_F(MarkupControlsSmall, APlainDialogGetsTheCaptionHelpButtonUnlessTheOptionIsOff) {
  OptionsView& view = GetConfigurationManager().GetViewOptions();
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "aero style allowed" : "aero style off");
    view.SetWizardAeroStyleAllowed(allowed);
    PlainHelpDialog dialog;
    ASSERT_TRUE(dialog.CreateModeless());
    // An empty rectangle means that the caption has no help button.
    const ui::Rect caption = ui::CaptionHelpButtonRect(dialog);
    EXPECT_EQ(dialog.help.IsInstalled(), allowed);
    EXPECT_EQ(caption.IsEmpty(), !allowed);
    // Exactly one of the two buttons is offered: the dialog's own is hidden when the caption has
    // one and stays visible otherwise. The user can always reach help.
    EXPECT_EQ(dialog.GetDlgItem(PlainHelpDialog::kHelpButton)->IsVisible(), !allowed) << "the Help button";
    if (allowed) {
      // Clicks the centre of the caption button, a point that exists only when the rectangle is
      // not empty.
      ui::testing::Click(dialog, {(caption.left + caption.right) / 2, (caption.top + caption.bottom) / 2});
    } else {
      EXPECT_TRUE(dialog.PressButton(PlainHelpDialog::kHelpButton));
    }
    EXPECT_EQ(dialog.help_commands, 1);
  }
  // The loop ends with the option off, and the option is shared with other tests, so it is
  // switched on again.
  view.SetWizardAeroStyleAllowed(true);
}

TEST_F(MarkupControlsSmall, TheNavigateButtonShowsItsVariantsIconAndTheDisabledOne) {
  HostWindow host;
  // Variant 5 is out of range and falls back to 0, so this button also stands for variant 0 in the
  // icon checks below.
  CConsoleNavigateButton odd(5, {255, 255, 255});
  EXPECT_EQ(odd.variant(), 0);
  CConsoleNavigateButton back(1, {255, 255, 255});
  ASSERT_TRUE(odd.Create(&host, 4001, ui::Rect::FromSize(10, 10, 48, 48)));
  ASSERT_TRUE(back.Create(&host, 4002, ui::Rect::FromSize(70, 10, 48, 48)));
  EXPECT_EQ(ui::GetCursorShape(odd), ui::CursorShape::kHand);
  EXPECT_EQ(odd.IconFor(0), 34121u);
  EXPECT_EQ(odd.IconFor(ui::ods::kSelected), 34121u) << "pressing does not change the picture";
  EXPECT_EQ(odd.IconFor(ui::ods::kDisabled), 34122u);
  EXPECT_EQ(back.IconFor(0), 34123u);
  EXPECT_EQ(back.IconFor(ui::ods::kDisabled), 34124u);
  // The icon is stretched over the button: its blue arrow fills the middle, white the corner.
  EXPECT_EQ(ui::testing::PixelAt(odd, {1, 1}), (ui::Color{255, 255, 255}));
  // The centre of the 48 by 48 button. The same point is read again after disabling, where grey
  // shows that the disabled icon is now drawn.
  EXPECT_EQ(ui::testing::PixelAt(odd, {24, 24}), (ui::Color{0, 84, 166}));
  odd.Enable(false);
  EXPECT_EQ(ui::testing::PixelAt(odd, {24, 24}), (ui::Color{160, 160, 160}));
}

TEST_F(MarkupControlsSmall, TheFlickerFreeImageStretchesItsImageOverTheBackground) {
  HostWindow host;
  CNoFlickImage image;
  ASSERT_TRUE(image.Create(&host, CNoFlickImage::kWizardImageId, ui::Rect::FromSize(0, 0, 96, 48)));
  EXPECT_EQ(image.GetImageSize(), (ui::Size{0, 0}));
  // A colour that does not occur in the checked parts of the picture, so a pixel of it can only be
  // background.
  image.SetBackgroundColor({255, 0, 255});
  image.SetImageFromResource(34123);
  // The size reported is the picture's own, not the 96 by 48 area it is drawn over.
  EXPECT_EQ(image.GetImageSize(), (ui::Size{24, 24}));
  EXPECT_EQ(ui::testing::PixelAt(image, {1, 1}), (ui::Color{255, 0, 255}))
      << "the background through transparent pixels";
  // The centre of the 96 by 48 area. Drawn unstretched from the top left corner, a picture of 24
  // by 24 would not reach this point.
  EXPECT_EQ(ui::testing::PixelAt(image, {48, 24}), (ui::Color{0, 84, 166})) << "stretched to the whole area";
  // A resource that is not found clears the picture shown before, and the size goes back to 0 by
  // 0.
  image.SetImageFromResource(404);
  EXPECT_EQ(image.GetImageSize(), (ui::Size{0, 0}));
}

TEST_F(MarkupControlsSmall, TheMarkupListSizesItsEntriesAndNeverSelectsAnUnselectableOne) {
  HostWindow host(420, 260);
  CMarkupListCtrl list;
  ASSERT_TRUE(list.Create(&host, 3350, ui::Rect::FromSize(10, 10, 400, 240)));
  // The second name contains angle brackets. It is stored unchanged as the tag but has to be
  // escaped for the markup, where it would otherwise be read as an element.
  const char* names[] = {"iqn.2026-12.local.lumivane:target-1", "iqn.2026-12.local.lumivane:<busy>", "target-3"};
  for (int i = 0; i < 3; ++i) {
    SharedPtr<MARKUP_LISTITEM> entry(new MARKUP_LISTITEM(list.markup_context()));
    entry->SetTag(names[i]);
    entry->SetSelectable(i == 1 ? 0 : 1);
    entry->SetMarkup("<StackPanel Margin='4'><TextBlock FontSize='14' FontWeight='Bold'>" +
                     ui::markup::EscapeText(names[i]) + "</TextBlock><TextBlock Foreground='#666666'>" +
                     (i == 1 ? std::string("In use by another device") : std::string("Free, 2 LUNs")) +
                     "</TextBlock></StackPanel>");
    ASSERT_EQ(list.InsertItem(i, entry), i);
  }
  EXPECT_GT(list.GetItemHeight(0), 30) << "as tall as its markup";
  EXPECT_EQ(list.GetItem(3).Get(), nullptr);
  // A null entry is refused before anything is inserted, so the count stays 3 and the existing
  // entries keep their places.
  EXPECT_EQ(list.InsertItem(0, SharedPtr<MARKUP_LISTITEM>()), ui::ListBox::kError) << "no entry, no item";
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItem(1)->GetTag(), names[1]);

  const ui::Rect locked = list.GetItemRect(1);
  ui::testing::Click(list, {locked.left + 20, locked.top + locked.Height() / 2});
  EXPECT_EQ(list.GetCurSel(), ui::ListBox::kError) << "an unselectable entry clears the selection";
  const ui::Rect free = list.GetItemRect(2);
  ui::testing::Click(list, {free.left + 20, free.top + free.Height() / 2});
  EXPECT_EQ(list.GetCurSel(), 2);
  // Reads a point near the right edge and the top of the entry, away from its text, so that it
  // shows the selection background.
  EXPECT_EQ(ui::testing::PixelAt(list, {free.right - 5, free.top + 2}), CMarkupListCtrl::kSelectedBackground);
  ASSERT_TRUE(ui::testing::SaveScreenshot(list, controls_testing::ScreenshotPath("controls_markup_list")));

  const int height = list.GetItemHeight(2);
  // This markup is cut off inside its tag. Setting it does not measure the entry again, so the
  // item keeps the height it had.
  list.GetItem(2)->SetMarkup("<StackPanel");
  EXPECT_EQ(list.GetItemHeight(2), height) << "unchanged until the next measurement";
  list.ResetContent();
  EXPECT_EQ(list.GetItem(0).Get(), nullptr);
}

// Stands in as the list's parent and records the column index of each header click that arrives.
class HeaderHost : public HostWindow {
 public:
  std::vector<int> header_clicks;

 protected:
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override {
    // The code is checked first because only a header click carries the larger structure; the cast
    // would be wrong for other notifications.
    if (header.code == ui::nm::kHeaderItemClick)
      header_clicks.push_back(reinterpret_cast<ui::NotifyHeaderClick*>(&header)->item);
    // Every notification is reported as handled with result 0.
    result = 0;
    return true;
  }
};

TEST_F(MarkupControlsSmall, TheHeaderCheckBoxTogglesOnlyWhenItsBoxIsHit) {
  HeaderHost host;
  ui::ListView list;
  ASSERT_TRUE(list.Create(&host, 3100, "", ui::Rect::FromSize(10, 10, 400, 200), ui::cs::kCheckBoxes));
  list.InsertColumn(0, "Device", 150);
  list.InsertColumn(1, "Size", 100);
  CHeaderCtrlEx header;
  header.Attach(list);
  ASSERT_EQ(header.box_size(), (ui::Size{13, 13}));
  header.SetCheckBox(true);
  EXPECT_FALSE(header.IsChecked());
  EXPECT_EQ(list.GetColumnImage(0).size(), (ui::Size{13, 13}));
  // Half the header's height, so that the clicks below differ only in x.
  const int middle = list.GetHeaderHeight() / 2;
  const ui::Rect box = header.BoxRect();
  // The box starts 6 pixels from the left and is 13 wide, covering x from 6 to 18. A click at 10
  // therefore hits it and one at 2 misses, though both are in the first column.
  EXPECT_EQ(box, ui::Rect::FromSize(6, (list.GetHeaderHeight() - 13) / 2, 13, 13));
  list.ClickHeaderAt({10, middle});
  EXPECT_TRUE(header.IsChecked());
  list.ClickHeaderAt({2, middle});
  EXPECT_TRUE(header.IsChecked()) << "beside the box nothing happens";
  EXPECT_TRUE(host.header_clicks.empty()) << "a press in the first column never reaches the header";
  // The first column is 150 wide, so x = 160 falls into the second one, index 1.
  list.ClickHeaderAt({160, middle});
  EXPECT_EQ(host.header_clicks, std::vector<int>{1}) << "another column clicks as usual";
  // Hiding removes the image and stops the box from taking clicks, but the checked state is kept
  // for when it is shown again.
  header.SetCheckBox(false);
  EXPECT_TRUE(list.GetColumnImage(0).IsNull());
  list.ClickHeaderAt({10, middle});
  EXPECT_TRUE(header.IsChecked()) << "a hidden box takes no click";
  header.SetCheckBox(true);
  EXPECT_TRUE(header.IsChecked()) << "showing it again keeps the state";
  list.ClickHeaderAt({10, middle});
  EXPECT_FALSE(header.IsChecked());
}

TEST_F(MarkupControlsSmall, TheDateBoxStartsTodayAndChecksItsPattern) {
  // Fixes the date at 5 March 2026. Noon UTC keeps the local date the same in time zones less than
  // twelve hours away.
  os::ManualClock clock(os::ManualClock::kDefaultStartMilliseconds,
                        os::UtcTime(std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{12}));
  os::ScopedClockOverride use(clock);
  HostWindow host;
  CalendarCtrlEx date;
  ASSERT_TRUE(date.Create(ui::cs::kTabStop, ui::Rect::FromSize(10, 10, 120, 22), &host, 1601));
  EXPECT_EQ(date.GetText(), "03/05/2026");
  EXPECT_EQ(date.GetLimitText(), CalendarCtrlEx::kMaxLength);
  ASSERT_NE(date.drop_button(), nullptr);
  // In a box of 120 by 22 this is a button of 19 by 19, from (99, 1) to (118, 20).
  EXPECT_EQ(date.drop_button()->GetRect(), (ui::Rect{120 - 21, 1, 120 - 2, 22 - 2}));
  struct Case {
    const char* text;
    bool matches;
  };
  // The pattern checks form and ranges, not the calendar: month 01 to 12, day 01 to 31, two digits
  // each. 02/31/2030 therefore matches while 1/5/2030 does not. Among the years, 2001 and 2011 are
  // refused, 2012 and 2099 accepted.
  for (const Case c :
       {Case{"03/05/2026", true}, Case{"03/05/2011", false}, Case{"03/05/2012", true}, Case{"12/31/2099", true},
        Case{"13/01/2030", false}, Case{"00/10/2030", false}, Case{"01/32/2030", false}, Case{"01/00/2030", false},
        Case{"02/31/2030", true}, Case{"1/5/2030", false}, Case{"01/05/2001", false}}) {
    date.SetText(c.text);
    EXPECT_EQ(date.MatchesPattern(), c.matches) << c.text;
  }
  ui::testing::ModalScript script;
  std::vector<std::string> children;
  std::string todayLine;
  // The picker exists only while DropDown() runs, so the class names of its children and its Today
  // line are copied out here and compared afterwards.
  script.AnswerDialog([&](ui::Dialog& picker) {
    for (ui::Window* child : picker.Children()) children.push_back(child->class_name());
    auto* calendar = picker.GetControl<ui::MonthCalendar>(CalendarCtrlEx::kPickerId);
    ASSERT_NE(calendar, nullptr);
    todayLine = calendar->GetTodayText();
    EXPECT_TRUE(ui::testing::SaveScreenshot(picker, ui::testing::ScreenshotPath("month_calendar")));
    ui::testing::PressKey(*calendar, ui::testing::Key::kEscape);
  });
  date.DropDown();
  // Leaving without a choice overwrites the text; the last case of the loop above, 01/05/2001,
  // does not come back.
  EXPECT_EQ(date.GetText(), CalendarCtrlEx::kNothingSelected) << "Escape: no choice";
  EXPECT_EQ(children, std::vector<std::string>{"SysMonthCal32"}) << "a month calendar, no None button";
  EXPECT_EQ(todayLine, "Today: 03/05/2026");
  script.AnswerDialog([](ui::Dialog& picker) {
    picker.GetControl<ui::MonthCalendar>(CalendarCtrlEx::kPickerId)->PressToday();
  });
  date.DropDown();
  EXPECT_EQ(date.GetText(), "03/05/2026") << "the Today line picks today";
  EXPECT_TRUE(date.MatchesPattern());
  script.AnswerDialog([](ui::Dialog& picker) {
    auto* calendar = picker.GetControl<ui::MonthCalendar>(CalendarCtrlEx::kPickerId);
    // The picker is activated before the key press, so that Enter goes to a calendar in the active
    // window.
    ui::testing::Activate(picker);
    // The fields are year, month, day of the week and day: 2 is Tuesday and 17 the day, which
    // gives 03/17/2026.
    calendar->SetSelection(os::CalendarTime{2026, 3, 2, 17});
    ui::testing::PressKey(*calendar, ui::testing::Key::kEnter);
  });
  date.DropDown();
  EXPECT_EQ(date.GetText(), "03/17/2026") << "a day picked with Enter";
}

}  // namespace
