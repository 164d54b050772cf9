#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/services/notifications/console_notification_popup.h"
#include "console/services/notifications/popup_layout.h"
#include "notification_test_support.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace {

using notification_testing::NotificationTest;

ui::Rect FrameOf(const ConsoleNotificationPoupControl& popup) {
  const ui::Point corner = popup.GetCorner();
  const ui::Size size = popup.GetPopupSize();
  return {corner.x - size.width, corner.y - size.height, corner.x, corner.y};
}

class Popups : public NotificationTest {
 protected:
  void SetUp() override { manager_.SetPopupAnchor(1200, 900); }
};

TEST_F(Popups, PopupsStackUpwardsAndANewOneFillsTheLowestFreePlace) {
  // Messages of several lines: a new pop-up is placed with the starting height (130) before its
  // content gives it its own, so the freed place must be at least that high to be filled.
  std::string message;
  for (int word = 0; word < 120; ++word) message += "replication ";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(manager_.ShowInformationPopup(message + std::to_string(i), 0), i);
  std::vector<ConsoleNotificationPoupControl*> open = manager_.GetOpenPopups();
  ASSERT_EQ(open.size(), 3u);
  for (std::size_t i = 0; i < open.size(); ++i) {
    for (std::size_t j = i + 1; j < open.size(); ++j) {
      EXPECT_FALSE(FrameOf(*open[i]).Intersects(FrameOf(*open[j]))) << i << " and " << j;
    }
    if (i > 0) {
      EXPECT_LT(FrameOf(*open[i]).bottom, FrameOf(*open[i - 1]).bottom) << i;
    }
  }
  const ui::Rect lowest = FrameOf(*open[0]);
  ASSERT_GE(lowest.Height(), 130);

  // The lowest one closes (display time over, or a click); it leaves the list by itself.
  open[0]->Send(ui::msg::kClose);
  ASSERT_EQ(manager_.GetOpenPopups().size(), 2u);
  EXPECT_EQ(manager_.ShowErrorPopup(message, 0), 2);
  const ui::Rect next = FrameOf(*manager_.GetOpenPopups().back());
  EXPECT_EQ(next.bottom, lowest.bottom);
  for (ConsoleNotificationPoupControl* other : {open[1], open[2]}) {
    EXPECT_FALSE(next.Intersects(FrameOf(*other)));
  }
}

TEST_F(Popups, AServerEventTextIsEscapedAndGetsTheOptionLink) {
  const std::string event = "Device <b>disk1</b> lost & <TextBlock Foreground='red'>x</TextBlock>";
  manager_.ShowErrorEventPopup(event, 0);
  ConsoleNotificationPoupControl& popup = *manager_.GetOpenPopups().back();
  ASSERT_EQ(popup.ItemCount(), 2);
  const std::string& markup = popup.GetItem(0).markup;
  EXPECT_NE(markup.find("Device &lt;b&gt;disk1&lt;/b&gt; lost &amp; &lt;TextBlock Foreground=&apos;red&apos;"),
            std::string::npos)
      << markup;
  EXPECT_EQ(markup.find("<b>"), std::string::npos);
  EXPECT_NE(markup.find("BorderBrush='#f35e5e'"), std::string::npos);
  EXPECT_NE(markup.find("Source ='33658'"), std::string::npos);
  EXPECT_NE(markup.find(">Lumivane Management Console</TextBlock>"), std::string::npos);

  const ui::PopupItem& link = popup.GetItem(1);
  EXPECT_EQ(link.id, -2);
  EXPECT_EQ(link.caption, "Configure Notifications");
  EXPECT_TRUE(link.hyperlink);
  EXPECT_EQ(popup.GetPopupSize().width, popup.GetItem(0).rect.Width());
  EXPECT_EQ(popup.GetPopupSize().height, popup.GetItem(0).rect.Height());
}

TEST_F(Popups, ATypeWithoutALookHasNoIconNoErrorBorderAndNoLink) {
  manager_.ShowPopup("Plain", 3, 0);
  const ConsoleNotificationPoupControl& popup = *manager_.GetOpenPopups().back();
  EXPECT_EQ(popup.ItemCount(), 1);
  const std::string& markup = popup.GetItem(0).markup;
  EXPECT_NE(markup.find("BorderBrush='#c3d6ff'"), std::string::npos);
  EXPECT_NE(markup.find("Source ='0'"), std::string::npos);
}

