/*
 * Drives documents with simulated mouse input and checks which handlers run, in what order, and
 * how elements change. Tests build a LaidOut, register recording handlers that append to the
 * fixture's list, click at computed positions and compare the list with the expected calls. The
 * link test swaps the desktop opener for one that only records, so nothing is really opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/markup/controls.h"
#include "platform/ui/markup/inlines.h"
#include "platform/ui/markup/tests/markup_test_support.h"
#include "platform/ui/markup/text_block.h"

namespace ui::markup {
namespace {

using test_support::Centre;
using test_support::LaidOut;

// Where the text of a hyperlink (or another inline) is drawn.
Point InlineCentre(const LaidOut& laid_out, std::string_view name) {
  // An inline is drawn by the TextBlock around it, so the search climbs the parents to that block
  // and asks it for the boxes. The named element must exist inside a TextBlock, since the block is
  // used without a check.
  const Element* inline_element = laid_out.document.FindName(name);
  const TextBlock* block = nullptr;
  for (const Element* e = inline_element; e != nullptr && block == nullptr; e = e->parent()) {
    block = dynamic_cast<const TextBlock*>(e);
  }
  const std::vector<Rect> boxes = block->InlineBounds(*inline_element);
  // Text that wraps can have several boxes, of which the first is used. Without a box the point
  // lies outside the document, and a click there hits nothing.
  return boxes.empty() ? Point{-1, -1} : Centre(boxes.front());
}

void ClickAt(MarkupDocument& document, Point p) {
  // The move comes first, as with a real mouse, so the hover state is up to date when the button
  // goes down.
  document.MouseMove(p);
  document.MouseDown(p, MouseButton::kLeft);
  document.MouseUp(p, MouseButton::kLeft);
}

struct Recorded {
  std::string handler;
  std::string sender;
  std::string tag;
  // Lets EXPECT_EQ compare whole lists of calls, order included.
  bool operator==(const Recorded&) const = default;
};

class MarkupEvents : public ::testing::Test {
 protected:
  // The handler keeps the bare label pointer and the fixture's address, so labels should be string
  // literals. Type and tag are copied at the time of the call, which keeps a record valid even if
  // the sender is later destroyed.
  void Record(LaidOut& laid_out, MarkupEvent event, const char* label) {
    laid_out.context.AddHandler(event, [this, label](Element& sender, EventArgs&) {
      seen.push_back({label, sender.type_name(), sender.tag()});
    });
  }
  void RecordNamed(LaidOut& laid_out, const char* name, bool handles = false) {
    laid_out.context.SetNamedHandler(name, [this, name, handles](Element& sender, EventArgs& args) {
      seen.push_back({name, sender.type_name(), sender.tag()});
      // Setting this to true ends the event's way up the tree; false lets the ancestors' handlers
      // run too.
      args.handled = handles;
    });
  }
  std::vector<Recorded> seen;
};

TEST_F(MarkupEvents, AClickOnALinkReachesTheClickHandlersWithItsTag) {
  LaidOut laid_out("<StackPanel><TextBlock>Status <Hyperlink Name='link' Foreground='#0045AA' Tag='34118'>"
                   "Extend...</Hyperlink></TextBlock></StackPanel>");
  Record(laid_out, MarkupEvent::kHyperlinkClick, "link");
  Record(laid_out, MarkupEvent::kButtonClick, "button");
  const Point at = InlineCentre(laid_out, "link");
  ClickAt(laid_out.document, at);
  // The button handler is registered as well, so a single entry also shows that a link does not
  // raise the button event.
  EXPECT_EQ(seen, (std::vector<Recorded>{{"link", "Hyperlink", "34118"}}));

  // Pressed on the link but released elsewhere is no click; a press beside it does nothing.
  seen.clear();
  laid_out.document.MouseDown(at, MouseButton::kLeft);
  // A release 100 pixels lower is off the link, so press and release do not make a click. The next
  // click, at x = 2, falls on the word before the link.
  laid_out.document.MouseUp({at.x, at.y + 100}, MouseButton::kLeft);
  ClickAt(laid_out.document, {2, at.y});
  EXPECT_TRUE(seen.empty());
}

TEST_F(MarkupEvents, NamedHandlersRunFromTheElementUpUntilOneHandlesTheEvent) {
  // The icon sits inside the row and both name a handler for the same event, so one press can
  // reach two handlers, the inner one first. The second border names a handler that is never
  // registered.
  LaidOut laid_out(
      "<StackPanel><Grid Name='row' Tag='10.0.0.5' MouseLeftButtonDown='OnMouseLButtonClick' Height='40'>"
      "<Image Name='icon' Source='res://#33922' Tag='32838' MouseLeftButtonDown='OnClickByIcon' Cursor='Hand'/>"
      "</Grid><Border Name='plain' Height='20' MouseLeftButtonDown='NobodyHasThisName'/></StackPanel>");
  RecordNamed(laid_out, "OnClickByIcon");
  RecordNamed(laid_out, "OnMouseLButtonClick");
  ClickAt(laid_out.document, Centre(laid_out.Box("icon")));
  EXPECT_EQ(seen, (std::vector<Recorded>{{"OnClickByIcon", "Image", "32838"}, {"OnMouseLButtonClick", "Grid", "10.0.0.5"}}));

  seen.clear();
  // Registering the same name again replaces the earlier handler, which is why the list below has
  // one entry for the icon and not two.
  RecordNamed(laid_out, "OnClickByIcon", /*handles=*/true);
  ClickAt(laid_out.document, Centre(laid_out.Box("icon")));
  EXPECT_EQ(seen, (std::vector<Recorded>{{"OnClickByIcon", "Image", "32838"}}));

  seen.clear();
  // A name without a registered handler does not count as taking the press, so MouseDown reports
  // false.
  EXPECT_FALSE(laid_out.document.MouseDown(Centre(laid_out.Box("plain")), MouseButton::kLeft));
  EXPECT_TRUE(seen.empty());
  // The hand comes from the image's Cursor attribute; the border sets none and gets the default.
  EXPECT_EQ(laid_out.document.CursorAt(Centre(laid_out.Box("icon"))), Cursor::kHand);
  EXPECT_EQ(laid_out.document.CursorAt(Centre(laid_out.Box("plain"))), Cursor::kDefault);
}

