/*
 * Drives a frame with its menu, tool bars, status bar, docking panes and tabs, and tests the tab
 * control and the splitter on plain parent windows. The fixture's frame logs each command as an id
 * and code pair and answers updates from a list of disabled ids. A test therefore changes that
 * list, asks for an update, then reads the log or the widgets. Qt applies geometry changes from
 * its event loop, so tests pump events before they rely on positions or sizes.
 */
#include "platform/ui/frame/frame_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/controls/notifications.h"
#include "platform/ui/docking/docking_pane.h"
#include "platform/ui/docking/splitter.h"
#include "platform/ui/frame/frame_native.h"
#include "platform/ui/frame/status_bar.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/tabs/tab_control.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

constexpr int kExit = 32842;
constexpr int kRefresh = 32843;
constexpr int kConnect = 32885;
constexpr int kStartup = 33350;
constexpr int kView = 34000;
constexpr int kAddHost = 32801;
constexpr int kProductPane = 124;
constexpr int kActionPane = 4030;

// A frame that records its commands and enables commands by a table, as a console frame does.
class TestFrame : public FrameWindow {
 public:
  TestFrame() {
    testing::TestApplication();
    Create("LumivaneTestFrame", "Frame", Rect::FromSize(0, 0, 900, 600), style::kVisible);
  }
  ~TestFrame() override { Destroy(); }

  std::vector<std::pair<int, int>> commands;  // id, code
  std::vector<int> disabled;
  // Flipped by the kStartup command and reported by the update handler, so the check mark makes a
  // full round trip through the frame.
  bool startup_checked = false;
  // Notification codes in order of arrival, including those whose change was refused.
  std::vector<int> tab_notices;
  bool refuse_tab_change = false;

 protected:
  bool OnCommand(int id, int code, Window*) override {
    commands.emplace_back(id, code);
    if (id == kStartup) startup_checked = !startup_checked;
    return true;
  }
  void OnUpdateCommand(CommandUpdate& update) override {
    // Enabled unless listed, so an empty list enables every command.
    update.Enable(std::find(disabled.begin(), disabled.end(), update.id()) == disabled.end());
    if (update.id() == kStartup) update.SetCheck(startup_checked ? 1 : 0);
  }
  bool OnNotify(NotifyHeader& header, intptr_t& result) override {
    tab_notices.push_back(header.code);
    // A result of 1 to kSelChanging keeps the current tab; other notices get 0.
    result = header.code == tcn::kSelChanging && refuse_tab_change ? 1 : 0;
    return true;
  }
};

// Tests address these entries by position: under OPTIONS the startup command is 0, the separator 1
// and Language 2.
Menu ConsoleMenu() {
  Menu menu;
  Menu& file = menu.AppendSubMenu("FILE");
  file.AppendCommand(kExit, "Exit");
  Menu& options = menu.AppendSubMenu("OPTIONS");
  options.AppendCommand(kStartup, "Run at System Startup");
  options.AppendSeparator();
  options.AppendSubMenu("Language").AppendCommand(33013, "English");
  return menu;
}

// Matches on the control's current caption, because the widget is not looked up by id. A button is
// still found after a new caption, but of two with equal captions the first is returned. Null when
// none matches.
QToolButton* ButtonOf(ToolBar& bar, int id) {
  for (auto* button : native::WidgetOf(bar)->findChildren<QToolButton*>()) {
    if (button->defaultAction() != nullptr && button->defaultAction()->text() == QString::fromStdString(bar.GetCaption(id))) return button;
  }
  return nullptr;
}

