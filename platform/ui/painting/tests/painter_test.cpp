// Drawing into pictures: pie angles clockwise from the right, the odd-even point test of paths,
// a gradient's end colours, and pictures saved by MIME type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/os/tests/temp_folder.h"
#include "platform/ui/images/window_capture.h"
#include "platform/ui/painting/painter.h"
#include "platform/ui/testing/test_application.h"

namespace {

// Colours are 0xAARRGGBB: the top byte FF makes both constants opaque, and the lowest byte is
// blue.
constexpr ui::Argb kRed = 0xFFFF0000;
constexpr ui::Argb kWhite = 0xFFFFFFFF;
constexpr float kPi = 3.14159265f;

class PainterTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so the application exists
  // before a painter is made.
  static void SetUpTestSuite() { ui::testing::TestApplication(); }
};

// The point at `degrees` (clockwise from the right) and `radius` from (100, 100).
std::pair<int, int> At(float degrees, float radius) {
  // Picture y grows downwards, so adding the sine turns clockwise: At(0, 60) is (160, 100) and
  // At(90, 60) lies below the centre, near (100, 160).
  return {static_cast<int>(100 + std::cos(degrees * kPi / 180) * radius),
          static_cast<int>(100 + std::sin(degrees * kPi / 180) * radius)};
}

TEST_F(PainterTest, AQuarterPieIsRedAtItsMiddleAngleAndTheBackgroundElsewhere) {
  struct Case {
    float start;
    float sweep;
  };
  // The middle angles are 45, 135, 0 and 225 degrees; the last two cases cover a start below zero
  // and a sweep that runs backwards, from 270 to 180.
  for (const Case c : {Case{0, 90}, Case{90, 90}, Case{-45, 90}, Case{270, -90}}) {
    ui::ImagePainter painter(200, 200, kWhite);
    ui::PaintPath pie;
    pie.AddPie(ui::RectF{0, 0, 200, 200}, c.start, c.sweep);
    painter.FillPath(pie, ui::Brush::Solid(kRed));
    const ui::Image picture = painter.Finish();
    const auto inside = At(c.start + c.sweep / 2, 60);
    const auto outside = At(c.start + c.sweep / 2 + 180, 60);
    EXPECT_EQ(ui::ImagePixelArgb(picture, inside.first, inside.second), kRed) << c.start << " " << c.sweep;
    EXPECT_EQ(ui::ImagePixelArgb(picture, outside.first, outside.second), kWhite) << c.start << " " << c.sweep;
  }
}

// A pie made by squashing a circle would end its 45 degree edge at about 27 degrees here, since
// the ellipse is half as high as it is wide. The sample at 35 degrees would then stay white, so
// this test tells the two readings apart. Both samples lie within the ellipse, which leaves the
// angle alone to decide.
TEST_F(PainterTest, OnAnEllipseAnAngleNamesTheDirectionFromTheCentre) {
  ui::ImagePainter painter(200, 100, kWhite);
  ui::PaintPath pie;
  pie.AddPie(ui::RectF{0, 0, 200, 100}, 0, 45);
  painter.FillPath(pie, ui::Brush::Solid(kRed));
  const ui::Image picture = painter.Finish();
  // 40 pixels from the centre in the directions 35 and 55 degrees: inside and outside the pie.
  auto at = [&picture](float degrees) {
    return ui::ImagePixelArgb(picture, static_cast<int>(100 + std::cos(degrees * kPi / 180) * 40),
                              static_cast<int>(50 + std::sin(degrees * kPi / 180) * 40));
  };
  EXPECT_EQ(at(35), kRed);
  EXPECT_EQ(at(55), kWhite);
}

TEST_F(PainterTest, APathsPointTestIsOddEven) {
  ui::PaintPath ring;
  ring.AddPie(ui::RectF{0, 0, 200, 200}, 0, 360);
  ui::PaintPath hole;
  hole.AddPie(ui::RectF{50, 50, 100, 100}, 0, 360);
  // Both outlines now belong to one path. (20, 100) is 80 from the centre, inside the circle of
  // radius 100 but outside that of 50, so it counts once; the centre counts twice and is outside.
  ring.AddPath(hole);
  EXPECT_TRUE(ring.Contains({20, 100})) << "between the two circles";
  EXPECT_FALSE(ring.Contains({100, 100})) << "inside both";
  EXPECT_FALSE(ring.Contains({199, 1})) << "outside both";
}

TEST_F(PainterTest, AGradientRunsFromItsStartColourToItsEndColour) {
  ui::ImagePainter painter(100, 100, kWhite);
  painter.FillRect(ui::RectF{0, 0, 100, 100}, ui::Brush::Linear({0, 0}, {0, 100}, 0xFF0000FF, 0xFF00FF00));
  const ui::Image picture = painter.Finish();
  // Shift 0 reads blue and shift 8 green. The gradient runs down the picture, so the fixed column
  // 50 has no influence.
  auto channel = [&picture](int y, int shift) { return static_cast<int>((ui::ImagePixelArgb(picture, 50, y) >> shift) & 0xFF); };
  EXPECT_NEAR(channel(0, 0), 255, 3) << "blue at the start";
  EXPECT_NEAR(channel(0, 8), 0, 3);
  // Row 99 lies just short of the gradient's end at 100, so green is about 252 to 254 there; the
  // tolerance covers that.
  EXPECT_NEAR(channel(99, 8), 255, 3) << "green at the end";
  EXPECT_NEAR(channel(99, 0), 0, 3);
  EXPECT_NEAR(channel(50, 8), 128, 4) << "half way between";
}

TEST_F(PainterTest, PicturesAreSavedByTheirMimeType) {
  os::testing::TempFolder folder;
  ui::ImagePainter painter(3, 2, kRed);
  const ui::Image picture = painter.Finish();
  // The file name has no extension and stays the same, so the type argument alone can choose the
  // format.
  for (const char* type : {"image/png", "image/bmp", "image/jpeg"}) {
    EXPECT_TRUE(ui::SaveImageFile(picture, folder.path() + "/picture", type)) << type;
  }
  // The three refusals are a type that cannot be written, an empty image and a folder that does
  // not exist.
  EXPECT_FALSE(ui::SaveImageFile(picture, folder.path() + "/picture", "image/tiff"));
  EXPECT_FALSE(ui::SaveImageFile(ui::Image(), folder.path() + "/picture", "image/png"));
  EXPECT_FALSE(ui::SaveImageFile(picture, folder.path() + "/no/such/folder/picture", "image/png"));
}

}  // namespace
