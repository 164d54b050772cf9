// The console's picture control with its own animations from the resource table, played on the
// manual clock, and the pictures that are not animations.
#include "console/pages/controls/picture_ex.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "console/pages/controls/tests/controls_test_support.h"
#include "platform/os/clock.h"
#include "platform/os/resources.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;

// Loads pictures from the program's resources or from raw bytes into the control and checks size,
// frame count and current frame. Time stands still until a test advances the manual clock, and a
// frame change becomes visible once ui::ProcessPendingMessages() has run after that. This lets the
// tests check the last millisecond of a frame and the first of the next.
class MarkupControlsPictureEx : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    ASSERT_TRUE(picture.Create(&host, 2006, "", ui::Rect::FromSize(10, 10, 300, 300)));
  }

  // The order of the members matters: the clock and its override come first, so they are in place
  // before the window and the picture are built and outlive both.
  os::ManualClock clock;
  os::ScopedClockOverride use_clock{clock};
  HostWindow host;
  PictureEx picture;
};

TEST_F(MarkupControlsPictureEx, TheConsolesAnimationsPlayEachFrameForItsTime) {
  struct Case {
    uint32_t resource;
    ui::Size size;
    int frames;
    uint64_t frame_ms;
  };
  for (const Case c :
       {Case{PictureEx::kBusyAnimation, {40, 40}, 4, 100}, Case{PictureEx::kProgressStrip, {209, 15}, 11, 500}}) {
    ASSERT_TRUE(picture.LoadFromResource(c.resource, PictureEx::kGifResourceType)) << c.resource;
    EXPECT_EQ(picture.GetSize(), c.size);
    EXPECT_EQ(picture.GetClientSize(), c.size) << "the control takes the picture's size";
    EXPECT_TRUE(picture.IsAnimated());
    ASSERT_EQ(picture.FrameCount(), c.frames);
    // Draw() returns true only for a still picture here. False comes back both for a started
    // animation and for an empty control, so it does not by itself mean a failure.
    EXPECT_FALSE(picture.Draw()) << "an animation starts; nothing is drawn to report yet";
    EXPECT_EQ(picture.CurrentFrame(), 0);
    // Runs one step past a full cycle to show that the animation loops. With 4 frames the steps
    // are 1 to 5: step 4 returns to frame 0 and step 5 reaches frame 1.
    for (int step = 1; step <= c.frames + 1; ++step) {
      clock.Advance(c.frame_ms - 1);
      ui::ProcessPendingMessages();
      EXPECT_EQ(picture.CurrentFrame(), (step - 1) % c.frames) << c.resource << " just before step " << step;
      clock.Advance(1);
      ui::ProcessPendingMessages();
      EXPECT_EQ(picture.CurrentFrame(), step % c.frames) << c.resource << " at step " << step;
    }
    // The loop ended on step 5 of 4 frames, so the picture saved is frame 1.
    if (c.resource == PictureEx::kBusyAnimation) {
      ASSERT_TRUE(ui::testing::SaveScreenshot(picture, controls_testing::ScreenshotPath("controls_busy_animation")));
    }
    picture.Stop();
    EXPECT_FALSE(picture.IsPlaying());
  }
}

TEST_F(MarkupControlsPictureEx, AStillPictureTakesItsOwnSizeAndIsDrawnAtOnce) {
  ASSERT_TRUE(picture.LoadFromResource(34121, "PNG"));
  EXPECT_EQ(picture.GetSize(), (ui::Size{24, 24}));
  EXPECT_EQ(picture.GetClientSize(), (ui::Size{24, 24}));
  EXPECT_FALSE(picture.IsAnimated());
  EXPECT_TRUE(picture.Draw());
  EXPECT_FALSE(picture.IsPlaying());
}

TEST_F(MarkupControlsPictureEx, AMissingResourceOrAGifCutInItsFirstFrameLeavesTheControlEmpty) {
  // A good picture is loaded first, so that the failed load has something to clear.
  ASSERT_TRUE(picture.LoadFromResource(PictureEx::kBusyAnimation, PictureEx::kGifResourceType));
  EXPECT_FALSE(picture.LoadFromResource(404, PictureEx::kGifResourceType));
  EXPECT_EQ(picture.FrameCount(), 0) << "a failed load leaves nothing of the picture before";
  EXPECT_FALSE(picture.Draw());

  const auto busy = os::FindProgramResource(PictureEx::kGifResourceType, PictureEx::kBusyAnimation);
  ASSERT_TRUE(busy);
  const auto* bytes = reinterpret_cast<const uint8_t*>(busy->data());
  // Header and screen (13), four colours (12), the loop extension (19), the first frame's
  // control extension (8), image descriptor (10) and a few bytes of its picture.
  for (size_t cut : {size_t{13 + 12 + 19 + 8 + 10 + 5}, size_t{13 + 12 + 19 + 4}, size_t{13}, size_t{3}}) {
    // The prefixes are 67, 48, 13 and 3 bytes long. None holds a complete first frame, so each
    // load must fail and leave neither frames nor a size.
    EXPECT_FALSE(picture.Load(std::span(bytes, cut))) << cut;
    EXPECT_EQ(picture.FrameCount(), 0) << cut;
    EXPECT_EQ(picture.GetSize(), (ui::Size{0, 0})) << cut;
  }
}

}  // namespace
