// The markup pane base and the console's radio button in real windows: what a pane shows and
// measures, where the pointer goes (the markup first, the message map only for what the markup
// leaves alone), and the tighter focus frame of "RadioButtonEx".
#include "console/pages/controls/markup_static.h"

#include <gtest/gtest.h>

#include <string>

#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/panes/markup_radio_button.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/mouse_messages.h"

namespace {

using controls_testing::HostWindow;

// Puts markup into a pane in a real window and checks it from three sides: the element tree, the
// size measured and the pixels painted. Mouse presses are followed through a counter on the pane's
// message map, which shows whether the markup kept a press or let it through. The last two tests
// turn to the console's radio button, which has to be registered before markup naming it is
// parsed. Painting may wait in the message queue, so several tests process the pending messages
// before they read pixels or save a picture.
constexpr ui::Color kWindowColour{255, 255, 255};
// Both blocks cover the point (50, 50) of the pane, where the tests read the colour.
constexpr const char* kRed = "<Border Background='#ff0000' Width='300' Height='100'/>";
constexpr const char* kBlue = "<Border Name='second' Background='#0000ff' Width='300' Height='100'/>";

class MarkupControlsMarkupStatic : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    ui::testing::Activate(host);
    // Has to precede the texts that use `RadioButtonEx`, since it is what makes that name known to
    // the markup.
    RegisterMarkupRadioButton();
    ASSERT_TRUE(pane.Create(&host, 2001, ui::Rect::FromSize(10, 10, 400, 200)));
    // Counts the presses that reach the message map; those the markup handles do not get this far.
    pane.OnMessage(ui::msg::kLButtonDown, [this](uintptr_t, intptr_t) {
      ++map_presses;
      return intptr_t{0};
    });
  }

  HostWindow host;
  MarkupStatic pane;
  int map_presses = 0;
};

TEST_F(MarkupControlsMarkupStatic, AnEmptyTextShowsTheWindowColourAndAClickOnlyTakesTheFocus) {
  pane.SetMarkupText("");
  EXPECT_EQ(pane.GetMarkupElement(), nullptr);
  // Without a tree the size is zero both ways, whatever width is offered.
  EXPECT_EQ(pane.MeasureContent(200, MarkupStatic::kUnlimited), (ui::Size{0, 0}));
  EXPECT_EQ(ui::testing::PixelAt(pane, {50, 50}), kWindowColour);
  EXPECT_FALSE(pane.HasFocus());
  ui::testing::Click(pane, {50, 50});
  // Taking the focus and reaching the message map do not exclude each other: one press does both.
  EXPECT_TRUE(pane.HasFocus());
  EXPECT_EQ(map_presses, 1) << "nothing in the markup took the press";
}

TEST_F(MarkupControlsMarkupStatic, ATextThatDoesNotParseLeavesNoTree) {
  // A comment by itself has no root element, so the pane ends up as it does with an empty text: no
  // tree, size zero, window colour.
  pane.SetMarkupText("<!-- a note, and no element -->");
  EXPECT_EQ(pane.GetMarkupElement(), nullptr);
  EXPECT_EQ(pane.MeasureContent(200, MarkupStatic::kUnlimited), (ui::Size{0, 0}));
  EXPECT_EQ(ui::testing::PixelAt(pane, {50, 50}), kWindowColour);
}

TEST_F(MarkupControlsMarkupStatic, AHiddenPaneKeepsItsLastMarkupAndPaintsItWhenShown) {
  pane.Show(false);
  pane.SetMarkupText(kRed);
  // Two texts while hidden: the second replaces the first, which is never painted.
  pane.SetMarkupText(kBlue);
  EXPECT_EQ(pane.GetMarkupText(), kBlue);
  // The text is parsed when it is set and not when the pane is shown, so the tree can be used
  // while the pane is hidden.
  ASSERT_NE(pane.GetMarkupElement(), nullptr);
  pane.Show(true);
  ui::ProcessPendingMessages();
  EXPECT_EQ(ui::testing::PixelAt(pane, {50, 50}), (ui::Color{0, 0, 255}));
}

