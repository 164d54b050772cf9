/*
 * Tests the common controls as children of a ParentWindow that records the commands and scroll
 * messages it receives. Most cases change a control both by program calls and by simulated user
 * input, then compare the records, since user input is to be reported and program changes are not.
 * Others check text and value conversion through tables of cases. The progress bar is driven from
 * a second thread to cover sent messages.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/os/thread.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/radio_button.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/controls/spin.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/controls/tests/parent_window.h"
#include "platform/ui/images/native.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/pump.h"

namespace ui {
namespace {

using test_support::ParentWindow;
using C = ParentWindow::Command;

TEST(Radio, GroupsFollowSiblingOrderFromOneGroupStartToTheNext) {
  ParentWindow parent;
  RadioButton a1, a2, b1, b2;
  // A check box with cs::kGroup ends the first group although it is no radio button.
  CheckBox separator;
  a1.Create(&parent, 1, "a1", Rect::FromSize(0, 0, 50, 20), cs::kGroup);
  a2.Create(&parent, 2, "a2", Rect::FromSize(0, 20, 50, 20));
  separator.Create(&parent, 3, "box", Rect::FromSize(0, 40, 50, 20), cs::kGroup);
  b1.Create(&parent, 4, "b1", Rect::FromSize(0, 60, 50, 20), cs::kGroup);
  b2.Create(&parent, 5, "b2", Rect::FromSize(0, 80, 50, 20));
  a1.Click();
  b2.Click();
  // Clears a1 but leaves b2 checked, as b2 belongs to another group.
  a2.Click();
  EXPECT_FALSE(a1.GetCheck());
  EXPECT_TRUE(a2.GetCheck());
  EXPECT_FALSE(b1.GetCheck());
  EXPECT_TRUE(b2.GetCheck());
  EXPECT_EQ(a1.Group().size(), 2u);
  // Three clicks give three commands; a1 being cleared by its mate sends none.
  EXPECT_EQ(parent.commands, (std::vector<C>{{1, 0}, {5, 0}, {2, 0}}));
}

TEST(Lists, OnlyTheUsersSelectionIsReported) {
  ParentWindow parent;
  ComboBox combo;
  ListBox box;
  ASSERT_TRUE(combo.Create(&parent, 3061, "", Rect::FromSize(0, 0, 120, 24), cs::kDropDownList));
  // The list box sorts to a, b, C while the combo box keeps b, C, a, so the same text has
  // different indexes in the two.
  ASSERT_TRUE(box.Create(&parent, 3062, "", Rect::FromSize(0, 30, 120, 80), cs::kSort));
  for (const char* text : {"b", "C", "a"}) {
    combo.AddString(text);
    box.AddString(text);
  }
  EXPECT_EQ(box.GetItemText(0), "a");  // sorted without case
  EXPECT_EQ(box.GetItemText(1), "b");
  EXPECT_EQ(box.FindStringExact(-1, "c"), 2);
  // The search ignores case, and -1 makes it start at the first item.
  EXPECT_EQ(combo.SelectString(-1, "c"), 1);
  box.SetCurSel(2);
  EXPECT_EQ(combo.GetText(), "C");
  EXPECT_TRUE(parent.commands.empty());  // the program's changes report nothing
  testing::Activate(parent);
  combo.SetFocus();
  // Down moves the combo from index 1 to 2, and Up below moves the list from 2 to 1.
  testing::PressKey(combo, testing::Key::kDown);
  box.SetFocus();
  testing::PressKey(box, testing::Key::kUp);
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(box.GetCurSel(), 1);
  // Both controls appear under the combo's code because the list box reports its selection change
  // with the same value, 1.
  EXPECT_EQ(parent.CommandsWithCode(cmd::kComboSelChange), (std::vector<C>{{3061, 1}, {3062, 1}}));
}

TEST(Lists, ComboItemsShowTheirPictures) {
  ParentWindow parent;
  ComboBox combo;
  ASSERT_TRUE(combo.Create(&parent, 3063, "", Rect::FromSize(0, 0, 120, 24), cs::kDropDownList));
  combo.AddString("mail");
  combo.AddString("log");
  QImage pixels(16, 16, QImage::Format_ARGB32);
  pixels.fill(Qt::red);
  const Image icon = native::ImageFrom(pixels);
  EXPECT_TRUE(combo.SetItemImage(0, icon));
  // Two strings were added, so index 2 is just past the end.
  EXPECT_FALSE(combo.SetItemImage(2, icon)) << "no such item";
  EXPECT_TRUE(combo.HasItemImage(0));
  EXPECT_FALSE(combo.HasItemImage(1));
  EXPECT_TRUE(combo.SetItemImage(0, Image()));
  EXPECT_FALSE(combo.HasItemImage(0)) << "a null picture takes the picture away";
}

TEST(Slider, KeysReportTheirScrollCodeWithTheNewPositionAndThenTheEndOfTracking) {
  ParentWindow parent;
  Slider slider;
  ASSERT_TRUE(slider.Create(&parent, 3262, "", Rect::FromSize(0, 0, 200, 30)));
  slider.SetRange(0, 10);
  slider.SetPageSize(5);
  slider.SetPos(4);
  // SetPos has moved the thumb to 4 without a message.
  EXPECT_TRUE(parent.scrolls.empty());
  slider.Step(scroll::kLineDown);
  slider.Step(scroll::kPageUp);
  slider.Step(scroll::kBottom);
  // Traced from 4: a line down gives 5, a page of 5 up gives 0, and the jump to the bottom gives
  // 10. Each is followed by its own end of tracking.
  const std::vector<std::pair<int, int>> expected = {
      {scroll::kLineDown, 5}, {scroll::kEndTrack, 5}, {scroll::kPageUp, 0},
      {scroll::kEndTrack, 0}, {scroll::kBottom, 10}, {scroll::kEndTrack, 10}};
  EXPECT_EQ(parent.scrolls, expected);
}

TEST(Spin, TheParentMayRefuseAStepAndTheBuddyShowsThePosition) {
  ParentWindow parent;
  Edit buddy;
  Spin spin;
  ASSERT_TRUE(buddy.Create(&parent, 10, "", Rect::FromSize(0, 0, 60, 20)));
  ASSERT_TRUE(spin.Create(&parent, 11, "", Rect::FromSize(60, 0, 16, 20), cs::kSetBuddyInt));
  spin.SetRange(1, 3);
  spin.SetBuddy(&buddy);
  // SetRange has already raised the initial 0 to 1; nothing is refused yet because the handler is
  // set below.
  spin.SetPos(1);
  int refused = 0;
  parent.on_notify = [&](NotifyHeader& header) -> intptr_t {
    auto& notice = reinterpret_cast<NotifyUpDown&>(header);
    // The code is tested first, since position and delta have a meaning only in this notice.
    if (header.code == nm::kUpDownDeltaPos && notice.position == 2 && notice.delta == 1) {
      ++refused;
      return 1;
    }
    return 0;
  };
  // The parent is still asked here with delta -1; it agrees, and the clamp keeps the position at
  // 1.
  spin.PressDown();  // stays at the low end
  spin.PressUp();
  spin.PressUp();    // refused at 2
  EXPECT_EQ(spin.GetPos(), 2);
  EXPECT_EQ(buddy.GetText(), "2");
  EXPECT_EQ(refused, 1);
  ASSERT_FALSE(parent.scrolls.empty());
  // The refused press sent no scroll message, so the last one belongs to the move from 1 to 2.
  EXPECT_EQ(parent.scrolls.back(), (std::pair<int, int>{scroll::kThumbPosition, 2}));
}

TEST(IpAddress, ReadsAndWritesTheAddressWithBlankFieldsCounted) {
  ParentWindow parent;
  IpAddress address;
  ASSERT_TRUE(address.Create(&parent, 3101, "", Rect::FromSize(0, 0, 160, 22)));
  struct Case {
    const char* text;
    const char* shown;
    int filled;
    uint32_t value;
  };
  // The first field is the highest byte, so 10.1 gives 0x0A010000. In the third case 300 does not
  // fit a field: it stays blank, reads as 0 and leaves three fields counted.
  const Case cases[] = {
      {"192.168.0.10", "192.168.0.10", 4, 0xC0A8000A},
      {"10.1", "10.1.0.0", 2, 0x0A010000},
      {"300.1.2.3", "0.1.2.3", 3, 0x00010203},
      {"", "0.0.0.0", 0, 0},
  };
  for (const Case& c : cases) {
    address.SetText(c.text);
    // Starts with all bits set, so the empty address passes just if GetAddress writes 0 even with
    // no field filled.
    uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(address.GetAddress(value), c.filled) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(address.GetText(), c.shown) << c.text;
  }
  // Relies on the last case of the table having set an empty text.
  EXPECT_TRUE(address.IsBlank());
  address.SetAddress(0x7F000001);
  EXPECT_EQ(address.GetField(0), 127);
  EXPECT_EQ(address.GetField(3), 1);
}

TEST(DateTime, KeepsTheCalendarFieldsAndRefusesImpossibleDates) {
  ParentWindow parent;
  DateTime date;
  DateTime time;
  ASSERT_TRUE(date.Create(&parent, 4040, "", Rect::FromSize(0, 0, 120, 22)));
  ASSERT_TRUE(time.Create(&parent, 4041, "", Rect::FromSize(0, 30, 120, 22), cs::kTimeFormat));
  os::CalendarTime when;
  when.year = 2026;
  when.month = 2;
  when.day = 28;
  when.hour = 23;
  when.minute = 5;
  when.second = 9;
  ASSERT_TRUE(date.SetTime(when));
  ASSERT_TRUE(time.SetTime(when));
  EXPECT_EQ(date.GetText(), "2026-02-28");
  EXPECT_EQ(time.GetText(), "23:05:09");
  const os::CalendarTime read = date.GetTime();
  EXPECT_EQ(read.year, 2026);
  EXPECT_EQ(read.day, 28);
  // The weekday was not set in the input, so the control derives it from the date.
  EXPECT_EQ(read.day_of_week, 6);  // a Saturday
  os::CalendarTime impossible = when;
  // February 2026 has 28 days; the refused date must leave the earlier one in place.
  impossible.day = 30;
  EXPECT_FALSE(date.SetTime(impossible));
  EXPECT_EQ(date.GetTime().day, 28);
  // The quoted colon is literal text, and hh with tt shows hour 23 as 11 PM.
  time.SetFormat("hh':'mm tt");
  EXPECT_EQ(time.GetText(), "11:05 PM");
}

TEST(ProgressBar, AWorkerMovesItWithSentMessages) {
  ParentWindow parent;
  ProgressBar bar;
  ASSERT_TRUE(bar.Create(&parent, 1069, "", Rect::FromSize(0, 0, 200, 14)));
  testing::DoneFlag done;
  intptr_t previous = -1;
  // Taken before the worker starts, which then addresses the bar by handle and does not touch the
  // object.
  const WindowHandle target = bar.handle();
  os::Thread worker;
  worker.Start([&] {
    Window::Send(target, pbm::kSetRange32, 0, 100);
    Window::Send(target, pbm::kSetPos, 40);
    // Returns the position before the move, 40, while the bar itself stops at 100.
    previous = Window::Send(target, pbm::kSetPos, 250);  // beyond the range: the high end
    done.Set();
    return 0u;
  });
  // This thread keeps handling messages while the worker sends them and joins it only afterwards.
  // The results are read after the join, when the worker can no longer write them.
  ASSERT_TRUE(testing::PumpUntil(done));
  worker.Join(os::kInfinite);
  EXPECT_EQ(previous, 40);
  EXPECT_EQ(bar.GetPos(), 100);
}

TEST(StaticText, ShowsDialogTextsWithoutTheirMnemonicMarks) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // Covers a mark at the start, a doubled mark, a mark with nothing after it and a text without
  // marks.
  const Case cases[] = {{"&Host:", "Host:"}, {"Save && exit", "Save & exit"}, {"a&", "a"}, {"plain", "plain"}};
  for (const Case& c : cases) EXPECT_EQ(StripMnemonics(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace ui
