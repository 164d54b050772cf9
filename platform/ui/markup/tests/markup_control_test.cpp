/*
 * Drives MarkupControl as a real window: it paints, takes clicks, keys and focus, and hosts custom
 * elements. The MarkupWindow fixture puts one control at (10, 10) on an activated host. Tests set
 * markup, send input through Qt's event path, and then read either the element tree or pixels of a
 * saved screenshot. Handlers are added to the control's context and record the tags of their
 * senders, so a test can tell which element a click reached.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/markup/controls.h"
#include "platform/ui/markup/drawing_context.h"
#include "platform/ui/markup/element_registry.h"
#include "platform/ui/markup/markup_control.h"
#include "platform/ui/markup/tests/markup_test_support.h"
#include "platform/ui/markup/text_block.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/screenshot.h"

namespace ui {
namespace {

using markup::test_support::Centre;
using markup::test_support::Click;
using markup::test_support::HostWindow;
using markup::test_support::ScreenshotPath;

// The picture goes through the file on disk, which stays there for a look after a failure. EXPECT
// is used because ASSERT cannot stand in a function that returns a value; a failed save therefore
// goes on to the pixel checks.
QImage Screenshot(const Window& window, const std::string& name) {
  const std::string path = ScreenshotPath(name);
  EXPECT_TRUE(testing::SaveScreenshot(window, path));
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

// The leading :: matters: inside namespace ui a plain testing means ui::testing, the toolkit's own
// helpers, not GoogleTest.
class MarkupWindow : public ::testing::Test {
 protected:
  MarkupWindow() {
    control.Create(&host, 1166, "", Rect::FromSize(10, 10, 300, 200), cs::kTabStop);
    // Shown on the desktop, so that a new text is painted (and laid out) at once.
    testing::Activate(host);
  }
  // Runs before the members are destroyed, so the control goes while its parent window still
  // exists.
  ~MarkupWindow() override { control.Destroy(); }
  // Must stay above control: its constructor sets up the application before the control is
  // constructed.
  HostWindow host;
  MarkupControl control;
};

TEST_F(MarkupWindow, PaintsItsMarkupOverTheWindowColour) {
  control.SetMarkupText(
      "<Page><StackPanel><Border Name='red' Height='20' Width='40' HorizontalAlignment='Left' Background='#FF0000'/>"
      "<Border Height='20' Margin='50,0,0,0' BorderThickness='2' BorderBrush='#0000FF' Background='#00FF00'/>"
      "</StackPanel></Page>");
  // Coordinates are the control's own. The second border starts at x 50, y 20 with a frame 2
  // thick, so (51, 21) is frame and (100, 30) is fill; y 150 lies below both borders, which end at
  // 40.
  const QImage shot = Screenshot(control, "paints_markup");
  ASSERT_EQ(shot.size(), QSize(300, 200));
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(45, 5), QApplication::palette().color(QPalette::Base));  // beside it: the window colour
  EXPECT_EQ(shot.pixelColor(51, 21), QColor(0, 0, 255));  // the frame
  EXPECT_EQ(shot.pixelColor(100, 30), QColor(0, 255, 0));
  EXPECT_EQ(shot.pixelColor(100, 150), QApplication::palette().color(QPalette::Base));
}

TEST_F(MarkupWindow, ATransparentOneShowsItsParentsBackgroundBehindTheMarkup) {
  control.SetMarkupText("<Border Width='20' Height='20' HorizontalAlignment='Left' VerticalAlignment='Top' Background='#FF0000'/>");
  control.SetTransparent(true);
  const QColor behind = QApplication::palette().color(QPalette::Window);
  ASSERT_NE(behind, QApplication::palette().color(QPalette::Base)) << "the test needs the two colours apart";
  const std::string path = ScreenshotPath("transparent");
  ASSERT_TRUE(testing::SaveScreenshot(host, path));
  const QImage shot = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixelColor(15, 15), QColor(255, 0, 0));  // the control sits at (10, 10)
  // In the control this is (190, 90), outside the 20 by 20 border; the same spot is checked again
  // once the control is opaque.
  EXPECT_EQ(shot.pixelColor(200, 100), behind);
  control.SetTransparent(false);
  EXPECT_EQ(Screenshot(control, "opaque").pixelColor(190, 90), QApplication::palette().color(QPalette::Base));
}

TEST_F(MarkupWindow, AClickAtALinkReachesItsHandlerWithItsTagAndTakesTheFocus) {
  control.SetMarkupText("<StackPanel Margin='20,30,0,0'><TextBlock Name='t' FontSize='14' HorizontalAlignment='Left'>"
                        "<Hyperlink Foreground='#0045AA' Tag='32838'>Remove Device</Hyperlink></TextBlock></StackPanel>");
  std::vector<std::string> tags;
  control.context().AddHandler(markup::MarkupEvent::kHyperlinkClick,
                               [&tags](markup::Element& sender, markup::EventArgs& args) {
                                 tags.push_back(sender.tag());
                                 args.handled = true;
                               });
  // A second control takes the focus first, so that the click has to move it for the later check
  // to hold.
  MarkupControl other;
  other.Create(&host, 1167, "", Rect::FromSize(320, 10, 50, 50), cs::kTabStop);
  other.SetFocus();
  ASSERT_FALSE(control.HasFocus());
  // The block is left-aligned and as wide as its text, so its centre falls on the link. A
  // stretched block could have its centre beside it.
  const Rect text = control.GetMarkupElement()->FindName("t")->bounds();
  Click(control, Centre(text));
  EXPECT_EQ(tags, std::vector<std::string>{"32838"});
  EXPECT_TRUE(control.HasFocus());
  // A click beside the link takes the focus too, and reaches no handler.
  Click(control, {250, 150});
  EXPECT_EQ(tags.size(), 1u);

  control.RemoveMarkupHandlers();
  Click(control, Centre(text));
  EXPECT_EQ(tags.size(), 1u);
}

TEST_F(MarkupWindow, KeepsMarkupSetWhileHiddenAndReplacesTheTreeOnEachText) {
  control.Show(false);
  control.SetMarkupText("<Border Name='first' Background='#0000FF'/>");
  EXPECT_EQ(control.GetMarkupText(), "<Border Name='first' Background='#0000FF'/>");
  // The tree is built as soon as the text is set, even though nothing has been painted yet.
  ASSERT_NE(control.GetMarkupElement(), nullptr);
  control.SetMarkupText("<Border Name='second' Background='#FF00FF'/>");
  EXPECT_EQ(control.GetMarkupElement()->FindName("first"), nullptr);
  EXPECT_NE(control.GetMarkupElement()->FindName("second"), nullptr);
  control.Show(true);
  EXPECT_EQ(Screenshot(control, "shown_later").pixelColor(150, 100), QColor(255, 0, 255));

  control.SetMarkupText("1 < 2 is no markup");
  EXPECT_EQ(control.GetMarkupElement()->type_name(), "TextBlock");  // plain text shows as text
  control.SetMarkupText("");
  EXPECT_EQ(control.GetMarkupElement(), nullptr);
  EXPECT_EQ(control.MeasureContent(200, 2147483647), (Size{0, 0}));
  EXPECT_EQ(Screenshot(control, "empty").pixelColor(150, 100), QApplication::palette().color(QPalette::Base));
}

TEST_F(MarkupWindow, MeasuresAndRefreshesInPlace) {
  control.SetMarkupText("<TextBlock Name='t' FontFamily='Segoe UI' Width='200' TextWrapping='Wrap'>short</TextBlock>");
  const Size one_line = control.MeasureContent(200, 2147483647);
  EXPECT_EQ(one_line.width, 200);
  markup::Element* text = control.GetMarkupElement()->FindName("t");
  text->SetText("a text long enough to need several lines at two hundred pixels, and then some more words");
  // Measuring takes in the new text although the control has not been refreshed yet. one_line is a
  // single line high, so three times that means at least three lines.
  const Size several = control.MeasureContent(200, 2147483647);
  EXPECT_GE(several.height, 3 * one_line.height);
  // The same pointer shows that SetText changed the element in place; SetMarkupText would have
  // built a new tree.
  EXPECT_EQ(control.GetMarkupElement()->FindName("t"), text);
  control.Refresh();
  EXPECT_GT(dynamic_cast<markup::TextBlock*>(text)->line_count(), 2u);
}

// A list of choices that moves its selection with the arrow keys, as the wizard pages' lists do.
class KeyedList : public MarkupControl {
 public:
  std::vector<MarkupKey> keys;

 protected:
  bool OnMarkupKey(MarkupKey key) override {
    // Records before answering, so a key that is answered with false, such as kEnter, is still in
    // the list.
    keys.push_back(key);
    return key == MarkupKey::kDown || key == MarkupKey::kUp;
  }
};

TEST(MarkupWindowKeys, TheArrowKeysReachTheSubclassWhileItHasTheFocus) {
  HostWindow host;
  KeyedList list;
  ASSERT_TRUE(list.Create(&host, 1, "", Rect::FromSize(0, 0, 200, 100), cs::kTabStop));
  testing::Activate(host);
  // Follows the activation of the host, because keyboard focus takes effect in an active window.
  list.SetFocus();
  testing::PressKey(list, testing::Key::kDown);
  testing::PressKey(list, testing::Key::kUp);
  testing::PressKey(list, testing::Key::kEnter);
  testing::PressKey(list, testing::Key::kEscape);  // not one of the markup keys
  // Four presses leave three entries, in the order they were sent.
  EXPECT_EQ(list.keys, (std::vector<MarkupKey>{MarkupKey::kDown, MarkupKey::kUp, MarkupKey::kEnter}));
}

// The console's own radio button: its focus mark sits tighter than the built-in one.
class TightRadioButton : public markup::RadioButton {
 public:
  // Shared by all buttons of this class, since the markup creates them through a factory and
  // drawing is const. Marks pile up with each focus paint, so clear the list before a check.
  static std::vector<Rect>& focus_marks() {
    static std::vector<Rect> marks;
    return marks;
  }

 protected:
  void DrawFocusVisual(markup::DrawingContext& dc) const override {
    const Rect& box = bounds();
    // A box of {0, 32, 300, 64} gives the mark {15, 35, 300, 60}.
    const Rect mark{box.left + 15, box.top + 3, box.right, box.bottom - 4};
    focus_marks().push_back(mark);
    dc.DrawFocusRect(mark);
  }
};

TEST_F(MarkupWindow, ARegisteredCustomElementTakesPartLikeABuiltInOne) {
  // The static makes registration happen once per process. A repeated run of this test would
  // otherwise register a taken name and get false. It must come before the markup that uses the
  // name.
  static const bool registered =
      markup::RegisterElementType("RadioButtonEx", [] { return std::make_unique<TightRadioButton>(); });
  EXPECT_TRUE(registered);
  // Names are compared without regard to case, and a built-in name cannot be taken over either.
  EXPECT_FALSE(markup::RegisterElementType("radiobuttonex", [] { return std::make_unique<TightRadioButton>(); }));
  EXPECT_FALSE(markup::RegisterElementType("TextBlock", [] { return std::make_unique<TightRadioButton>(); }));

  control.SetMarkupText(
      "<StackPanel><RadioButtonEx Height='32' IsChecked='True' Tag=\"HA\" Name=\"High Availability\">"
      "<TextBlock VerticalAlignment='Center' FontWeight='Bold'><Run>High Availability</Run></TextBlock></RadioButtonEx>"
      "<RadioButtonEx Height='32' IsChecked='False' Tag=\"IMG\" Name=\"Image File\"> <TextBlock Margin='19,0,0,0' "
      "VerticalAlignment='Center' FontWeight='Bold'>  <Run>Image File</Run> </TextBlock></RadioButtonEx></StackPanel>");
  markup::Element* first = control.GetMarkupElement()->FindName("High Availability");
  markup::Element* second = control.GetMarkupElement()->FindName("Image File");
  ASSERT_NE(dynamic_cast<TightRadioButton*>(second), nullptr);
  EXPECT_EQ(second->type_name(), "RadioButtonEx");
  EXPECT_EQ(second->GetText(), "Image File");  // the blanks around its content are not content
  std::vector<std::string> clicked;
  control.context().AddHandler(markup::MarkupEvent::kButtonClick,
                               [&clicked](markup::Element& sender, markup::EventArgs&) { clicked.push_back(sender.tag()); });
  Click(control, Centre(second->bounds()));
  // Only the clicked button reports: unchecking its sibling, which was checked in the markup,
  // raises no click of its own.
  EXPECT_EQ(clicked, std::vector<std::string>{"IMG"});
  EXPECT_FALSE(dynamic_cast<TightRadioButton*>(first)->IsChecked());
  EXPECT_TRUE(dynamic_cast<TightRadioButton*>(second)->IsChecked());

  // Drops marks from earlier paints, so that the last one left comes from the screenshot below.
  TightRadioButton::focus_marks().clear();
  second->SetKeyboardFocused(true);
  const QImage shot = Screenshot(control, "custom_radio_focus");
  ASSERT_FALSE(TightRadioButton::focus_marks().empty());
  const Rect mark = TightRadioButton::focus_marks().back();
  EXPECT_EQ(mark, (Rect{second->bounds().left + 15, second->bounds().top + 3, second->bounds().right, second->bounds().bottom - 4}));
  EXPECT_EQ(shot.pixelColor(mark.left, mark.top), QColor(0, 0, 0));  // the dotted frame starts at its corner
}

}  // namespace
}  // namespace ui