class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(images.LoadThemeIcon(kRefresh, "view-refresh"));
    ASSERT_TRUE(images.LoadThemeIcon(kConnect, "network-connect"));
    frame.SetImageManager(&images);
    frame.SetMenu(ConsoleMenu());
    bar = frame.AddToolBar(59392, "Standard");
    ASSERT_NE(bar, nullptr);
    bar->AddButton(kRefresh, "Refresh", kRefresh, ButtonStyle::kIconAndCaption);
    bar->AddButton(kConnect, "Connect", kConnect, ButtonStyle::kIconAndCaption);
    bar->AddSeparator();
    // Must stay directly before the combo box: a test finds this label as the combo's index less
    // one.
    bar->AddLabel("View:");
    bar->AddComboBox(kView, 120);
    Menu add;
    add.AppendCommand(kAddHost, "Add Server");
    add.AppendCommand(32802, "Add Device");
    bar->AddPopup(32800, "Add", add);
  }

  // Outlives the frame by being declared first, since the frame does not own it.
  ImageManager images;
  TestFrame frame;
  ToolBar* bar = nullptr;
};

TEST_F(FrameFixture, MenuAndToolBarCommandsReachTheFrameWithTheirUpdateStates) {
  ASSERT_TRUE(frame.ChooseMenuCommand(kExit));
  ASSERT_TRUE(frame.ChooseMenuCommand(kStartup));
  // Menu choices arrive in order, each with code 0.
  EXPECT_EQ(frame.commands, (std::vector<std::pair<int, int>>{{kExit, 0}, {kStartup, 0}}));
  EXPECT_TRUE(frame.menu().IsCheckedById(kStartup)) << "the update handler checked it";

  // The list alone changes nothing on the bar; its effect comes with the next update.
  frame.disabled = {kConnect, kExit};
  frame.UpdateCommandBars();
  EXPECT_FALSE(bar->IsControlEnabled(kConnect));
  EXPECT_TRUE(bar->IsControlEnabled(kRefresh));
  EXPECT_FALSE(frame.ChooseMenuCommand(kExit)) << "a disabled command cannot be chosen";

  // The comparison further down covers only what happens from here on.
  frame.commands.clear();
  ButtonOf(*bar, kRefresh)->click();
  ASSERT_TRUE(bar->ComboAddString(kView, "Large icons"));
  ASSERT_TRUE(bar->ComboAddString(kView, "Details"));
  // The first string added became the selection without being chosen.
  EXPECT_EQ(bar->ComboGetCurSel(kView), 0);
  EXPECT_TRUE(bar->ComboSetCurSel(kView, 1));
  EXPECT_EQ(bar->ComboGetCurSel(kView), 1);
  // An index past the last entry is refused.
  EXPECT_FALSE(bar->ComboSetCurSel(kView, 5));
  EXPECT_EQ(bar->ComboGetCount(kView), 2);
  EXPECT_EQ(bar->ComboGetText(kView, 1), "Details");
  EXPECT_EQ(bar->ComboGetText(kView, 2), "");
  ASSERT_TRUE(bar->ComboResetContent(kView));
  EXPECT_EQ(bar->ComboGetCount(kView), 0);
  EXPECT_EQ(bar->ComboGetCurSel(kView), -1);
  EXPECT_FALSE(bar->ComboResetContent(kRefresh)) << "a button has no list";
  // A label's new caption is what it shows.
  const int label = bar->FindControl(kView) - 1;
  ASSERT_TRUE(bar->SetCaptionAt(label, "Show:"));
  auto* shown = static_cast<QToolBar*>(native::WidgetOf(*bar))->findChild<QLabel*>(QStringLiteral("text"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text().toStdString(), "Show:");
  // Only the click is logged: filling, selecting in and emptying the combo from code sent no
  // command.
  EXPECT_EQ(frame.commands, (std::vector<std::pair<int, int>>{{kRefresh, 0}}));

  // A button that changes its face keeps working under its new id.
  const int index = bar->FindControl(kConnect);
  ASSERT_TRUE(bar->SetControlId(index, 32841));
  ASSERT_TRUE(bar->SetCaption(32841, "Remove Device"));
  ASSERT_TRUE(bar->SetIcon(32841, kRefresh));
  frame.disabled.clear();
  // The button is still disabled from its time as kConnect, and click() does nothing on a disabled
  // button, so an update has to run before it.
  frame.UpdateCommandBars();
  ButtonOf(*bar, 32841)->click();
  EXPECT_EQ(frame.commands.back(), (std::pair<int, int>{32841, 0}));
  EXPECT_EQ(bar->FindControl(kConnect), -1);
  EXPECT_FALSE(bar->SetCaption(kConnect, "x"));
}

TEST_F(FrameFixture, ToolBarButtonsShowTheThemesIconsAndTheirDisabledLook) {
  frame.disabled = {kConnect};
  frame.UpdateCommandBars();
  const QToolButton* refresh = ButtonOf(*bar, kRefresh);
  const QToolButton* connect = ButtonOf(*bar, kConnect);
  ASSERT_NE(refresh, nullptr);
  ASSERT_NE(connect, nullptr);
  const std::string path = testing::ScreenshotPath("frame/toolbar_theme_icons");
  ASSERT_TRUE(testing::SaveScreenshot(*bar, path));
  // Pixels are read from the saved file, so the check covers what was written to disk.
  const QImage shot(QString::fromStdString(path));
  // The button's icon area holds the theme's picture: some of it drawn, most of it not (a
  // filled square would cover it all), and the disabled one in grey.
  auto icon_pixels = [&](const QToolButton* button, bool grey_only) {
    // The picture's place: the left end of the button, before its caption.
    const QRect area(button->mapTo(native::WidgetOf(*bar), QPoint(0, 0)), QSize(button->iconSize().width() + 6, button->height()));
    int drawn = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        const bool dark = c.lightness() < 140;
        const bool grey = std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12;
        // Counts dark pixels, and with grey_only just those whose neighbouring channels differ by
        // less than 12. (100, 105, 98) counts as grey with differences of 5 and 7; (60, 90, 60)
        // does not.
        drawn += dark && (!grey_only || grey) ? 1 : 0;
      }
    }
    return drawn;
  };
  EXPECT_GT(icon_pixels(refresh, false), 20);
  // The limit is 128 pixels, half of a 16 by 16 icon, which a solid square of 256 would exceed.
  EXPECT_LT(icon_pixels(refresh, false), 16 * 16 / 2);
  // One dark grey pixel is enough, as a disabled icon may be light for the rest.
  EXPECT_GT(icon_pixels(connect, true), 0) << "the disabled icon is greyed";
}

