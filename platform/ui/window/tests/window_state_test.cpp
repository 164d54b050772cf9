/*
 * Checks how a window moves between the normal, minimised, maximised and full-screen states, and
 * how a caption flash runs over time. The state tests drive a real frame through free functions,
 * then read back its show state, caption and rectangle, or the size notices it collected. The
 * flash test replaces the clock by one moved by hand and handles pending messages after each step,
 * so it needs no real waiting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_flash.h"
#include "platform/ui/window/window_state.h"

namespace ui {
namespace {

// A main window that keeps the kinds of size notices it gets.
class Frame : public Window {
 public:
  // The handler is set before Open creates the window, so size notices sent during creation are
  // kept as well.
  Frame() {
    OnMessage(msg::kSize, [this](uintptr_t kind, intptr_t) -> intptr_t {
      kinds.push_back(kind);
      return 0;
    });
  }
  std::vector<uintptr_t> kinds;

  bool Open() {
    return Create(nullptr, 0, "MainFrame", "Console", Rect::FromSize(40, 30, 500, 400),
                  style::kCaption | style::kVisible);
  }
  // The notices that told of a minimise or of the way back.
  std::vector<uintptr_t> StateNotices() const {
    // Keeps a notice only where the minimised state flips, starting from not minimised. Kinds of
    // restored, minimised, minimised, maximised give minimised, maximised: the first changes
    // nothing and the third repeats the state. This makes the result independent of how many plain
    // size notices arrive in between.
    std::vector<uintptr_t> notices;
    bool minimized = false;
    for (uintptr_t kind : kinds) {
      if ((kind == size_kind::kMinimized) != minimized) notices.push_back(kind);
      minimized = kind == size_kind::kMinimized;
    }
    return notices;
  }
};

class UiWindowState : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

TEST_F(UiWindowState, AMinimiseAndTheWayBackReachTheWindowAsSizeNotices) {
  Frame frame;
  ASSERT_TRUE(frame.Open());
  EXPECT_EQ(GetShowState(frame), ShowState::kNormal);
  Minimize(frame);
  EXPECT_EQ(GetShowState(frame), ShowState::kMinimized);
  Restore(frame);
  EXPECT_EQ(GetShowState(frame), ShowState::kNormal);
  Maximize(frame);
  Minimize(frame);
  Restore(frame);
  EXPECT_EQ(GetShowState(frame), ShowState::kMaximized) << "back to the state it had";
  // Maximize adds no entry of its own, as it does not cross the minimised state. The last entry is
  // kMaximized because the second way back ends there.
  EXPECT_EQ(frame.StateNotices(), (std::vector<uintptr_t>{size_kind::kMinimized, size_kind::kRestored,
                                                          size_kind::kMinimized, size_kind::kMaximized}));
}

TEST_F(UiWindowState, FullScreenCoversTheNearestScreenWithoutAFrameAndGoingBackRestoresThePlacement) {
  Frame frame;
  ASSERT_TRUE(frame.Open());
  const Rect placement = frame.GetRect();
  ASSERT_TRUE(HasCaption(frame));
  ASSERT_FALSE(NearestScreenRect(frame).IsEmpty());
  // A frame that already filled the screen would let the rectangle check below pass without any
  // change.
  ASSERT_NE(placement, NearestScreenRect(frame));

  ASSERT_TRUE(SetFullScreen(frame, true));
  EXPECT_FALSE(SetFullScreen(frame, true)) << "already full screen";
  EXPECT_EQ(GetShowState(frame), ShowState::kFullScreen);
  EXPECT_FALSE(HasCaption(frame));
  EXPECT_EQ(frame.GetRect(), NearestScreenRect(frame));
  EXPECT_TRUE(frame.IsVisible());

  ASSERT_TRUE(SetFullScreen(frame, false));
  EXPECT_FALSE(SetFullScreen(frame, false));
  EXPECT_EQ(GetShowState(frame), ShowState::kNormal);
  EXPECT_TRUE(HasCaption(frame));
  EXPECT_EQ(frame.GetRect(), placement);
  EXPECT_TRUE(frame.IsVisible());
}

TEST_F(UiWindowState, AMaximisedWindowIsMaximisedAgainAfterFullScreenAndAChildHasNone) {
  Frame frame;
  ASSERT_TRUE(frame.Open());
  Maximize(frame);
  ASSERT_TRUE(SetFullScreen(frame, true));
  EXPECT_EQ(GetShowState(frame), ShowState::kFullScreen);
  ASSERT_TRUE(SetFullScreen(frame, false));
  EXPECT_EQ(GetShowState(frame), ShowState::kMaximized);

  Window child;
  ASSERT_TRUE(child.Create(&frame, 1, "Pane", "", Rect::FromSize(0, 0, 50, 50), style::kVisible));
  EXPECT_FALSE(SetFullScreen(child, true));
  EXPECT_FALSE(HasCaption(child));
  // This window is not created at all: full screen is refused, and its state still reads as
  // normal.
  Window never;
  EXPECT_FALSE(SetFullScreen(never, true));
  EXPECT_EQ(GetShowState(never), ShowState::kNormal);
}

TEST_F(UiWindowState, FullScreenFromAMinimisedWindowAndManyTogglesEndWhereTheyBegan) {
  Frame frame;
  ASSERT_TRUE(frame.Open());
  const Rect placement = frame.GetRect();
  Minimize(frame);
  ASSERT_TRUE(SetFullScreen(frame, true));
  EXPECT_EQ(GetShowState(frame), ShowState::kFullScreen) << "no longer minimised";
  EXPECT_EQ(frame.GetRect(), NearestScreenRect(frame));
  Maximize(frame);
  EXPECT_EQ(GetShowState(frame), ShowState::kFullScreen) << "full screen is not maximised over";
  for (int i = 0; i < 50; ++i) {
    SetFullScreen(frame, false);
    SetFullScreen(frame, true);
  }
  // The loop ends with full screen switched on, so this call has a state to leave. The placement
  // expected afterwards is the one read before the minimise, so neither the minimise nor the 51
  // round trips may shift it.
  ASSERT_TRUE(SetFullScreen(frame, false));
  EXPECT_EQ(GetShowState(frame), ShowState::kNormal);
  EXPECT_EQ(frame.GetRect(), placement);
  EXPECT_TRUE(HasCaption(frame));
}

class UiWindowFlash : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
  // Moving the clock is not enough: the pending messages must be handled before the caller looks
  // at the flash.
  void Advance(uint32_t ms) {
    clock_.Advance(ms);
    ProcessPendingMessages();
  }
  os::ManualClock clock_;
  // Must stay declared after clock_: it is built from that clock, and members are destroyed in
  // reverse order, so the override ends while the clock still exists.
  os::ScopedClockOverride use_{clock_};
};

TEST_F(UiWindowFlash, FlashesLightTheCaptionTheGivenTimesAtTheIntervalAndEndDark) {
  Frame frame;
  ASSERT_TRUE(frame.Open());
  FlashWindow(frame, 3, 100);
  // The first sample is taken at 0 ms, before any step. Three flashes at 100 ms are lit at 0, 200
  // and 400 and dark at 100, 300 and 500; the samples at 600 and 700 show that no fourth one
  // follows.
  std::vector<bool> lit{IsFlashLit(frame)};
  for (int i = 0; i < 7; ++i) {
    Advance(100);
    lit.push_back(IsFlashLit(frame));
  }
  EXPECT_EQ(lit, (std::vector<bool>{true, false, true, false, true, false, false, false}));
  EXPECT_EQ(FlashesLeft(frame), 0);

  FlashWindow(frame, 5, 100);
  Advance(50);
  EXPECT_TRUE(IsFlashLit(frame)) << "not yet one interval";
  // A count of 0 ends the running flash at once, here half-way through an interval.
  FlashWindow(frame, 0, 100);
  EXPECT_FALSE(IsFlashLit(frame)) << "stopped";
  Advance(100);
  EXPECT_FALSE(IsFlashLit(frame));
  FlashWindow(frame, 2, 100);
  frame.Destroy();
  Advance(100);  // a flash of a window gone stops with it
  EXPECT_FALSE(IsFlashLit(frame));
}

}  // namespace
}  // namespace ui
