/*
 * Checks how a frame's bars look and behave by driving real Qt widgets and reading back pixels,
 * tip rectangles and event counts. The fixture gives each test a fresh frame with one menu, a tool
 * bar of two buttons and a status bar. The frame's update handler keeps Connect disabled, and
 * SetUp ends with an update so that this state is in place before anything is drawn. Tests then
 * set a look, a tip or an update hook and send events straight to the widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <string>

#include "platform/ui/frame/command_bars_look.h"
#include "platform/ui/frame/frame_native.h"
#include "platform/ui/frame/frame_window.h"
#include "platform/ui/frame/status_bar.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/types.h"
#include "platform/ui/testing/idle_events.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

constexpr int kBarsRefresh = 32843;
constexpr int kBarsConnect = 32885;
constexpr int kBarsExit = 32842;

// A frame whose Connect command is disabled.
class BarsFrame : public FrameWindow {
 public:
  BarsFrame() {
    // Qt cannot build a widget without a QApplication, so the test application is asked for before
    // Create.
    testing::TestApplication();
    Create("LumivaneBarsFrame", "Bars", Rect::FromSize(0, 0, 600, 300), style::kVisible);
  }
  ~BarsFrame() override { Destroy(); }

 protected:
  bool OnCommand(int, int, Window*) override { return true; }
  void OnUpdateCommand(CommandUpdate& update) override {
    update.Enable(update.id() != kBarsConnect);
    // The hook runs in the middle of an update, while the frame is still asking about its
    // commands.
    if (update.id() == kBarsRefresh && on_update_refresh) on_update_refresh();
  }

 public:
  // What the frame's owner does to the bar whenever it is asked about Refresh.
  std::function<void()> on_update_refresh;
};

// The index is the place in the widget's action list, so it must be in range. The result is null
// when the widget at that place is not a tool button.
QToolButton* BarButton(ToolBar& bar, int index) {
  auto* widget = static_cast<QToolBar*>(native::WidgetOf(bar));
  return qobject_cast<QToolButton*>(widget->widgetForAction(widget->actions().at(index)));
}

QColor PixelOf(const QImage& image, QPoint at) { return image.pixelColor(at); }

QColor Q(Color c) { return QColor(c.red, c.green, c.blue); }

class UiCommandBars : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pictures are stored under the command ids, which the buttons below pass again as their
    // third argument.
    ASSERT_TRUE(images.LoadThemeIcon(kBarsRefresh, "view-refresh"));
    ASSERT_TRUE(images.LoadThemeIcon(kBarsConnect, "network-connect"));
    frame.SetImageManager(&images);
    Menu menu;
    menu.AppendSubMenu("FILE").AppendCommand(kBarsExit, "Exit");
    frame.SetMenu(menu);
    bar = frame.AddToolBar(127, "Standard");
    ASSERT_NE(bar, nullptr);
    bar->AddButton(kBarsRefresh, "Refresh", kBarsRefresh, ButtonStyle::kIconAndCaption);
    bar->AddButton(kBarsConnect, "Connect", kBarsConnect, ButtonStyle::kIconAndCaption);
    // Called for its effect: the first call creates the bar, so it is part of every picture.
    frame.status_bar();
    frame.UpdateCommandBars();
  }
  QImage Grab() {
    // Pending layout and style events have to run first, or the picture could show the bars at old
    // places.
    QApplication::processEvents();
    return native::MainWindowOf(frame)->grab().toImage();
  }
  // The pixel `at` of the bar's widget in the frame's picture.
  static QPoint InFrame(QWidget* widget, QPoint at) { return widget->mapTo(widget->window(), at); }
  // The icon's pixels of a button that differ from the bar's fill.
  static std::vector<QColor> IconPixels(const QImage& picture, QToolButton* button, const QColor& fill) {
    std::vector<QColor> out;
    const QPoint origin = InFrame(button, QPoint(0, 0));
    const int size = button->iconSize().height();
    // Takes the icon as a square, centred vertically and 3 pixels from the left edge. A 16 pixel
    // icon in a button 24 high is read from rows 4 to 19 and columns 3 to 18.
    const int top = (button->height() - size) / 2;
    for (int y = top; y < top + size; ++y) {
      for (int x = 3; x < 3 + size; ++x) {
        const QColor pixel = picture.pixelColor(origin + QPoint(x, y));
        // The comparison is exact, so half-blended edge pixels count as part of the icon.
        if (pixel != fill) out.push_back(pixel);
      }
    }
    return out;
  }

  // Declared before the frame and therefore destroyed after it, as the frame keeps only a pointer
  // to the manager.
  ImageManager images;
  BarsFrame frame;
  // Owned by the frame.
  ToolBar* bar = nullptr;
};

TEST_F(UiCommandBars, TheBarsPaintTheThemesFillsFramesTextAndStatusBar) {
  ASSERT_EQ(frame.command_bars_look(), nullptr) << "the application's own look until one is set";
  // A default-constructed look carries the theme's colours, and the literal values below pin some
  // of them.
  const CommandBarsLook look;
  frame.SetCommandBarsLook(look);
  ASSERT_NE(frame.command_bars_look(), nullptr);
  const QImage picture = Grab();
  QMainWindow* main = native::MainWindowOf(frame);
  auto* tool_bar = static_cast<QToolBar*>(native::WidgetOf(*bar));
  const QColor fill = Q(look.bar_fill);
  EXPECT_EQ(fill, QColor(0xF0, 0xF0, 0xF0));
  // One point lies near the right end, past the buttons, and two are opposite corners, so a border
  // or a gradient along the edges would fail as well.
  for (const QPoint at : {QPoint(tool_bar->width() - 3, tool_bar->height() / 2), QPoint(0, 0),
                          QPoint(tool_bar->width() - 1, tool_bar->height() - 1)}) {
    EXPECT_EQ(PixelOf(picture, InFrame(tool_bar, at)), fill) << "tool bar at " << at.x() << "," << at.y();
  }
  QMenuBar* menu_bar = main->menuBar();
  // Near the right end, clear of the single FILE entry.
  EXPECT_EQ(PixelOf(picture, InFrame(menu_bar, QPoint(menu_bar->width() - 4, menu_bar->height() / 2))), fill);
  QWidget* status = native::WidgetOf(frame.status_bar());
  // The status bar has only its separator pane here, so the centre shows the bare background.
  EXPECT_EQ(PixelOf(picture, InFrame(status, QPoint(status->width() / 2, status->height() / 2))), QColor(0xFF, 0xFF, 0xFF));
  // The caption's darkest pixel is the theme's text colour.
  QToolButton* refresh = BarButton(*bar, 0);
  int darkest = 255;
  QColor darkest_pixel;
  const QPoint origin = InFrame(refresh, QPoint(0, 0));
  for (int y = 0; y < refresh->height(); ++y) {
    // Starts 6 pixels past the icon's width so that dark icon pixels are not taken for text.
    for (int x = refresh->iconSize().width() + 6; x < refresh->width(); ++x) {
      const QColor pixel = picture.pixelColor(origin + QPoint(x, y));
      if (pixel.value() < darkest) {
        darkest = pixel.value();
        darkest_pixel = pixel;
      }
    }
  }
  // Smoothed glyphs may not reach the pure text colour, so red may lie 6 either side of 30, from
  // 24 to 36.
  EXPECT_NEAR(darkest_pixel.red(), 0x1E, 6);
  EXPECT_EQ(darkest_pixel.red(), darkest_pixel.blue()) << "plain grey text";
  EXPECT_TRUE(testing::SaveScreenshot(frame, testing::ScreenshotPath("ui", "command_bars")));

  // The menu bar's pop-up: its frame and its fill.
  QMenu* file = main->menuBar()->actions().front()->menu();
  ASSERT_NE(file, nullptr);
  // popup() returns at once, unlike exec(), so the test can go on and grab the open menu.
  file->popup(main->mapToGlobal(QPoint(10, 30)));
  QApplication::processEvents();
  const QImage popup = file->grab().toImage();
  EXPECT_EQ(PixelOf(popup, QPoint(0, 0)), Q(look.popup_frame));
  EXPECT_EQ(PixelOf(popup, QPoint(popup.width() - 1, popup.height() / 2)), QColor(0xC8, 0xC8, 0xC8));
  // Two pixels in from the right and bottom edges the fill must already show, so the frame is at
  // most two pixels wide there.
  EXPECT_EQ(PixelOf(popup, QPoint(popup.width() - 3, popup.height() - 3)), Q(look.popup_fill));
  // Closed first, because the helper below is asked for a picture of the same pop-up.
  file->hide();
  EXPECT_TRUE(testing::SaveMenuBarPopupScreenshot(frame, 0, testing::ScreenshotPath("ui", "command_bars_popup")));
}

TEST_F(UiCommandBars, ADisabledButtonsIconFollowsTheIconSwitches) {
  struct Case {
    bool disabled_icons;
    bool office;
    bool all_grey;   // every icon pixel has red == green == blue
    bool all_light;  // and none is darker than the middle grey
  };
  // Both switches change together. With them on, every pixel must be grey and light; with them
  // off, at least one must be coloured and at least one dark.
  for (const Case c : {Case{true, true, true, true}, Case{false, false, false, false}}) {
    CommandBarsLook look;
    look.disabled_icons = c.disabled_icons;
    look.office_disabled_icons = c.office;
    frame.SetCommandBarsLook(look);
    QToolButton* connect = BarButton(*bar, 1);
    ASSERT_FALSE(connect->isEnabled());
    const std::vector<QColor> pixels = IconPixels(Grab(), connect, Q(look.bar_fill));
    // Guards the loop below: with no pixels, both flags would stay true and the first case would
    // pass on an invisible icon.
    ASSERT_GT(pixels.size(), 20u) << "the icon shows";
    bool grey = true;
    bool light = true;
    for (const QColor& p : pixels) {
      grey = grey && p.red() == p.green() && p.green() == p.blue();
      // Red alone stands for brightness, which is enough for the case that must be grey.
      light = light && p.red() >= 120;
    }
    EXPECT_EQ(grey, c.all_grey) << c.disabled_icons << c.office;
    EXPECT_EQ(light, c.all_light) << c.disabled_icons << c.office;
  }
}

TEST_F(UiCommandBars, AMarkupTipShowsAtThePointerSizedToItsMarkupAndGoesWithThePointer) {
  frame.SetTooltipStyle(FrameWindow::kMarkupTooltips);
  const std::string tip =
      "<Border Width='220' Height='50' Background='#FFFFFF' BorderBrush='#767676' BorderThickness='1'>"
      "<TextBlock Margin='5,5,0,0'>Refresh</TextBlock></Border>";
  ASSERT_TRUE(bar->SetTooltip(kBarsRefresh, tip));
  EXPECT_EQ(bar->GetTooltip(kBarsRefresh), tip);
  QToolButton* refresh = BarButton(*bar, 0);
  EXPECT_EQ(refresh->toolTip(), "Refresh") << "the markup never shows as the toolkit's text";
  const QPoint global = refresh->mapToGlobal(QPoint(5, 5));
  // Sending the help event by hand avoids waiting for the hover delay. The same event is sent
  // again below for the other tips.
  QHelpEvent ask(QEvent::ToolTip, QPoint(5, 5), global);
  QApplication::sendEvent(refresh, &ask);
  const Rect shown = bar->GetShownTooltipRect();
  // Measured without limits, the markup gives its natural size, which its Border fixes at 220 by
  // 50.
  const Size measured = markup::MeasureMarkup(tip, markup::kInfinite, markup::kInfinite);
  EXPECT_EQ(shown.Width(), measured.width);
  EXPECT_EQ(shown.Height(), measured.height);
  EXPECT_EQ(shown.Width(), 220);
  EXPECT_EQ(shown.Height(), 50);
  EXPECT_EQ(shown.left, global.x());
  // The tip opens 16 pixels below the pointer: asked for at y 100, it starts at 116.
  EXPECT_EQ(shown.top, global.y() + 16);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(refresh, &leave);
  EXPECT_EQ(bar->GetShownTooltipRect(), Rect{}) << "gone with the pointer";

  // A tip larger than the screen stays within it.
  ASSERT_TRUE(bar->SetTooltip(kBarsRefresh, "<Border Width='100000' Height='90000' Background='#FFFFFF'/>"));
  QApplication::sendEvent(refresh, &ask);
  const QRect screen = refresh->screen()->availableGeometry();
  const Rect huge = bar->GetShownTooltipRect();
  // The tip is cut to the area the desktop leaves free, and it moves to that area's left edge
  // instead of starting at the pointer.
  EXPECT_EQ(huge.Width(), screen.width());
  EXPECT_EQ(huge.Height(), screen.height());
  EXPECT_EQ(huge.left, screen.left());
  // A text without elements is the tip's text; a press hides the tip; plain tips stay the
  // toolkit's.
  ASSERT_TRUE(bar->SetTooltip(kBarsRefresh, "just text"));
  QApplication::sendEvent(refresh, &ask);
  const Rect text = bar->GetShownTooltipRect();
  EXPECT_GT(text.Width(), 10);
  // Narrower than the first tip, so the size follows the new text and no earlier markup.
  EXPECT_LT(text.Width(), 220);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(refresh, &press);
  // Completes the click, so the button is not left held down for the checks that follow.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(global), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(refresh, &release);
  EXPECT_EQ(bar->GetShownTooltipRect(), Rect{});
  frame.SetTooltipStyle(FrameWindow::kPlainTooltips);
  // With the plain style the toolkit's own tip takes the text exactly as given, tags included.
  ASSERT_TRUE(bar->SetTooltip(kBarsRefresh, tip));
  EXPECT_EQ(refresh->toolTip().toStdString(), tip);
}

TEST_F(UiCommandBars, ALabelShowsItsIconBeforeItsText) {
  // Set before the labels are added; the icon is expected at this size below.
  bar->SetIconSize(24);
  const int with_icon = bar->AddLabel("Period:", kBarsRefresh);
  const int without = bar->AddLabel("Counter:");
  QApplication::processEvents();
  auto* widget = static_cast<QToolBar*>(native::WidgetOf(*bar));
  // Finds a label's two inner widgets by their object names. A missing one comes back as null.
  const auto parts = [&](int index) {
    QWidget* shown = widget->widgetForAction(widget->actions().at(index));
    return std::pair{shown->findChild<QLabel*>(QStringLiteral("icon")), shown->findChild<QLabel*>(QStringLiteral("text"))};
  };
  const auto [icon, text] = parts(with_icon);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->pixmap().size(), QSize(24, 24)) << "at the bar's icon size";
  EXPECT_LT(icon->geometry().right(), text->geometry().left()) << "before the text";
  EXPECT_EQ(text->text(), "Period:");
  // A label without an icon still has the icon widget, only hidden, so the pointer can be
  // followed.
  EXPECT_FALSE(parts(without).first->isVisible()) << "no icon, no room for one";
  // Addressed by index, because AddLabel takes no id and returns the place instead.
  ASSERT_TRUE(bar->SetCaptionAt(with_icon, "Zeitraum:"));
  EXPECT_EQ(text->text(), "Zeitraum:") << "a new language keeps the icon";
  EXPECT_TRUE(icon->isVisible());
}

// The frame asks about its bars' commands whenever the thread has nothing more to do: an answer
// that sets what the bar shows already must not wake the thread again, or the idle window keeps
// a core busy. A face that does change each time is the fault the count would show.
TEST_F(UiCommandBars, AnUpdateThatChangesNothingLeavesTheIdleLoopAsleep) {
  frame.SetCommandBarsLook(CommandBarsLook{});
  // Counts the answers of the last case: the first makes it 1 and sets "Reload", the second makes
  // it 2 and sets "Refresh", so each caption differs from the one before.
  int turn = 0;
  const struct {
    const char* what;
    std::function<void()> answer;
    bool quiet;
  } cases[] = {
      {"nothing set", [] {}, true},
      {"its caption again", [&] { bar->SetCaptionAt(0, "Refresh"); }, true},
      {"another caption each time", [&] { bar->SetCaptionAt(0, ++turn % 2 == 0 ? "Refresh" : "Reload"); }, false},
  };
  for (const auto& c : cases) {
    frame.on_update_refresh = c.answer;
    // The first turns settle what the answer changes once.
    testing::EventsReachingOverPasses(frame, 5);
    const int events = testing::EventsReachingOverPasses(frame, 5);
    if (c.quiet) {
      EXPECT_EQ(events, 0) << c.what;
    } else {
      // This case also proves that the counter notices repaints; without it, a counter stuck at
      // zero would pass the quiet ones.
      EXPECT_GT(events, 0) << c.what;
    }
  }
  // The stored answer refers to locals of this test, while the frame lives until the fixture goes,
  // so an update after the body ends must not find it.
  frame.on_update_refresh = nullptr;
  bar->SetCaptionAt(0, "Refresh");
}

}  // namespace
}  // namespace ui