// A combo box fitted to its texts: at least its minimum, else 1.4 times the chosen text, its
// list as wide as 1.4 times the widest; a longer translation widens it again.
TEST_F(FrameFixture, ACombosFitFollowsItsChosenTextAndNeverGoesBelowItsMinimum) {
  ASSERT_TRUE(bar->ComboAddString(kView, "CPU"));
  // Sixty wide letters make a text that passes the 200 pixel minimum on its own.
  ASSERT_TRUE(bar->ComboAddString(kView, std::string(60, 'W')));
  ASSERT_TRUE(bar->ComboSetCurSel(kView, 0));
  ASSERT_TRUE(bar->ComboFitToEntries(kView, 1.4, 200));
  EXPECT_EQ(bar->ComboGetWidth(kView), 200) << "a short text keeps the minimum";
  ASSERT_TRUE(bar->ComboSetCurSel(kView, 1));
  // Asked for again, because the fit works from the text chosen at the time of the call.
  ASSERT_TRUE(bar->ComboFitToEntries(kView, 1.4, 200));
  const int wide = bar->ComboGetWidth(kView);
  EXPECT_GT(wide, 200);
  auto* combo = native::WidgetOf(*bar)->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  // Measured in the combo's own font, so the expected width holds whatever font the machine uses.
  const int text = QFontMetrics(combo->font()).horizontalAdvance(QString(60, 'W'));
  // The product is cut to whole pixels: a text of 501 gives 701.4 and a width of 701.
  EXPECT_EQ(wide, static_cast<int>(text * 1.4));
  EXPECT_GE(combo->view()->minimumWidth(), wide);
  EXPECT_FALSE(bar->ComboFitToEntries(99999, 1.4, 200));
}

