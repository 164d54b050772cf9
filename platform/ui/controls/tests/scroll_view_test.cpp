/*
 * A page with content of 760 by 530 is put in a window of 300 by 200, then scrolled by call, by
 * scroll bar and by wheel, and at last enlarged past its content. Page builds its children while
 * its own creation message is handled. After each step the test compares the scroll position with
 * the children's rectangles, which shift by the opposite amount. The steps build on one another,
 * so their order matters.
 */
#include "platform/ui/window/scroll_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>
#include <QApplication>

#include <string>

#include "platform/ui/controls/static_text.h"
#include "platform/ui/controls/tests/parent_window.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

using test_support::ParentWindow;

// A page as the console's pages are: children made in its own creation, the scroll sizes set
// then.
class Page : public ScrollView {
 public:
  StaticText top;
  StaticText bottom;
  std::vector<Size> sizes;

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    const intptr_t result = ScrollView::WindowProc(message, wparam, lparam);
    // The base class handles the message first, so the children and scroll sizes are added after
    // its own part of the creation.
    if (message == msg::kCreate) {
      top.Create(this, 1, "First line of the page", Rect::FromSize(10, 10, 200, 20));
      bottom.Create(this, 2, "Last line of the page", Rect::FromSize(10, 420, 200, 20));
      SetScrollSizes({760, 530});
    }
    return result;
  }
  void OnSize(int width, int height) override {
    ScrollView::OnSize(width, height);
    sizes.push_back({width, height});
  }
};

// Finds the first bar of that orientation among all descendants of the view's widget, or null.
QScrollBar* Bar(const ScrollView& view, Qt::Orientation orientation) {
  for (QScrollBar* bar : native::WidgetOf(view)->findChildren<QScrollBar*>()) {
    if (bar->orientation() == orientation) return bar;
  }
  return nullptr;
}

TEST(ScrollView, APageLargerThanItsWindowScrollsItsChildrenWithinItsTotalSize) {
  ParentWindow parent;
  Page page;
  ASSERT_TRUE(page.Create(&parent, 1144, "HostGeneralPage", "", Rect::FromSize(0, 0, 300, 200), style::kVisible));
  EXPECT_EQ(page.GetTotalSize(), (Size{760, 530}));
  EXPECT_EQ(page.top.parent(), &page);
  EXPECT_TRUE(Bar(page, Qt::Vertical)->isVisible());
  EXPECT_TRUE(Bar(page, Qt::Horizontal)->isVisible());
  const Size view = page.GetViewSize();
  EXPECT_LT(view.height, 200) << "the horizontal bar takes its part";
  // The range is what does not fit: it is counted from the measured view height, not from 200,
  // because the horizontal bar lies inside the window.
  EXPECT_EQ(Bar(page, Qt::Vertical)->maximum(), 530 - view.height);
  // A page step is a tenth of the content height (530 / 10 = 53), and a line step a tenth of that,
  // rounded down to 5.
  EXPECT_EQ(Bar(page, Qt::Vertical)->pageStep(), 53);
  EXPECT_EQ(Bar(page, Qt::Vertical)->singleStep(), 5);

  page.ScrollToPosition({0, 300});
  EXPECT_EQ(page.GetScrollPosition(), (Point{0, 300}));
  EXPECT_EQ(page.top.GetRect().top, 10 - 300) << "children move in client coordinates";
  // Created at 420 and scrolled by 300, so 420 - 300 = 120.
  EXPECT_EQ(page.bottom.GetRect().top, 120);
  EXPECT_EQ(Bar(page, Qt::Vertical)->value(), 300);
  ASSERT_TRUE(testing::SaveScreenshot(page, testing::ScreenshotPath("window/scrolled_page")));

  page.ScrollToPosition({9999, -5});
  // Each axis is limited separately: 9999 drops to the largest horizontal offset, and -5 rises to
  // 0.
  EXPECT_EQ(page.GetScrollPosition(), (Point{760 - view.width, 0})) << "kept inside the content";
  EXPECT_EQ(page.top.GetRect().top, 10);

  // The user's scroll bar and wheel scroll the page the same way.
  Bar(page, Qt::Horizontal)->setValue(0);
  Bar(page, Qt::Vertical)->setValue(120);
  EXPECT_EQ(page.GetScrollPosition(), (Point{0, 120}));
  EXPECT_EQ(page.bottom.GetRect().top, 300);
  // An angle delta of -120 is one notch towards the user; the event goes to the client widget, and
  // only the direction of the move is checked.
  QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(native::ClientOf(page), &wheel);
  EXPECT_GT(page.GetScrollPosition().y, 120) << "the wheel scrolls down";

  // Grown past the content, the bars go and the children come back to their places.
  page.Resize(900, 700);
  EXPECT_FALSE(Bar(page, Qt::Vertical)->isVisible());
  EXPECT_FALSE(Bar(page, Qt::Horizontal)->isVisible());
  EXPECT_EQ(page.GetScrollPosition(), (Point{0, 0}));
  EXPECT_EQ(page.bottom.GetRect().top, 420);
  // With both bars gone, the last size reported to OnSize is the whole window.
  EXPECT_EQ(page.sizes.back(), (Size{900, 700}));
}

}  // namespace
}  // namespace ui