TEST_F(MarkupEvents, ButtonsCheckBoxesAndRadioGroupsChangeStateAndRaiseTheirClick) {
  // The first two radio buttons share a parent and form one group, while the third has a panel of
  // its own. One button, one check box and one radio button are clicked, and a disabled check box
  // after them.
  LaidOut laid_out(
      "<StackPanel><Button Name='button' Tag='b' Click='OnButton'>Refresh</Button>"
      "<CheckBox Name='check' Tag='c'>Show</CheckBox>"
      "<RadioButton Name='r1' Tag='1' IsChecked='True'>One</RadioButton><RadioButton Name='r2' Tag='2'>Two</RadioButton>"
      "<StackPanel><RadioButton Name='other' IsChecked='True'>Elsewhere</RadioButton></StackPanel>"
      "<CheckBox Name='off' IsEnabled='False'>Off</CheckBox></StackPanel>");
  RecordNamed(laid_out, "OnButton");
  Record(laid_out, MarkupEvent::kButtonClick, "click");
  auto* check = laid_out.Find<CheckBox>("check");
  auto* r1 = laid_out.Find<RadioButton>("r1");
  auto* r2 = laid_out.Find<RadioButton>("r2");

  ClickAt(laid_out.document, Centre(laid_out.Box("button")));
  ClickAt(laid_out.document, Centre(laid_out.Box("check")));
  EXPECT_TRUE(check->IsChecked());
  ClickAt(laid_out.document, Centre(laid_out.Box("r2")));
  // Choosing the second button clears the first without a click of its own, so the list below has
  // no entry with tag 1.
  EXPECT_FALSE(r1->IsChecked());
  EXPECT_TRUE(r2->IsChecked());
  EXPECT_TRUE(laid_out.Find<RadioButton>("other")->IsChecked());  // another group
  ClickAt(laid_out.document, Centre(laid_out.Box("off")));
  EXPECT_FALSE(laid_out.Find<CheckBox>("off")->IsChecked());
  // The handler named in the markup runs before the one registered for the event. Check boxes and
  // radio buttons raise the button event too, and the disabled box adds nothing.
  EXPECT_EQ(seen, (std::vector<Recorded>{{"OnButton", "Button", "b"}, {"click", "Button", "b"},
                                         {"click", "CheckBox", "c"}, {"click", "RadioButton", "2"}}));
}