TEST_F(FrameFixture, FunctionKeysRunTheirCommandsFromAnyChildOfTheFrame) {
  frame.AddFunctionKeyCommand(5, 33389);
  frame.AddFunctionKeyCommand(13, 1);  // no such key: ignored
  // The key goes to the tool bar and not to the frame, which shows that a child's key press
  // reaches the frame's table.
  testing::PressKey(*bar, testing::Key::kF5);
  testing::PressKey(*bar, testing::Key::kF1);  // not registered
  EXPECT_EQ(frame.commands, (std::vector<std::pair<int, int>>{{33389, 0}}));
  // Another window's key does not reach the frame.
  TestFrame other;
  testing::PressKey(other, testing::Key::kF5);
  // Still the single entry from the F5 above.
  EXPECT_EQ(frame.commands.size(), 1u);
}

TEST_F(FrameFixture, AButtonThatChangesItsIdIsUpdatedByItsPlace) {
  struct Probe : TestFrame {
    std::vector<std::string> seen;
    void OnUpdateCommand(CommandUpdate& update) override {
      // Writes each question as id@bar:index, which keeps two controls with the same id apart.
      seen.push_back(std::to_string(update.id()) + "@" + std::to_string(update.bar_id()) + ":" +
                     std::to_string(update.index()));
      update.Enable(update.id() != 32841);
    }
  } probe;
  ToolBar* tools = probe.AddToolBar(127, "Standard");
  tools->AddButton(32873, "Remove Target");
  tools->AddButton(32841, "Remove Device");
  ASSERT_TRUE(tools->SetControlId(0, 32841));  // both controls now share an id
  probe.UpdateCommandBars();
  // One question per control, told apart only by the index. The probe has no menu and no events
  // are pumped before this, so nothing else adds to the list.
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"32841@127:0", "32841@127:1"}));
  EXPECT_FALSE(tools->IsControlEnabledAt(0));
  EXPECT_FALSE(tools->IsControlEnabledAt(1)) << "the second control got its own update";
  tools->SetTextBelowIcons(true);
  EXPECT_TRUE(tools->IsTextBelowIcons());
  tools->SetIconSize(32);
  EXPECT_EQ(tools->GetIconSize(), 32);
  EXPECT_TRUE(tools->HasVisibleControl());
  // Hidden by place, because the shared id could not name one control of the two.
  tools->SetControlVisibleAt(0, false);
  tools->SetControlVisibleAt(1, false);
  EXPECT_FALSE(tools->HasVisibleControl());
}

TEST_F(FrameFixture, AStretchedBarHasItsRowOfTheTopAreaToItself) {
  ToolBar* tools = frame.AddToolBar(34117, "Tools");
  ASSERT_NE(tools, nullptr);
  tools->AddButton(kStartup, "Tools");
  const QWidget* standard = native::WidgetOf(*bar);
  const QWidget* beside = native::WidgetOf(*tools);
  // New bars have no useful geometry until the event loop lays them out. A positive x shows that
  // the second bar has moved to its place beside the first.
  ASSERT_TRUE(testing::PumpUntil([&] { return standard->width() > 0 && beside->x() > 0; }));
  EXPECT_EQ(beside->y(), standard->y()) << "bars share their row at first";
  EXPECT_EQ(bar->GetFlags(), 0u);

  bar->AddFlags(bar_flag::kAlignTop | bar_flag::kStretched);
  bar->AddFlags(bar_flag::kStretched);  // added already: nothing moves twice
  // The two flags combined; adding kStretched a second time leaves the value as it was.
  EXPECT_EQ(bar->GetFlags(), 0x41u);
  const int frameWidth = native::MainWindowOf(frame)->width();
  // The wait is itself the check: the move to the next row happens in a later layout pass.
  ASSERT_TRUE(testing::PumpUntil([&] { return beside->y() >= standard->y() + standard->height(); }))
      << "the bar beside it went to the next row";
  EXPECT_EQ(standard->x(), 0);
  EXPECT_EQ(standard->width(), frameWidth) << "the stretched bar spans the frame";
  EXPECT_EQ(beside->x(), 0);

  // A bar made later does not join the stretched one's row either.
  ToolBar* later = frame.AddToolBar(34200, "Later");
  ASSERT_NE(later, nullptr);
  later->AddButton(kView, "Later");
  const QWidget* third = native::WidgetOf(*later);
  ASSERT_TRUE(testing::PumpUntil([&] { return third->isVisible() && third->width() > 0; }));
  // Adding a bar lays the area out again, so the stretched bar's full width is waited for before
  // the rows are compared.
  ASSERT_TRUE(testing::PumpUntil([&] { return standard->width() == frameWidth; }));
  EXPECT_GE(third->y(), standard->y() + standard->height());
  EXPECT_TRUE(testing::SaveScreenshot(frame, testing::ScreenshotPath("frame/stretched_tool_bar")));
}

