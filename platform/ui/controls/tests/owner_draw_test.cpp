/*
 * Checks controls whose face is painted by their owner instead of the toolkit, and buttons with
 * icons. Painting is forced by grabbing the widget or saving a screenshot, after which the tests
 * read pixels and the records kept by the drawing code. A control's own DrawItem, MeasureItem or
 * DeleteItem override does the work where there is one; otherwise the parent window receives the
 * matching message. List items carry a number as their data, which the tests use both to choose
 * heights and to recognise removed items.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPushButton>

#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/tests/parent_window.h"
#include "platform/ui/images/native.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

using test_support::ParentWindow;

constexpr Color kWhiteBackground{0xFF, 0xFF, 0xFF};
constexpr Color kSelectedBlue{203, 228, 245};
constexpr Color kNavy{0x00, 0x33, 0x99};

QImage Square(int size, QColor colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

QRgb Rgb(Color c) { return qRgb(c.red, c.green, c.blue); }

// The console's arrow button: one picture stretched over a solid background, another one
// while disabled.
class NavigateButton : public Button {
 public:
  // One entry per painting. The number of paintings is up to the toolkit, so tests look at the
  // last entry.
  std::vector<uint32_t> states;

  // The background goes first because the picture leaves a margin of 4 pixels. On the 40 by 30
  // button the 4 by 4 square is stretched to 32 by 22, so pixel (1, 1) shows the background and
  // (20, 15) the picture.
  void DrawItem(DrawItemInfo& item) override {
    states.push_back(item.state);
    item.surface->FillRect(item.rect, kWhiteBackground);
    const QColor arrow = (item.state & ods::kDisabled) != 0 ? QColor(Qt::gray) : QColor(Qt::darkGreen);
    item.surface->DrawImage(native::ImageFrom(Square(4, arrow)),
                            Rect::FromSize(item.rect.left + 4, item.rect.top + 4, item.rect.Width() - 8, item.rect.Height() - 8));
  }
};

TEST(OwnerDrawnButton, TheOwnerDrawsTheWholeFaceInEachStateAndClicksStillReport) {
  ParentWindow parent;
  NavigateButton button;
  ASSERT_TRUE(button.Create(&parent, 34121, "", Rect::FromSize(10, 10, 40, 30), cs::kOwnerDraw));
  QImage shot = native::WidgetOf(button)->grab().toImage();
  ASSERT_FALSE(button.states.empty());
  EXPECT_EQ(button.states.back(), 0u);
  EXPECT_EQ(shot.pixel(1, 1), Rgb(kWhiteBackground)) << "the owner's background, not a push button's";
  EXPECT_EQ(shot.pixel(20, 15), QColor(Qt::darkGreen).rgb()) << "the stretched picture";
  button.Enable(false);
  shot = native::WidgetOf(button)->grab().toImage();
  EXPECT_EQ(button.states.back(), ods::kDisabled);
  EXPECT_EQ(shot.pixel(20, 15), QColor(Qt::gray).rgb());
  button.Enable(true);
  auto* push = qobject_cast<QPushButton*>(native::WidgetOf(button));
  // Puts the button in its pressed look without a click, so the Click call below accounts for the
  // single command expected at the end.
  push->setDown(true);
  native::WidgetOf(button)->grab();
  // Tests just the pressed bit, so other state bits may be set beside it.
  EXPECT_EQ(button.states.back() & ods::kSelected, ods::kSelected) << "pressed";
  push->setDown(false);
  button.Click();
  EXPECT_EQ(parent.CommandsWithCode(cmd::kButtonClicked), (std::vector<ParentWindow::Command>{{34121, cmd::kButtonClicked}}));
}

// Without an override the parent draws: it gets msg::kDrawItem with the record.
class DrawingParent : public ParentWindow {
 public:
  std::vector<DrawItemInfo> drawn;
  std::vector<int> deleted;
  // Returns 1 for the three owner-draw messages it handles itself; everything else goes on to
  // ParentWindow, which keeps recording commands. The lparam carries a pointer to the record, and
  // the measured height is handed back by writing into it.
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == msg::kDrawItem) {
      auto& item = *reinterpret_cast<DrawItemInfo*>(lparam);
      EXPECT_EQ(static_cast<int>(wparam), item.control_id);
      drawn.push_back(item);
      item.surface->FillRect(item.rect, kNavy);
      return 1;
    }
    if (message == msg::kMeasureItem) {
      auto& item = *reinterpret_cast<MeasureItemInfo*>(lparam);
      // Item data 1 gives a height of 30, and 3 would give 50.
      item.height = 20 + 10 * static_cast<int>(item.item_data);
      return 1;
    }
    if (message == msg::kDeleteItem) {
      deleted.push_back(static_cast<int>(reinterpret_cast<DeleteItemInfo*>(lparam)->item_data));
      return 1;
    }
    return ParentWindow::WindowProc(message, wparam, lparam);
  }
};

TEST(OwnerDrawnButton, WithoutAnOverrideTheParentGetsTheDrawMessage) {
  DrawingParent parent;
  Button button;
  ASSERT_TRUE(button.Create(&parent, 7, "Caption", Rect::FromSize(0, 0, 50, 20), cs::kOwnerDraw));
  const QImage shot = native::WidgetOf(button)->grab().toImage();
  ASSERT_FALSE(parent.drawn.empty());
  EXPECT_EQ(parent.drawn.back().type, OwnerDrawType::kButton);
  EXPECT_EQ(parent.drawn.back().rect, Rect::FromSize(0, 0, 50, 20));
  EXPECT_EQ(parent.drawn.back().control, button.handle());
  // The middle of the button, where a caption would be expected if the toolkit still drew one.
  EXPECT_EQ(shot.pixel(25, 10), Rgb(kNavy)) << "no caption drawn over the owner's face";
}

// The console's markup list: entries of their own heights, the selectable ones painted light
// blue when selected, the others never.
class MarkupList : public ListBox {
 public:
  std::vector<int> deleted;

  // The item's data doubles as its height, so 40, 30 and 25 are heights as well as the names by
  // which removals are recognised.
  void MeasureItem(MeasureItemInfo& item) override { item.height = static_cast<int>(item.item_data); }
  void DrawItem(DrawItemInfo& item) override {
    // The entry with data 30 stands for one that cannot be chosen: the list may still select it,
    // but it is painted white in either state.
    const bool selectable = item.item_data != 30;
    item.surface->FillRect(item.rect, (item.state & ods::kSelected) != 0 && selectable ? kSelectedBlue : kWhiteBackground);
    item.surface->DrawText(item.rect, "entry " + std::to_string(item.item), {0, 0, 0});
  }
  void DeleteItem(DeleteItemInfo& item) override { deleted.push_back(static_cast<int>(item.item_data)); }
};

TEST(OwnerDrawnListBox, ItemsTakeTheirMeasuredHeightsAreDrawnByTheOwnerAndReportTheirRemoval) {
  ParentWindow parent;
  MarkupList list;
  ASSERT_TRUE(list.Create(&parent, 3350, "", Rect::FromSize(0, 0, 200, 150), cs::kOwnerDrawVariable));
  EXPECT_EQ(list.InsertItem(-1, 40), 0);
  EXPECT_EQ(list.InsertItem(-1, 30), 1);  // not selectable
  EXPECT_EQ(list.InsertItem(-1, 25), 2);
  EXPECT_EQ(list.GetItemData(1), 30u);
  EXPECT_EQ(list.GetItemHeight(0), 40);
  EXPECT_EQ(list.GetItemHeight(1), 30);
  const Rect first = list.GetItemRect(0);
  const Rect second = list.GetItemRect(1);
  EXPECT_EQ(first.Height(), 40);
  EXPECT_EQ(second.top, first.bottom) << "each entry at its own height, one below the other";
  // A height set later replaces the measured 25. A missing item and a height of 0 are both
  // refused.
  ASSERT_TRUE(list.SetItemHeight(2, 60));
  EXPECT_EQ(list.GetItemRect(2).Height(), 60);
  EXPECT_FALSE(list.SetItemHeight(5, 10));
  EXPECT_FALSE(list.SetItemHeight(0, 0));

  list.SetCurSel(0);
  const std::string path = testing::ScreenshotPath("controls/owner_drawn_list_box");
  ASSERT_TRUE(testing::SaveScreenshot(list, path));
  const QImage shot(QString::fromStdString(path));
  // 150 pixels to the right is beyond the short text, so the pixel shows the entry's background.
  // The rectangles taken earlier still hold, because the item resized since then lies below both.
  EXPECT_EQ(shot.pixel(first.left + 150, first.top + 20), Rgb(kSelectedBlue)) << "the selected entry";
  EXPECT_EQ(shot.pixel(second.left + 150, second.top + 15), Rgb(kWhiteBackground));
  list.SetCurSel(1);
  const QImage unselectable = native::WidgetOf(list)->grab().toImage();
  EXPECT_EQ(unselectable.pixel(second.left + 150, second.top + 15), Rgb(kWhiteBackground)) << "never painted as selected";

  // Returns the number of items left. Each removal is reported with the item's data: 30 now, then
  // 40 and 25 in list order when the content is reset.
  EXPECT_EQ(list.DeleteString(1), 2);
  EXPECT_EQ(list.deleted, (std::vector<int>{30}));
  list.ResetContent();
  EXPECT_EQ(list.deleted, (std::vector<int>{30, 40, 25}));
}

// Measuring happens for the first item alone: its data 1 gives 20 + 10 = 30, and the second stays
// at 30 although its data 3 would ask for 50. ListBox has no overrides here, so measuring, drawing
// and removal all reach the parent.
TEST(OwnerDrawnListBox, AFixedListMeasuresOnceAndThePlainParentDrawsWhatNoOverrideDoes) {
  DrawingParent parent;
  ListBox list;
  ASSERT_TRUE(list.Create(&parent, 12, "", Rect::FromSize(0, 0, 120, 100), cs::kOwnerDrawFixed));
  list.InsertItem(-1, 1);  // measured: 20 + 10
  list.InsertItem(-1, 3);  // a fixed list keeps the first height
  EXPECT_EQ(list.GetItemHeight(0), 30);
  EXPECT_EQ(list.GetItemHeight(1), 30);
  native::WidgetOf(list)->grab();
  ASSERT_FALSE(parent.drawn.empty());
  EXPECT_EQ(parent.drawn.back().type, OwnerDrawType::kListBox);
  EXPECT_EQ(parent.drawn.back().control_id, 12);
  list.DeleteString(0);
  EXPECT_EQ(parent.deleted, (std::vector<int>{1}));
  // A plain list reports no removals.
  ListBox plain;
  ASSERT_TRUE(plain.Create(&parent, 13, "", Rect::FromSize(0, 100, 120, 100)));
  plain.AddString("x");
  plain.ResetContent();
  // Still the single removal from the owner-drawn list: the plain one shares the parent but added
  // nothing.
  EXPECT_EQ(parent.deleted, (std::vector<int>{1}));
}

TEST(ButtonIcon, AnIconShowsBesideTheCaptionAndGoesAgain) {
  ParentWindow parent;
  Button button;
  ASSERT_TRUE(button.Create(&parent, 1, "Refresh", Rect::FromSize(10, 10, 120, 32)));
  // Kept as a reference, so that setting an empty image can be shown to restore the very same
  // face.
  const QImage before = native::WidgetOf(button)->grab().toImage();
  button.SetIcon(native::ImageFrom(Square(16, Qt::darkGreen)));
  const std::string path = testing::ScreenshotPath("controls/button_with_icon");
  ASSERT_TRUE(testing::SaveScreenshot(button, path));
  const QImage with_icon(QString::fromStdString(path));
  int green = 0;
  for (int y = 0; y < with_icon.height(); ++y) {
    // Counts exact matches of the icon's colour; 256 means that all of the 16 by 16 icon is
    // visible, neither scaled nor covered by the caption.
    for (int x = 0; x < with_icon.width(); ++x) green += with_icon.pixel(x, y) == QColor(Qt::darkGreen).rgb() ? 1 : 0;
  }
  EXPECT_EQ(green, 16 * 16) << "the whole icon, at its own size";
  EXPECT_FALSE(button.GetIcon().IsNull());
  button.SetIcon(Image());
  EXPECT_EQ(native::WidgetOf(button)->grab().toImage(), before);
}

}  // namespace
}  // namespace ui