TEST_F(MarkupEvents, HoverTurnsTheStyleTriggersOnAndOff) {
  LaidOut laid_out(
      "<Page><Page.Resources><Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'>"
      "<Setter Property='TextDecorations' Value=''/><Style.Triggers><Trigger Property='IsMouseOver' Value='True'>"
      "<Trigger.Setters><Setter Property='TextDecorations' Value='Underline'/></Trigger.Setters></Trigger>"
      "</Style.Triggers></Style>"
      "<Style x:Key='{x:Type Border}' TargetType='Border'><Setter Property='Background' Value='#ffffff'/>"
      "<Style.Triggers><Trigger Property='IsMouseOver' Value='True'><Trigger.Setters>"
      "<Setter Property='Background' Value='#CDE6F7'/></Trigger.Setters></Trigger></Style.Triggers></Style>"
      "</Page.Resources><StackPanel><TextBlock><Hyperlink Name='link' Tag='7'>Host</Hyperlink></TextBlock>"
      "<Border Name='tile' Height='30' ToolTip='Add Device'/><Border Name='own' Height='30' Background='#FF0000'/>"
      "</StackPanel></Page>");
  Element* link = laid_out.document.FindName("link");
  Element* tile = laid_out.document.FindName("tile");
  int repaints = 0;
  // Counts requests to repaint; a change of hover state that alters the look has to ask for at
  // least one.
  laid_out.document.SetInvalidateCallback([&repaints] { ++repaints; });
  // The fallback of -1 differs from any expected result, so 0 shows that the style's setter
  // supplied the value.
  EXPECT_EQ(link->GetInt(Property::kTextDecorations, -1), 0);
  laid_out.document.MouseMove(InlineCentre(laid_out, "link"));
  EXPECT_TRUE(link->IsMouseOver());
  EXPECT_EQ(link->GetInt(Property::kTextDecorations, -1), kUnderline);
  EXPECT_GE(repaints, 1);
  // No Cursor is written on the link, so the hand is what a hyperlink shows by itself.
  EXPECT_EQ(laid_out.document.CursorAt(InlineCentre(laid_out, "link")), Cursor::kHand);

  // Moving straight from the link to the tile has to end one hover and begin the other in a single
  // step.
  laid_out.document.MouseMove(Centre(laid_out.Box("tile")));
  EXPECT_EQ(link->GetInt(Property::kTextDecorations, -1), 0);
  EXPECT_EQ(tile->GetBrush(Property::kBackground), Brush::Solid(Color32::Opaque(0xCD, 0xE6, 0xF7)));
  EXPECT_EQ(laid_out.document.ToolTipAt(Centre(laid_out.Box("tile"))), "Add Device");
  // Leaving the document has no new position to go with it, yet the tile must fall back to the
  // plain setter's white.
  laid_out.document.MouseLeave();
  EXPECT_EQ(tile->GetBrush(Property::kBackground), Brush::Solid(Color32::Opaque(0xFF, 0xFF, 0xFF)));
  // A value written on the element wins over its style, also while the pointer is over it.
  laid_out.document.MouseMove(Centre(laid_out.Box("own")));
  EXPECT_EQ(laid_out.document.FindName("own")->GetBrush(Property::kBackground),
            Brush::Solid(Color32::Opaque(0xFF, 0x00, 0x00)));
}