TEST_F(FrameFixture, MenuPromptsAndSubMenuIdsReachTheMenuBar) {
  Menu menu = ConsoleMenu();
  ASSERT_TRUE(menu.SetPrompt(0, "The file menu"));
  // The id sits on an entry that opens a sub-menu, so here it selects a picture and is not there
  // to be run as a command.
  ASSERT_TRUE(menu.GetSubMenu(1)->SetItemId(2, kRefresh));  // the Language popup shows the refresh icon
  // The line break splits the prompt: the part before it becomes the status tip, the part after it
  // the tool tip.
  ASSERT_TRUE(menu.GetSubMenu(0)->SetPrompt(0, "Quit the console\nExit"));
  // No entry has position 99.
  EXPECT_FALSE(menu.SetItemId(99, 1));
  EXPECT_FALSE(menu.GetSubMenu(1)->SetPrompt(1, "a separator")) << "separators have no prompt";
  // The frame copies the menu, so the edits have to be made before this call.
  frame.SetMenu(menu);
  EXPECT_EQ(frame.menu().GetPrompt(0), "The file menu");
  EXPECT_EQ(frame.menu().GetSubMenu(1)->GetItemId(2), kRefresh);
  EXPECT_NE(frame.menu().GetSubMenu(1)->GetSubMenu(2), nullptr) << "it still opens its entries";
  QMainWindow* main = qobject_cast<QMainWindow*>(native::WidgetOf(frame));
  ASSERT_NE(main, nullptr);
  // Both start false, so an action missing from the menu bar fails the test just as a wrong one
  // does.
  bool quit = false;
  bool language = false;
  for (QAction* action : main->menuBar()->findChildren<QAction*>()) {
    if (action->text() == "Exit") {
      quit = action->statusTip() == "Quit the console" && action->toolTip() == "Exit";
    }
    if (action->text() == "Language") language = !action->icon().isNull();
  }
  EXPECT_TRUE(quit) << "a prompt's two lines are the description and the tip";
  EXPECT_TRUE(language);
}

TEST_F(FrameFixture, PopupButtonReturnsTheChosenCommandAndTellsTheFrame) {
  testing::ModalScript script;
  // Answers are used in the order given; 0 stands for closing the menu without a choice. Without a
  // script, TrackPopup would wait for a user.
  script.AnswerMenu(kAddHost);
  script.AnswerMenu(0);
  EXPECT_EQ(bar->TrackPopup(32800), kAddHost);
  EXPECT_EQ(bar->TrackPopup(32800), 0);
  EXPECT_EQ(bar->TrackPopup(kRefresh), 0) << "not a pop-up button";
  // Three calls but two menus, as the call on a plain button opened none.
  ASSERT_EQ(script.menus_shown().size(), 2u);
  EXPECT_EQ(script.menus_shown()[0], (std::vector<std::string>{"Add Server", "Add Device"}));
  // The menu closed without a choice sent no command.
  EXPECT_EQ(frame.commands, (std::vector<std::pair<int, int>>{{kAddHost, 0}}));
}