// A server's event text of any length keeps the pop-up on the screen, with its frame and
// link: the message is cut to some twenty lines, ending in an ellipsis.
TEST_F(Popups, AHugeMessageIsCutSoThePopUpWithItsLinkStaysOnTheScreen) {
  manager_.SetPopupAnchor(-1, -1);  // the screen's corner
  std::string message;
  while (message.size() < 200000) message += "The mirror partner node-" + std::to_string(message.size()) + " lost its link. ";
  manager_.ShowErrorEventPopup(message + "THE END", 0);
  ConsoleNotificationPoupControl& popup = *manager_.GetOpenPopups().back();
  const ui::Size size = popup.GetPopupSize();
  const ui::Rect frame = popup.GetScreenRect();
  EXPECT_LE(size.height, kMaxPopupMessageHeight + 60);
  EXPECT_GE(frame.top, 0) << "the test screen begins at the top left";
  const std::string& markup = popup.GetItem(0).markup;
  EXPECT_EQ(markup.find("THE END"), std::string::npos);
  // The message shown is a start of the message, cut after a word.
  const std::size_t ellipsis = markup.find("\xE2\x80\xA6</TextBlock>");
  ASSERT_NE(ellipsis, std::string::npos);
  const std::size_t start = markup.rfind('>', ellipsis) + 1;
  const std::string shown = markup.substr(start, ellipsis - start);
  EXPECT_GT(shown.size(), 1000u);
  EXPECT_TRUE(message.starts_with(shown)) << shown;
  EXPECT_EQ(message[shown.size()], ' ');
  EXPECT_LT(popup.GetItem(1).rect.top, size.height - 10) << "the link shows inside the pop-up";
  ASSERT_TRUE(ui::testing::SaveScreenshot(popup, ui::testing::ScreenshotPath("notifications", "popup_huge_message")));
}

TEST(PopupLayout, ALongMessageIsCutAfterTheLastWordThatFitsWithAnEllipsis) {
  // A measure of ten characters a line, ten pixels a line.
  const auto height = [](const std::string& text) { return static_cast<int>((text.size() + 9) / 10) * 10; };
  struct Case {
    std::string text;
    int maxHeight;
    std::string shown;
  };
  const Case cases[] = {
      {"short", 30, "short"},
      {"exactly thirty characters long", 30, "exactly thirty characters long"},
      {"one two three four five six seven", 30, "one two three four five six\xE2\x80\xA6"},
      {"one two three four five sixtyseven", 30, "one two three four five\xE2\x80\xA6"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", 20, "abcdefghijklmnopq\xE2\x80\xA6"},
      // A character of several bytes is never split.
      {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 10, "\xC3\xA4\xC3\xA4\xC3\xA4\xE2\x80\xA6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FitPopupMessage(c.text, c.maxHeight, height), c.shown);
  }
  // Only the first bytes of an endless text are measured.
  const std::string endless(20000, 'x');
  EXPECT_EQ(FitPopupMessage(endless, 1000000, height), endless.substr(0, kLongestPopupMessage - 1).append("\xE2\x80\xA6"));
}

TEST(PopupLayout, PlacementWalksTheOpenPopupsUntilNoneIsCovered) {
  // Two open pop-ups listed top first: a single walk would stop below the upper one.
  const std::vector<PopupFrame> open = {{{1000, 700}, {100, 100}}, {{1000, 800}, {100, 100}}};
  EXPECT_EQ(PlacePopup({1000, 800}, {100, 100}, open), (ui::Point{995, 597}));
  EXPECT_EQ(PlacePopup({1000, 800}, {100, 100}, {}), (ui::Point{995, 797}));
  EXPECT_EQ(PopupBoxHeight(20, false), 65);
  EXPECT_EQ(PopupBoxHeight(20, true), 75);
  EXPECT_EQ(PopupMessageMarkup("Segoe UI", "a<b"),
            "<TextBlock FontFamily='Segoe UI' Width='529' TextWrapping='Wrap'>a&lt;b</TextBlock>");
}

}  // namespace
