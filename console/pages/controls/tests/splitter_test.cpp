// The dialog splitter in a real 600-pixel dialog: where it starts, the bounds of a drag, Esc,
// resizing, and the position that comes back in the next run from the application profile.
#include <gtest/gtest.h>

#include "console/pages/controls/cs_splitter.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "platform/os/registry.h"
#include "platform/ui/app/profile.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;

constexpr unsigned kBrowserSplitter = 500;
constexpr int kHeight = 300;

// The host is declared before the two panes, so C++ destroys it after them. Each test's splitter
// is a local and goes before all three.
class MarkupControlsSplitter : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    ui::testing::Activate(host);
    // Stored positions go before a splitter exists, since one left by an earlier test would
    // replace the default of 200 that the tests start from.
    ForgetStoredPositions();
    ASSERT_TRUE(tree.Create(&host, 1001, "", ui::Rect::FromSize(0, 0, 10, 10), ui::cs::kTabStop));
    ASSERT_TRUE(files.Create(&host, 1002, "Pane", "", ui::Rect::FromSize(0, 0, 10, 10), ui::style::kVisible));
  }

  static void ForgetStoredPositions() {
    os::RegistryKey profile;
    if (os::RegistryKey::Open(os::RegistryRoot::kCurrentUser, ui::ProfileRoot(), &profile) == os::kErrorSuccess) {
      profile.DeleteTree("");
    }
  }

  // The image browser's splitter: a sixth of 600 as the left minimum, 30 on the right.
  bool CreateSplitter(CSSplitter& splitter, unsigned id = kBrowserSplitter) {
    const bool made = splitter.Create(CSSplitter::kSideBySide, &host, &tree, &files, id,
                                      ui::Rect::FromSize(0, 0, 600, kHeight), 600 / 6, 30);
    ui::ProcessPendingMessages();
    return made;
  }

  // Leaves the button down, so the caller can look at the tracking state and must then end the
  // drag with MouseUp or Esc. Both points lie at half the height, so only x changes.
  void Drag(CSSplitter& splitter, int from, int to) {
    ui::testing::MouseDown(splitter, {from, kHeight / 2});
    ui::testing::MouseMove(splitter, {to, kHeight / 2}, true);
  }

  HostWindow host{600, kHeight};
  ui::ListBox tree;
  ui::Window files;
};

// With nothing stored, the left minimum of 600 / 6 = 100 gives 2 * 100 = 200. The bar covers 200
// to 202 and the right pane runs from 203 to 600.
TEST_F(MarkupControlsSplitter, AFirstUseSplitsAtTwiceTheLeftMinimum) {
  CSSplitter splitter;
  ASSERT_TRUE(CreateSplitter(splitter));
  EXPECT_EQ(splitter.GetLeftWidth(), 200);
  EXPECT_EQ(tree.GetRect().Width(), 200);
  EXPECT_EQ(files.GetRect().left - tree.GetRect().right, CSSplitter::kBarThickness) << "a 3-pixel bar";
  EXPECT_EQ(files.GetRect().right, 600);
}

TEST_F(MarkupControlsSplitter, ADragShowsATrackingBarAndStopsAtTheBounds) {
  CSSplitter splitter;
  ASSERT_TRUE(CreateSplitter(splitter));
  struct Case {
    int to;
    int centre;  // where the bar's centre stops
  };
  // One splitter goes through the cases in turn, each drag starting where the last ended. 590 lies
  // past the right bound and stops at 570, 5 lies before the left bound and stops at 100, and 350
  // is between them.
  for (const Case c : {Case{590, 600 - 30}, Case{5, 100}, Case{350, 350}}) {
    // The bar's centre is one pixel right of its left edge: 200 + 1 = 201 for the first drag, 569
    // + 1 = 570 for the second.
    const int bar = splitter.GetLeftWidth() + 1;
    Drag(splitter, bar, c.to);
    EXPECT_TRUE(splitter.IsTracking());
    EXPECT_EQ(splitter.TrackingBarRect(), ui::Rect::FromSize(c.centre - 1, 0, 3, kHeight)) << c.to;
    EXPECT_EQ(tree.GetRect().Width(), bar - 1) << "the panes wait for the release";
    if (c.to == 590) {
      ASSERT_TRUE(ui::testing::SaveScreenshot(host, controls_testing::ScreenshotPath("controls_splitter_tracking")));
    }
    ui::testing::MouseUp(splitter, {c.to, kHeight / 2});
    ui::ProcessPendingMessages();
    EXPECT_FALSE(splitter.IsTracking());
    // The bounds hold for the bar's centre, not for the pane's width, so a drag to the left bound
    // leaves the left pane 99 wide.
    EXPECT_EQ(splitter.GetLeftWidth(), c.centre - 1) << c.to;
    EXPECT_EQ(tree.GetRect().Width(), c.centre - 1) << c.to;
  }
}