TEST_F(FrameFixture, StatusBarPanesKeepTheirOrderWidthsAndMarkup) {
  StatusBar& status = frame.status_bar();
  status.EnableMarkup(true);
  // Goes in front of the separator, which moves to index 1; the next pane is appended, giving
  // product, separator, action.
  ASSERT_TRUE(status.InsertPane(0, kProductPane, 0, true));
  ASSERT_TRUE(status.InsertPane(-1, kActionPane, 300, true));
  EXPECT_FALSE(status.InsertPane(-1, kActionPane)) << "ids are unique";
  EXPECT_EQ(status.GetPaneId(0), kProductPane);
  EXPECT_EQ(status.GetPaneId(1), kSeparatorPaneId);
  EXPECT_EQ(status.GetPaneId(2), kActionPane);
  const std::string caption = "<TextBlock VerticalAlignment='Center'><Bold><Run Foreground='#365f91'>Lumivane Software</Run></Bold></TextBlock>";
  ASSERT_TRUE(status.SetPaneText(kProductPane, caption));
  // Holds no element, so it shows as plain text although markup is on.
  ASSERT_TRUE(status.SetPaneText(kActionPane, "Refreshing..."));
  EXPECT_EQ(status.GetPaneText(kProductPane), caption);
  EXPECT_TRUE(status.IsPopOut(kActionPane));
  // The fixed width reaches the widget's geometry only once the layout has run.
  testing::PumpUntil([&] { return status.GetPaneRect(kActionPane).Width() == 300; });
  EXPECT_EQ(status.GetPaneRect(kActionPane).Width(), 300);
  EXPECT_LT(status.GetPaneRect(kProductPane).right, status.GetPaneRect(kActionPane).left);
  EXPECT_TRUE(status.SetPaneText(kActionPane, ""));
  EXPECT_FALSE(status.SetPaneText(9999, "x"));

  // The markup pane's blue caption reaches the screen.
  const QImage shot = native::WidgetOf(status)->grab().toImage();
  const Rect pane = status.GetPaneRect(kProductPane);
  bool blue = false;
  // Both loops stop at the first match, which also keeps a later pixel from overwriting the
  // result.
  for (int y = pane.top; y < pane.bottom && !blue; ++y) {
    for (int x = pane.left; x < pane.right && !blue; ++x) {
      const QColor c(shot.pixel(x, y));
      // The wanted colour (54, 95, 145) passes with room to spare, since blue exceeds red by 91.
      // Grey or black text does not, having nearly equal channels.
      blue = c.blue() > 100 && c.red() < 90 && c.blue() - c.red() > 60;
    }
  }
  EXPECT_TRUE(blue) << "the markup's colour is drawn";
}