TEST_F(MarkupControlsMarkupStatic, ASecondTextReplacesTheFirstTree) {
  pane.SetMarkupText("<Border Name='first' Background='#ff0000' Width='300' Height='100'/>");
  ASSERT_NE(pane.document().FindName("first"), nullptr);
  EXPECT_EQ(ui::testing::PixelAt(pane, {50, 50}), (ui::Color{255, 0, 0}));
  pane.SetMarkupText(kBlue);
  // The old tree is gone once a new text is set, so an element pointer taken before
  // `SetMarkupText` must not be used after it.
  EXPECT_EQ(pane.document().FindName("first"), nullptr);
  EXPECT_NE(pane.document().FindName("second"), nullptr);
  EXPECT_EQ(ui::testing::PixelAt(pane, {50, 50}), (ui::Color{0, 0, 255}));
}

TEST_F(MarkupControlsMarkupStatic, APressTheMarkupHandlesSkipsTheMessageMapButStillTakesTheFocus) {
  int links = 0;
  std::string tag;
  // Added before the text is set, on the pane's context; the handler belongs to the pane and not
  // to one link, so the sender's tag tells which link was clicked.
  pane.context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick,
                            [&](ui::markup::Element& sender, ui::markup::EventArgs& args) {
                              ++links;
                              tag = sender.GetString(ui::markup::Property::kTag);
                              args.handled = true;
                            });
  pane.SetMarkupText(
      "<StackPanel><TextBlock FontSize='14'><Hyperlink Tag='open'>Open the server</Hyperlink></TextBlock>"
      "<TextBlock Height='60'>plain text</TextBlock></StackPanel>");
  // The point lies on the link's text, which is the first line of the panel.
  ui::testing::Click(pane, {20, 8});
  EXPECT_EQ(links, 1);
  EXPECT_EQ(tag, "open");
  EXPECT_TRUE(pane.HasFocus());
  EXPECT_EQ(map_presses, 0) << "the link handled the press";

  // A second pane takes the focus away first; otherwise the focus check at the end would hold even
  // if the next press did nothing.
  MarkupStatic other;
  ASSERT_TRUE(other.Create(&host, 2002, ui::Rect::FromSize(10, 260, 100, 50)));
  ui::testing::Click(other, {5, 5});
  ASSERT_FALSE(pane.HasFocus());
  // Far enough down to miss the link and the 60-pixel block under it, so no element handles the
  // press.
  ui::testing::Click(pane, {20, 120});
  EXPECT_EQ(links, 1);
  EXPECT_EQ(map_presses, 1) << "below the link the press is the message map's";
  EXPECT_TRUE(pane.HasFocus());
}

TEST_F(MarkupControlsMarkupStatic, MeasureContentGivesTheHeightTheWrappedTextNeedsAtAWidth) {
  const std::string text = "<TextBlock FontFamily='Segoe UI' TextWrapping='Wrap'>" +
                           ui::markup::EscapeText(
                               "The device <mirror> & its partners are synchronised again after the link came back; "
                               "the console shows the new state once the server reports it.") +
                           "</TextBlock>";
  pane.SetMarkupText(text);
  // The height is left open in both calls, so the difference comes from the wrapping width alone.
  const ui::Size narrow = pane.MeasureContent(200, MarkupStatic::kUnlimited);
  const ui::Size wide = pane.MeasureContent(700, MarkupStatic::kUnlimited);
  // An upper bound and not an exact width, because wrapped lines end at a word and need not fill
  // the 200 pixels.
  EXPECT_LE(narrow.width, 200);
  EXPECT_GT(narrow.height, wide.height) << "wrapping at 200 takes more lines";
  // The pane adds nothing of its own to the size: measuring the same text directly with the pane's
  // context gives the same result.
  EXPECT_EQ(narrow, ui::markup::MeasureMarkup(text, 200, MarkupStatic::kUnlimited, &pane.context()));
  EXPECT_NE(pane.GetMarkupText().find("&lt;mirror&gt; &amp;"), std::string::npos) << "outside text stays text";
}