TEST_F(MarkupControlsSplitter, EscDuringADragRestoresTheLayoutAndTheFocus) {
  CSSplitter splitter;
  ASSERT_TRUE(CreateSplitter(splitter));
  // The tree takes the focus first, so that the check after Esc shows a focus handed back by the
  // splitter.
  tree.SetFocus();
  ASSERT_TRUE(tree.HasFocus());
  Drag(splitter, 201, 420);
  ASSERT_TRUE(splitter.IsTracking());
  EXPECT_FALSE(tree.HasFocus());
  ui::testing::PressKey(splitter, ui::testing::Key::kEscape);
  EXPECT_FALSE(splitter.IsTracking());
  EXPECT_TRUE(splitter.TrackingBarRect().IsEmpty());
  EXPECT_TRUE(tree.HasFocus());
  ui::testing::MouseUp(splitter, {420, kHeight / 2});
  ui::ProcessPendingMessages();
  EXPECT_EQ(splitter.GetLeftWidth(), 200) << "the release after Esc moves nothing";
}

TEST_F(MarkupControlsSplitter, WideningKeepsTheLeftPanesWidth) {
  CSSplitter splitter;
  ASSERT_TRUE(CreateSplitter(splitter));
  host.Resize(900, kHeight);
  // The test gives the splitter its new area itself. All 300 extra pixels go to the right pane.
  splitter.Move(ui::Rect::FromSize(0, 0, 900, kHeight));
  ui::ProcessPendingMessages();
  EXPECT_EQ(splitter.GetLeftWidth(), 200);
  EXPECT_EQ(files.GetRect().right, 900);
}

TEST_F(MarkupControlsSplitter, ThePositionComesBackInTheNextRunPerIdentifier) {
  {
    CSSplitter splitter;
    ASSERT_TRUE(CreateSplitter(splitter));
    Drag(splitter, 201, 311);
    ui::testing::MouseUp(splitter, {311, kHeight / 2});
    ui::ProcessPendingMessages();
    ASSERT_EQ(splitter.GetLeftWidth(), 310);
    splitter.Destroy();
  }
  os::RegistryKey section;
  // The section name carries the identifier, init_v500 for 500, so the splitter created with 501
  // below does not share this position.
  ASSERT_EQ(os::RegistryKey::Open(os::RegistryRoot::kCurrentUser, ui::ProfileRoot() + "\\splt\\init_v500", &section),
            os::kErrorSuccess);
  os::RegistryValue stored;
  ASSERT_EQ(section.QueryValue("VertSplitPos", &stored), os::kErrorSuccess);
  EXPECT_EQ(stored, os::RegistryValue::Dword(310));

  CSSplitter again;
  ASSERT_TRUE(CreateSplitter(again));
  EXPECT_EQ(again.GetLeftWidth(), 310);
  again.Destroy();
  CSSplitter other;
  ASSERT_TRUE(CreateSplitter(other, 501));
  EXPECT_EQ(other.GetLeftWidth(), 200) << "another identifier has a position of its own";
  other.Destroy();

  // The digits are still 310 but the type is now a string, so a width of 200 shows that the value
  // was refused, not converted.
  ASSERT_EQ(section.SetValue("VertSplitPos", os::RegistryValue::String("310")), os::kErrorSuccess);
  CSSplitter damaged;
  ASSERT_TRUE(CreateSplitter(damaged));
  EXPECT_EQ(damaged.GetLeftWidth(), 200) << "a stored value that is no number gives the default";
}

}  // namespace