TEST_F(FrameFixture, DockingPanesTabsAndLayoutMakeTheConsoleShape) {
  frame.status_bar().InsertPane(-1, kActionPane, 300, true);
  DockingPaneManager panes;
  ASSERT_TRUE(panes.InstallDockingPanes(&frame));
  // A manager can be installed only once.
  EXPECT_FALSE(panes.InstallDockingPanes(&frame));
  DockingPane* tree = panes.CreatePane(10000, "Tree", DockSide::kLeft, 220, 15);
  DockingPane* jobs = panes.CreatePane(10001, "Jobs", DockSide::kBottom, 120);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(jobs, nullptr);
  // Pane ids are unique, even across different sides.
  EXPECT_EQ(panes.CreatePane(10000, "again", DockSide::kRight, 10), nullptr);
  testing::PumpUntil([&] { return tree->GetExtent() == 220; });
  EXPECT_EQ(tree->GetExtent(), 220);
  // The option value given at creation stops Hide as well as ClosePane; WithdrawPane further down
  // gets past it.
  EXPECT_FALSE(tree->Hide()) << "pane option 15 cannot be hidden";
  EXPECT_FALSE(panes.ClosePane(10000));
  EXPECT_TRUE(panes.ClosePane(10001));
  EXPECT_TRUE(jobs->IsHidden());
  EXPECT_TRUE(panes.ShowPane(10001));
  EXPECT_FALSE(jobs->IsHidden());
  // The program takes back a pane the user may not close, and shows it again.
  EXPECT_TRUE(panes.WithdrawPane(10000));
  EXPECT_TRUE(tree->IsHidden());
  EXPECT_TRUE(panes.ShowPane(10000));
  EXPECT_FALSE(tree->IsHidden());
  EXPECT_FALSE(panes.WithdrawPane(10002));

  TabControl tabs;
  ASSERT_TRUE(tabs.Create(&frame, 1134, "", Rect::FromSize(0, 0, 600, 400)));
  Window general;
  Window log;
  general.Create(&tabs, 1, "Page", "General", Rect::FromSize(0, 0, 10, 10), style::kVisible);
  log.Create(&tabs, 2, "Page", "Log", Rect::FromSize(0, 0, 10, 10), style::kVisible);
  EXPECT_EQ(tabs.InsertItem(-1, "General", &general), 0);
  EXPECT_EQ(tabs.InsertItem(-1, "Log", &log), 1);
  // Inserted between the two pages, so Log moves from index 1 to 2.
  EXPECT_EQ(tabs.InsertItem(1, "Hidden", nullptr), 1);
  ASSERT_TRUE(tabs.SetItemVisible(1, false));
  EXPECT_FALSE(tabs.SetCurSel(1)) << "a hidden tab cannot be chosen";
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_TRUE(tabs.GetItemRect(1).IsEmpty());
  ASSERT_TRUE(tabs.SetCurSel(2));
  EXPECT_TRUE(log.IsVisible());
  EXPECT_FALSE(general.IsVisible());
  // One pair of notices, from the change to Log. The inserts and the refused choice of the hidden
  // tab sent none.
  EXPECT_EQ(frame.tab_notices, (std::vector<int>{tcn::kSelChanging, tcn::kSelChange}));

  // A user's click on a tab asks the parent, which may keep the current tab.
  frame.refuse_tab_change = true;
  QTabBar* bar_widget = native::WidgetOf(tabs)->findChild<QTabBar*>();
  const QPoint on_general = bar_widget->tabRect(0).center();
  QMouseEvent press(QEvent::MouseButtonPress, on_general, bar_widget->mapToGlobal(on_general), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // The press alone triggers the change, so no release follows. The same event is sent again once
  // the frame stops refusing.
  QApplication::sendEvent(bar_widget, &press);
  EXPECT_EQ(tabs.GetCurSel(), 2);
  frame.refuse_tab_change = false;
  QApplication::sendEvent(bar_widget, &press);
  EXPECT_EQ(tabs.GetCurSel(), 0);
  tabs.SetColorSet({{200, 220, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 128}, {100, 100, 160}});
  // The fourth colour of the set is the selected tab's text.
  EXPECT_EQ(tabs.color_set().selected_text, (Color{0, 0, 128}));

  // The arrangement comes back from its saved text.
  const std::string layout = frame.SaveLayout();
  EXPECT_FALSE(layout.empty());
  panes.ClosePane(10001);
  ASSERT_TRUE(frame.RestoreLayout(layout));
  EXPECT_FALSE(jobs->IsHidden());
  EXPECT_FALSE(frame.RestoreLayout("not a layout"));

  EXPECT_TRUE(testing::SaveScreenshot(frame, testing::ScreenshotPath("frame/frame_window")));
  // The pages are locals declared after the tab control and are destroyed before it, so it lets go
  // of them first.
  tabs.DeleteAllItems();
}

TEST(TabControlTest, StripMetricsAndPagesWhoseWindowsGo) {
  testing::TestApplication();
  Window parent;
  ASSERT_TRUE(parent.Create(nullptr, 0, "TabsParent", "tabs", Rect::FromSize(0, 0, 500, 300), style::kVisible));
  TabControl tabs;
  ASSERT_TRUE(tabs.Create(&parent, 1, "", Rect::FromSize(0, 0, 500, 300)));

  Window first, second, third;
  for (Window* page : {&first, &second, &third}) {
    // Created without the visible style: showing a page is left to the tab control.
    ASSERT_TRUE(page->Create(&tabs, 0, "Page", "", Rect::FromSize(0, 0, 10, 10), 0));
    tabs.InsertItem(-1, "page", page);
  }
  tabs.SetMetrics({{1, 0, 1, 1}, {10, 4, 10, 4}, 24});
  // The condition never holds, so this simply runs events for the whole time limit and lets the
  // new metrics take effect.
  testing::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(tabs.GetItemRect(0).Height(), 24);
  EXPECT_TRUE(tabs.IsTabStripShown());
  tabs.ShowTabStrip(false);
  EXPECT_FALSE(tabs.IsTabStripShown());
  EXPECT_TRUE(tabs.GetPageRect().top < 5) << "without the strip the page starts at the top";
  tabs.ShowTabStrip(true);

  // A page whose window is destroyed leaves its tab, empty, in place: the others keep theirs.
  ASSERT_TRUE(tabs.SetCurSel(2));
  // Destroys a page that is not the selected one, so the visible page must stay as it is.
  second.Destroy();
  testing::PumpUntil([] { return false; }, 50);
  ASSERT_EQ(tabs.GetItemCount(), 3);
  // The tab still points to the Window object, which outlives the native window it stood for.
  EXPECT_EQ(tabs.GetItemPage(1), &second);
  EXPECT_EQ(tabs.GetItemPage(2), &third);
  EXPECT_TRUE(third.IsVisible());
  // The empty tab can be chosen, and the page shown before is hidden all the same.
  ASSERT_TRUE(tabs.SetCurSel(1));
  EXPECT_FALSE(third.IsVisible());
  // Given again it gets a tab that shows nothing; a removed tab's page stays, hidden.
  tabs.DeleteItem(1);
  // Deleting tab 1 moved the third page down to 1; this insert pushes it back to 2.
  EXPECT_EQ(tabs.InsertItem(1, "gone", &second), 1);
  EXPECT_EQ(tabs.GetItemPage(2), &third);
  tabs.DeleteItem(2);
  // Removing a tab hides its page but does not destroy the window, so the page can be inserted
  // again.
  EXPECT_TRUE(third.IsCreated());
  EXPECT_FALSE(third.IsVisible());
  EXPECT_EQ(tabs.InsertItem(-1, "back", &third), 2);
  ASSERT_TRUE(tabs.SetCurSel(2));
  EXPECT_TRUE(third.IsVisible());
  // The three pages are destroyed before the tab control, as they are declared after it.
  tabs.DeleteAllItems();
  EXPECT_EQ(tabs.GetItemCount(), 0);
}

TEST(SplitterTest, PositionMovesBetweenPanesAndIsClampedToTheSplitter) {
  testing::TestApplication();
  Window parent;
  parent.Create(nullptr, 0, "SplitterParent", "splitter", Rect::FromSize(0, 0, 400, 300), style::kVisible);
  Splitter splitter;
  ASSERT_TRUE(splitter.Create(&parent, 1, Rect::FromSize(0, 0, 400, 300)));
  EXPECT_FALSE(splitter.SetPosition(100)) << "no panes yet";
  Window left;
  Window right;
  // Being children of the splitter makes these windows its panes; no further call adds them. The
  // first one created takes the left side.
  left.Create(&splitter, 1, "Pane", "left", Rect::FromSize(0, 0, 10, 10), style::kVisible);
  right.Create(&splitter, 2, "Pane", "right", Rect::FromSize(0, 0, 10, 10), style::kVisible);
  ASSERT_TRUE(splitter.SetPosition(150));
  EXPECT_EQ(splitter.GetPosition(), 150);
  EXPECT_EQ(left.GetRect().Width(), 150);
  // A position past the end is accepted and limited to the splitter's 400 pixels, not refused.
  ASSERT_TRUE(splitter.SetPosition(5000));
  EXPECT_LE(splitter.GetPosition(), 400);
  // Takes the whole window tree down while the C++ objects of the splitter and both panes still
  // exist.
  parent.Destroy();
}

}  // namespace
}  // namespace ui
