/*
 * Checks pop-ups, the plain text of markup and the balloon tip against real windows. Owner records
 * the states and clicks that pop-ups send it, so tests compare whole sequences and not just the
 * final state. The timed test replaces the clock and advances it by hand; most other pop-ups have
 * no display time and end by Close. The splash test instead runs a modal loop that a second thread
 * ends.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <vector>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/popup/balloon_tip.h"
#include "platform/ui/popup/popup_control.h"
#include "platform/ui/popup/popup_markup.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace ui {
namespace {

// The main window as the notification code sees pop-ups: through their notices.
class Owner : public Window {
 public:
  Owner() {
    testing::TestApplication();
    Create(nullptr, 0, "CLVMainFrameClassName", "console", Rect::FromSize(0, 0, 200, 100), 0);
    // Must be in place before a pop-up is shown, as Show already sends state changes. Position
    // changes are not recorded.
    OnMessage(PopupNotifyMessage(), [this](uintptr_t code, intptr_t value) -> intptr_t {
      if (code == popup_notify::kStateChanged) states.push_back(static_cast<PopupState>(value));
      if (code == popup_notify::kItemClick) clicks.push_back(static_cast<int>(value));
      return 0;
    });
  }
  // Destroys the window while the vectors that its handler writes to still exist.
  ~Owner() override { Destroy(); }
  std::vector<PopupState> states;
  std::vector<int> clicks;
};

// Makes the pop-up's self-deletion visible: the flag outlives the object, which can no longer be
// asked.
class CountedPopup : public PopupControl {
 public:
  explicit CountedPopup(bool& deleted) : deleted_(deleted) {}
  ~CountedPopup() override { deleted_ = true; }

 private:
  bool& deleted_;
};

// Encodes a plain picture in memory, so the tests need no image files.
std::vector<uint8_t> Png(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

TEST(Popup, AppearsStaysForItsDisplayTimeHidesAndDeletesItselfOnTheClock) {
  os::ManualClock clock;
  // Set before the pop-up exists, so its timers and its animation start both use the manual clock.
  os::ScopedClockOverride use(clock);
  Owner owner;
  bool deleted = false;
  // Allocated with new because auto-delete ends in `delete this`; the test must not delete it.
  auto* popup = new CountedPopup(deleted);
  popup->SetAnimation(PopupAnimation::kFade);
  popup->SetAnimationDelay(300);
  popup->SetShowDelay(1000);
  popup->SetTransparency(200);
  popup->SetAutoDelete(true);
  ASSERT_TRUE(popup->Show(&owner));
  // Each step advances the clock, runs the due timers, then may request a close, and only then
  // compares the state.
  struct Step {
    uint64_t advance_ms;
    bool close_request;
    PopupState state;
  };
  // 280 + 20 ms complete the 300 ms of appearing, 999 + 1 the display time of 1000, and the last
  // 150 are half of the hiding.
  const Step steps[] = {
      {280, true, PopupState::kShowing},  // a close request while appearing does nothing
      {20, false, PopupState::kShown},    // fully shown at the step that reaches 300 ms
      {999, false, PopupState::kShown},
      {1, true, PopupState::kHiding},     // ... nor while hiding
      {150, false, PopupState::kHiding},
  };
  for (const Step& step : steps) {
    clock.Advance(step.advance_ms);
    ProcessPendingMessages();
    if (step.close_request) popup->Close();
    ASSERT_EQ(popup->state(), step.state) << "after " << step.advance_ms;
  }
  // The second half of the hiding stands outside the table, because the pop-up deletes itself here
  // and its state can no longer be read.
  clock.Advance(150);
  ProcessPendingMessages();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(owner.states, (std::vector<PopupState>{PopupState::kShowing, PopupState::kShown, PopupState::kHiding,
                                                    PopupState::kClosed}));
}

TEST(Popup, ACloseRequestWhileFullyShownClosesAndItemClicksReachTheOwner) {
  Owner owner;
  PopupControl popup;
  popup.SetShowDelay(0);  // stays until closed
  popup.SetPopupSize({300, 80});
  PopupItem message;
  message.id = 0;
  // The height of 0 is filled in by FitItemToContent, while the width of 300 stays and the text
  // wraps in it.
  message.rect = Rect::FromSize(0, 0, 300, 0);
  message.markup = "<TextBlock FontSize='12'>Device &lt;disk1&gt; was created.<LineBreak/>Target iqn.x</TextBlock>";
  popup.AddItem(message);
  popup.FitItemToContent(0);
  EXPECT_GT(popup.GetItem(0).rect.Height(), 0);
  PopupItem link;
  link.id = -2;
  link.caption = "Configure Notifications";
  link.hyperlink = true;
  link.alignment = popup_align::kRight | popup_align::kBottom;
  link.rect = Rect::FromSize(0, 60, 290, 20);
  popup.AddItem(link);
  ASSERT_TRUE(popup.Show(&owner));
  // Without an animation Show passes through kShowing and is fully shown when it returns.
  EXPECT_EQ(popup.state(), PopupState::kShown);
  EXPECT_FALSE(popup.Show(&owner));
  // ClickItem takes the index and the owner receives the id: index 1 reports -2 and index 0
  // reports 0.
  popup.ClickItem(1);
  popup.ClickItem(0);
  EXPECT_EQ(owner.clicks, (std::vector<int>{-2, 0}));
  popup.Close();
  // With no animation, Close hides and destroys the window before it returns.
  EXPECT_EQ(popup.state(), PopupState::kClosed);
  EXPECT_FALSE(popup.IsCreated());
}

TEST(Popup, StandsOnItsCornerPointAtTheScreensWorkAreaUnlessGivenAnother) {
  Owner owner;
  PopupControl popup;
  popup.SetShowDelay(0);
  popup.SetPopupSize({170, 130});
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(popup.GetCorner(), (Point{area.right() + 1, area.bottom() + 1}));
  popup.SetCorner({600, 400});
  ASSERT_TRUE(popup.Show(&owner));
  // The corner is the bottom-right point: 600 - 170 = 430 and 400 - 130 = 270.
  EXPECT_EQ(popup.GetScreenRect(), Rect::FromSize(430, 270, 170, 130));
  popup.Close();
}

TEST(Popup, NeverGrowsBeyondTheWorkAreaOfItsScreen) {
  Owner owner;
  PopupControl popup;
  popup.SetShowDelay(0);
  popup.SetPopupSize({5000, 40000});
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(popup.GetPopupSize(), (Size{area.width(), area.height()}));
  ASSERT_TRUE(popup.Show(&owner));
  const Rect frame = popup.GetScreenRect();
  EXPECT_EQ(frame, Rect::FromSize(area.left(), area.top(), area.width(), area.height()));
  popup.Close();
  // Width and height are bounded separately, so the 170 stays and only the height is cut.
  popup.SetPopupSize({170, 40000});
  EXPECT_EQ(popup.GetPopupSize(), (Size{170, area.height()}));
}

TEST(Popup, ShowsItsItemsAsAsked) {
  Owner owner;
  PopupControl popup;
  popup.SetShowDelay(0);
  popup.SetPopupSize({320, 90});
  popup.SetBorderColor({0xF3, 0x5E, 0x5E});
  // The id ties the picture to the icon item below, which has no caption of its own.
  ASSERT_TRUE(popup.AddImage(33658, Png(32, 32, QColor(0xE0, 0x20, 0x20))));
  PopupItem icon;
  icon.rect = Rect::FromSize(5, 5, 32, 32);
  icon.image_id = 33658;
  popup.AddItem(icon);
  PopupItem title;
  title.rect = Rect::FromSize(45, 5, 270, 20);
  title.caption = "Lumivane Management Console";
  title.bold = true;
  popup.AddItem(title);
  PopupItem text;
  text.rect = Rect::FromSize(45, 28, 270, 36);
  text.markup = "<TextBlock>Connection to storage-1 was lost.</TextBlock>";
  popup.AddItem(text);
  PopupItem link;
  link.id = -2;
  link.rect = Rect::FromSize(45, 66, 265, 20);
  link.caption = "Configure Notifications";
  link.hyperlink = true;
  link.alignment = popup_align::kRight;
  popup.AddItem(link);
  ASSERT_TRUE(popup.Show(&owner));
  const std::string path = testing::ScreenshotPath("popup/error");
  ASSERT_TRUE(testing::SaveScreenshot(popup, path));
  const QImage shot(QString::fromStdString(path));
  EXPECT_EQ(shot.size(), QSize(320, 90));
  // Column 0 belongs to the border; (20, 20) is inside the icon, which covers 5 to 36; (200, 2)
  // lies between the border and the title.
  EXPECT_EQ(shot.pixel(0, 40), qRgb(0xF3, 0x5E, 0x5E));   // the border
  EXPECT_EQ(shot.pixel(20, 20), qRgb(0xE0, 0x20, 0x20));  // the icon
  EXPECT_EQ(shot.pixel(200, 2), qRgb(0xFF, 0xFF, 0xFF));  // white ground
  popup.Close();
}

TEST(Popup, ASplashShownModallyTakesItsPicturesSizeAndEndsOnAPostedClose) {
  Owner owner;
  PopupControl splash;
  // Long enough that the posted close ends the splash, not the display timer.
  splash.SetShowDelay(20000);
  splash.SetAnimation(PopupAnimation::kSlide);
  ASSERT_TRUE(splash.SetBackgroundImage(Png(400, 300, QColor(0x20, 0x40, 0x80))));
  EXPECT_EQ(splash.GetPopupSize(), (Size{400, 300}));
  os::Thread loader;
  // Queued beforehand because ShowModal blocks. The task runs in the modal loop, when the window
  // and its handle exist, and the locals it refers to are still alive.
  PostToUiThread([&] {
    // Read on the UI thread; the loader gets a copy of the handle and does not touch the pop-up
    // itself.
    const WindowHandle target = splash.handle();
    loader.Start([target] {
      // May arrive while the splash is still sliding in; msg::kClose ends it then as well, which
      // Close would not.
      Window::Post(target, msg::kClose);  // the resources are loaded
      return 0u;
    });
  });
  splash.ShowModal(nullptr);
  loader.Join(os::kInfinite);
  EXPECT_EQ(splash.state(), PopupState::kClosed);
}

TEST(PopupMarkup, ShowsTheTextOfMarkupWhileNoRendererIsInstalled) {
  struct Case {
    const char* markup;
    const char* text;
  };
  // The second case shows the order of the passes: "&lt;d&gt;" becomes "<d>" after the tags are
  // gone, so it is not dropped as one.
  const Case cases[] = {
      {"<TextBlock FontSize='14' >Lumivane</TextBlock>", "Lumivane"},
      {"<StackPanel><TextBlock>a &amp; b</TextBlock><LineBreak/>c &lt;d&gt;</StackPanel>", "a & b\nc <d>"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkupPlainText(c.markup), c.text) << c.markup;
}

TEST(BalloonTip, PointsAtTheTrackedPointWhileActive) {
  testing::TestApplication();
  BalloonTip tip;
  // Comes first, since the labels take a title, text and icon only when the widget exists.
  ASSERT_TRUE(tip.CreateTip());
  tip.SetTitle("Invalid Symbol");
  tip.SetTipText("A-Z and 0-9 Symbols could be used");
  tip.SetIcon(TaskDialogIcon::kWarning);
  tip.TrackPosition({300, 200});
  // Setting a position does not show the balloon.
  EXPECT_FALSE(tip.IsShown());
  tip.TrackActivate(true);
  EXPECT_TRUE(tip.IsShown());
  const Rect shown = tip.GetScreenRect();
  // The stem's tip is at the top of the window, 16 pixels from its left edge, so the window starts
  // at x 284 and spans the tracked 300.
  EXPECT_EQ(shown.top, 200);
  EXPECT_LT(shown.left, 300);
  EXPECT_GT(shown.right, 300);
  EXPECT_EQ(tip.title(), "Invalid Symbol");
  tip.TrackActivate(false);
  EXPECT_FALSE(tip.IsShown());
}

}  // namespace
}  // namespace ui