TEST_F(MarkupControlsMarkupStatic, TheConsolesRadioButtonDrawsItsFocusFrameInsetAtTopAndBottom) {
  pane.SetMarkupText(
      "<StackPanel Margin='10' HorizontalAlignment='Left'><RadioButtonEx Name='first' IsChecked='True' "
      "Height='24'>Choose one</RadioButtonEx><RadioButtonEx Name='empty' Margin='0,6,0,0'/></StackPanel>");
  // The cast gives null if the name is missing or if the markup built some other kind of element,
  // so it also checks the registration.
  auto* first = dynamic_cast<MarkupRadioButton*>(pane.document().FindName("first"));
  auto* empty = dynamic_cast<MarkupRadioButton*>(pane.document().FindName("empty"));
  ASSERT_NE(first, nullptr) << "RadioButtonEx is the console's own element";
  ASSERT_NE(empty, nullptr);
  // The focus is set on the elements directly, without the keyboard, so both can have it at once
  // here.
  first->SetKeyboardFocused(true);
  empty->SetKeyboardFocused(true);
  ui::ProcessPendingMessages();
  // Lies inside the panel's margin of 10, where nothing is drawn, and so gives the background
  // colour to compare with.
  const ui::Color clear = ui::testing::PixelAt(pane, {2, 2});
  const ui::Rect box = first->bounds();
  const auto frame = first->FocusRectangle();
  ASSERT_TRUE(frame.has_value());
  // The frame starts 15 pixels in from the left, 3 below the top, and ends 4 above the bottom; the
  // right edge is unchanged. A button from (10, 10) to (110, 34) gets a frame from (25, 13) to
  // (110, 30).
  EXPECT_EQ(*frame, (ui::Rect{box.left + 15, box.top + 3, box.right, box.bottom - 4}));
  EXPECT_FALSE(empty->FocusRectangle().has_value()) << "without content there is no frame";
  // The frame's top edge is drawn 3 pixels down; the button's own top and bottom rows stay clear.
  int on_frame = 0;
  int on_edges = 0;
  // Leaves out the first and last column, so the frame's upright sides are not counted as part of
  // its top edge.
  for (int x = frame->left + 1; x < frame->right - 1; ++x) {
    if (ui::testing::PixelAt(pane, {x, frame->top}) != clear) ++on_frame;
    if (ui::testing::PixelAt(pane, {x, box.top}) != clear) ++on_edges;
    if (ui::testing::PixelAt(pane, {x, box.bottom - 1}) != clear) ++on_edges;
  }
  // More than zero is enough, so the check holds for a dotted line as well as for a solid one.
  EXPECT_GT(on_frame, 0);
  EXPECT_EQ(on_edges, 0);
}

TEST_F(MarkupControlsMarkupStatic, APaneOfTheConsoleLooksRight) {
  // The pane of 440 by 220 at (10, 10) leaves a border of 10 pixels on each side of this host.
  host.Resize(460, 240);
  pane.Move(ui::Rect::FromSize(10, 10, 440, 220));
  // The name contains angle brackets, which would be read as an element if they went into the
  // markup as they are.
  const std::string server = ui::markup::EscapeText("storage-node-01 <primary>");
  pane.SetMarkupText(
      "<Border BorderThickness='1' BorderBrush='#767676' Padding='8'><StackPanel TextBlock.FontFamily='Segoe UI'>"
      "<TextBlock FontSize='16' FontWeight='Bold'>" +
      server +
      "</TextBlock>"
      "<TextBlock Margin='0,6,0,0' TextWrapping='Wrap'>The server is connected. Two devices are being synchronised "
      "with their partners.</TextBlock>"
      "<TextBlock Margin='0,8,0,0'><Hyperlink Tag='refresh'>Refresh</Hyperlink>  <Hyperlink Tag='log'>Show "
      "log</Hyperlink></TextBlock>"
      "<StackPanel Margin='0,10,0,0'><RadioButtonEx Name='auto' IsChecked='True'>Synchronise "
      "automatically</RadioButtonEx>"
      "<RadioButtonEx Name='manual' Margin='0,4,0,0'>Synchronise by hand</RadioButtonEx></StackPanel>"
      "</StackPanel></Border>");
  auto* choice = dynamic_cast<MarkupRadioButton*>(pane.document().FindName("manual"));
  ASSERT_NE(choice, nullptr);
  // The point is worked out from the button's bounds after layout, so it stays on the button when
  // fonts or the lines above it change.
  ui::testing::Click(pane, {choice->bounds().left + 40, choice->bounds().top + choice->bounds().Height() / 2});
  EXPECT_TRUE(choice->IsChecked());
  // Makes the picture show the focus frame together with the new choice; the messages are
  // processed next so that both are painted before it is saved.
  choice->SetKeyboardFocused(true);
  ui::ProcessPendingMessages();
  ASSERT_TRUE(ui::testing::SaveScreenshot(pane, controls_testing::ScreenshotPath("controls_markup_pane")));
}

}  // namespace