TEST_F(MarkupEvents, AHandlerMayReplaceTheMarkupItWasCalledFrom) {
  LaidOut laid_out("<StackPanel><Grid Name='row' Height='30' MouseLeftButtonDown='Outer'>"
                   "<TextBlock><Hyperlink Name='link' Tag='1' Click='Inner'>switch</Hyperlink></TextBlock></Grid></StackPanel>");
  int outer_calls = 0;
  laid_out.context.SetNamedHandler("Outer", [&](Element&, EventArgs&) { ++outer_calls; });
  laid_out.context.SetNamedHandler("Inner", [&](Element& sender, EventArgs&) {
    // The sender is read before SetMarkup, because the rebuild removes the element that the
    // reference stands for.
    seen.push_back({"Inner", sender.type_name(), sender.tag()});
    laid_out.document.SetMarkup("<TextBlock Name='new'>rebuilt</TextBlock>");
  });
  // Would normally run after the named handler for the same click. Its absence from the list shows
  // that the event stops once the tree it came from is gone.
  Record(laid_out, MarkupEvent::kHyperlinkClick, "not after the rebuild");
  ClickAt(laid_out.document, InlineCentre(laid_out, "link"));
  EXPECT_EQ(seen, (std::vector<Recorded>{{"Inner", "Hyperlink", "1"}}));
  // The row listens for the press, which happens while the old markup still stands; the link's
  // click comes only with the release.
  EXPECT_EQ(outer_calls, 1);  // the press, before the rebuild
  EXPECT_NE(laid_out.document.FindName("new"), nullptr);
  EXPECT_EQ(laid_out.document.FindName("link"), nullptr);

  // Removing handlers while they run is safe too.
  laid_out.document.SetMarkup("<TextBlock><Hyperlink Name='again' Tag='2'>x</Hyperlink></TextBlock>");
  // New markup has no positions until it is laid out, and InlineCentre needs them. The area of the
  // first layout is used again.
  laid_out.document.Layout(laid_out.document.area());
  // The handler removes itself along with the rest while it is being called. Nothing is compared
  // afterwards; the test passes if the click completes.
  laid_out.context.AddHandler(MarkupEvent::kHyperlinkClick, [&](Element&, EventArgs&) { laid_out.context.RemoveHandlers(); });
  ClickAt(laid_out.document, InlineCentre(laid_out, "again"));
}

TEST_F(MarkupEvents, UnhandledLinksOpenOnlyWebAndMailAddresses) {
  std::vector<std::string> opened;
  // The opener is shared by the whole process and the replacement refers to a local list, so the
  // previous one must be put back before the test ends. The checks here are EXPECTs, which do not
  // leave the function early and so do not skip that step.
  const DesktopOpener previous = SetDesktopOpener([&opened](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  struct Case {
    const char* target;
    bool opens;
  };
  const Case cases[] = {
      {"https://lumivane.local/kb/104", true}, {"http://lumivane.local", true}, {"mailto:admin@lumivane.local", true},
      {"HTTPS://LUMIVANE.LOCAL", true},        {"javascript:alert(1)", false}, {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},               {"C:\\Windows\\notepad.exe", false}, {"https://a b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    opened.clear();
    LaidOut laid_out(std::string("<TextBlock><Hyperlink Name='link' NavigateUri='") + c.target + "'>open</Hyperlink></TextBlock>");
    ClickAt(laid_out.document, InlineCentre(laid_out, "link"));
    // An accepted address must arrive exactly as written, upper case included, and once only. For
    // a refused one the opener must not be called at all.
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.target} : std::vector<std::string>{});
  }
  // A handler that takes the click keeps the address from being opened.
  opened.clear();
  LaidOut handled("<TextBlock><Hyperlink Name='link' NavigateUri='https://lumivane.local'>open</Hyperlink></TextBlock>");
  // Uses the same kind of address that opened above, so the empty list can only be due to the
  // handled flag.
  handled.context.AddHandler(MarkupEvent::kHyperlinkClick, [](Element&, EventArgs& args) { args.handled = true; });
  ClickAt(handled.document, InlineCentre(handled, "link"));
  EXPECT_TRUE(opened.empty());
  SetDesktopOpener(previous);
}

}  // namespace
}  // namespace ui::markup
