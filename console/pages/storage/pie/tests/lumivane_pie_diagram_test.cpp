// The pie diagram in a real window under the offscreen platform: its bookkeeping (refusals,
// removal and re-keying, the stable sort), the colour rules and clamps, the layout of two client
// sizes, the front and back slices of the three-dimensional style and its hit test, and the
// pictures it exports in its three styles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "console/pages/storage/pie/lumivane_pie_diagram.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/images/image.h"
#include "platform/ui/images/window_capture.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace {

// A colour's index here is also the key of the segment AddFour gives it to, which lets
// NearestColour's result be compared directly with a key.
constexpr ui::Argb kColours[] = {0xFFD6022D, 0xFF72A0CF, 0xFF59AD37, 0xFF2C6AAB};
constexpr float kPi = 3.14159265f;

// Each test starts with an empty diagram in a fresh 600 by 400 window; a test that needs another
// client size calls Open again.
class PieDiagramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::testing::TestApplication(); }
  void SetUp() override { ASSERT_TRUE(Open(600, 400)); }
  // A second call replaces both objects, so segment pointers and settings such as the horizontal
  // offset do not carry over. False means a window could not be made, and callers stop the test on
  // it.
  bool Open(int width, int height) {
    // Assigned before the host, so on a second call the old diagram is destroyed while its parent
    // window still exists.
    pie_ = std::make_unique<LumivanePieDiagram>();
    host_ = std::make_unique<ui::Window>();
    if (!host_->Create(nullptr, 0, "PieHost", "pie", ui::Rect{0, 0, width, height}, ui::style::kVisible)) return false;
    if (!pie_->CreateDiagram(nullptr, ui::Rect{0, 0, width, height}, host_.get(), 0, 1)) return false;
    pie_->SetBackgroundColor(ui::Color{240, 240, 240});
    return true;
  }
  // The function returns void because ASSERT_NE needs it; a failure there leaves only this helper,
  // not the calling test.
  void AddFour() {
    // The values 10, 20, 30 and 40 add up to 100, so no two slices are alike, and only the second
    // carries extra text.
    for (int i = 0; i < 4; ++i) {
      const std::string name = "Value" + std::to_string(i + 1);
      ASSERT_NE(pie_->AddSegment(name, name, 10.0 * (i + 1), kColours[i], i == 1 ? "(extra)" : ""), nullptr);
    }
  }

  // Declared before the diagram so that it is destroyed after it: members go in reverse order, and
  // the child must not outlive its parent window.
  std::unique_ptr<ui::Window> host_;
  std::unique_ptr<LumivanePieDiagram> pie_;
};

TEST_F(PieDiagramTest, RefusedSegmentsLeaveTheTotalAndRemovalReKeysTheRest) {
  ASSERT_NE(pie_->AddSegment("a", "A", 5, kColours[0], ""), nullptr);
  const struct {
    const char* name;
    double value;
  } refused[] = {{"a", 1}, {"", 1}, {"b", 0}, {"b", -3}, {"b", std::numeric_limits<double>::quiet_NaN()}};
  // A name already taken, an empty name, zero, a negative value and NaN are each refused. NaN
  // needs its own case because it compares false with everything, so a test for "zero or less"
  // does not catch it.
  for (const auto& r : refused) EXPECT_EQ(pie_->AddSegment(r.name, "x", r.value, kColours[1], ""), nullptr) << r.name << r.value;
  EXPECT_EQ(pie_->total(), 5);
  EXPECT_EQ(pie_->SegmentAt(0)->sweep, 360.0f) << "one segment is the whole disc";

  ASSERT_NE(pie_->AddSegment("b", "B", 3, kColours[1], ""), nullptr);
  ASSERT_NE(pie_->AddSegment("c", "C", 2, kColours[2], ""), nullptr);
  // Removing key 1 of a, b, c closes the gap: c goes from key 2 to key 1, and the next segment
  // added gets key 2.
  EXPECT_TRUE(pie_->RemoveSegment("b"));
  EXPECT_EQ(pie_->SegmentAt(1)->name, "c") << "the last one moves to key 1";
  PieSegment* added = pie_->AddSegment("d", "D", 1, kColours[3], "");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(pie_->SegmentAt(2), added);
  EXPECT_EQ(added->insertionIndex, 2) << "the index the third one had";
  // The result is 2 although c now has key 1, so this index is not a key: SegmentAt(2) gives d,
  // not c.
  EXPECT_EQ(pie_->GetSegmentIndex("c"), 2);
  EXPECT_FALSE(pie_->RemoveSegment("b"));
  EXPECT_FALSE(pie_->RemoveSegmentAt(7));
  EXPECT_FALSE(pie_->SetSegmentValue(added, 0));
  EXPECT_FALSE(pie_->SetSegmentColor(nullptr, 0));
}

TEST_F(PieDiagramTest, SortingByValueIsStableTheLaterOfEqualValuesFirst) {
  pie_->AddSegment("first5", "", 5, kColours[0], "");
  pie_->AddSegment("three", "", 3, kColours[1], "");
  pie_->AddSegment("second5", "", 5, kColours[2], "");
  // False sorts upwards: 5, 3, 5 becomes 3, 5, 5. SortByIndex below brings back the order of
  // insertion.
  pie_->SortByValue(false);
  EXPECT_EQ(pie_->SegmentAt(0)->name, "three");
  EXPECT_EQ(pie_->SegmentAt(1)->name, "second5");
  EXPECT_EQ(pie_->SegmentAt(2)->name, "first5");
  pie_->SortByIndex();
  EXPECT_EQ(pie_->SegmentAt(0)->name, "first5");
  EXPECT_EQ(pie_->SegmentAt(2)->name, "second5");
}

TEST_F(PieDiagramTest, ColoursAnglesAndTransparencyFollowTheirRules) {
  // The amount is added to or taken from each channel and held within 0 to 255: 0 + 120 is 0x78,
  // 255 - 10 is 0xF5, while 255 + 120 stays 0xFF and 0 - 300 stays 0.
  EXPECT_EQ(LumivanePieDiagram::LightenColor(0xFF000000, 120), 0xFF787878u);
  EXPECT_EQ(LumivanePieDiagram::DarkenColor(0xFFFFFFFF, 10), 0xFFF5F5F5u);
  EXPECT_EQ(LumivanePieDiagram::LightenColor(0x00FFFFFF, 120), 0xFFFFFFFFu) << "opaque whatever the alpha";
  EXPECT_EQ(LumivanePieDiagram::DarkenColor(0xFF000000, 300), 0xFF000000u);

  // The tilt is held within 0 to 89 degrees, and NaN ends at the upper limit.
  const struct {
    float in;
    float tilt;
  } tilts[] = {{120, 89}, {-5, 0}, {45, 45}, {std::numeric_limits<float>::quiet_NaN(), 89}};
  for (const auto& t : tilts) {
    pie_->SetTiltAngle(t.in);
    EXPECT_EQ(pie_->tilt(), t.tilt) << t.in;
  }
  // Whole turns are dropped and the sign is kept: 725 - 2 * 360 is 5, while -30 stays -30. The
  // 1e30 case is far beyond an int, so the remainder has to be taken in floating point; values
  // that are not finite give 0.
  const struct {
    float in;
    float rotation;
  } rotations[] = {{725, 5},
                   {-30, -30},
                   {360, 0},
                   {1e30f, 120},
                   {std::numeric_limits<float>::infinity(), 0},
                   {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& r : rotations) {
    pie_->SetRotation(r.in);
    EXPECT_EQ(pie_->rotation(), r.rotation) << r.in;
    // The tilt loop ends with 89 in force, and even at that tilt the projected rotation has to
    // equal the plain one.
    EXPECT_EQ(pie_->projectedRotation(), r.rotation) << r.in;
  }
  PieSegment* segment = pie_->AddSegment("a", "A", 1, kColours[0], "");
  // The percentage is held within 0 to 100 and turned round into an alpha: 50 percent leaves
  // 127.5, cut to 127, and 150 counts as 100 and gives 0.
  const struct {
    float percent;
    int alpha;
  } transparencies[] = {{150, 0}, {-10, 255}, {50, 127}, {0, 255}};
  for (const auto& t : transparencies) {
    ASSERT_TRUE(pie_->SetSegmentTransparency(segment, t.percent));
    EXPECT_EQ(segment->alpha, t.alpha) << t.percent;
  }
  EXPECT_FALSE(pie_->SetDepth(-1));
  // False reports that nothing changed, not that 0 is out of range.
  EXPECT_FALSE(pie_->SetHorizontalOffset(0)) << "the current offset";
  EXPECT_TRUE(pie_->SetHorizontalOffset(50));
}

TEST_F(PieDiagramTest, TheLayoutOfTwoClientSizes) {
  EXPECT_EQ(pie_->pieAreaWidth(), 400);
  // The rectangles are left, top, right, bottom, so this is a square of 270. Its middle lies at
  // 235, which is 35 below half the client height; the 700 high client below gives 350 + 35 = 385,
  // the middle of 305 and 465.
  EXPECT_EQ(pie_->GetDiagramRect(LumivanePieDiagram::Area::kPie), (ui::Rect{30, 100, 300, 370}));
  EXPECT_EQ(pie_->GetDiagramRect(LumivanePieDiagram::Area::kLegend), (ui::Rect{30, 100, 300, 370}));
  EXPECT_EQ(pie_->legendRowHeight(), 18);
  EXPECT_EQ(pie_->legendBoxWidth(), 33);
  EXPECT_EQ(pie_->legendRowGap(), 13);
  pie_->SetHorizontalOffset(50);
  // The offset moves left and right by 50 and leaves top and bottom alone.
  EXPECT_EQ(pie_->GetDiagramRect(LumivanePieDiagram::Area::kPie), (ui::Rect{80, 100, 350, 370}));

  ASSERT_TRUE(Open(300, 700));
  EXPECT_EQ(pie_->pieAreaWidth(), 200);
  EXPECT_EQ(pie_->GetDiagramRect(LumivanePieDiagram::Area::kPie), (ui::Rect{30, 305, 190, 465}));
}

TEST_F(PieDiagramTest, FontSizesAndTheLegendsFirstRowFollowTheRectangles) {
  EXPECT_EQ(pie_->TitlePoints(), 20) << "a title box 400 high";
  const struct {
    int height;
    int points;
  } labels[] = {{100, 7}, {250, 10}, {500, 11}};
  for (const auto& l : labels) {
    pie_->SetPieRect(ui::Rect{0, 0, l.height, l.height});
    EXPECT_EQ(pie_->LabelPoints(), l.points) << l.height;
  }
  pie_->SetLegendRect(ui::Rect{50, 100, 551, 601});
  EXPECT_EQ(pie_->legendRowHeight(), 25);
  EXPECT_EQ(pie_->legendRowGap(), 18);
  // Four rows of 25, each with a gap of 18, take 172; half of that above the legend's middle at
  // 350 gives 264.
  EXPECT_EQ(pie_->LegendTop(4), 264);
  ASSERT_TRUE(Open(600, 120));
  EXPECT_EQ(pie_->TitlePoints(), 15) << "the title box is at least 150 high";
  const ui::Rect pie = pie_->GetDiagramRect(LumivanePieDiagram::Area::kPie);
  EXPECT_GE(pie.bottom - pie.top, 150) << "a short client still gives a pie 150 high";
}

// The colour at the point of the three-dimensional top face in the middle of `key`'s slice,
// half way out.
uint32_t TopFaceMiddle(const LumivanePieDiagram& pie, const ui::Image& picture, int key) {
  // Slices follow one another in key order, so a slice starts at the rotation plus the sweeps of
  // the keys before it. The projected values are used because the tilted face is an ellipse.
  float start = pie.projectedRotation();
  for (int k = 0; k < key; ++k) start += pie.SegmentAt(k)->projectedSweep;
  const float middle = (start + pie.SegmentAt(key)->projectedSweep / 2) * kPi / 180;
  const ui::RectF top = pie.GetEllipseRects().top;
  const float a = top.width / 2;
  const float b = top.height / 2;
  // This is the ellipse's radius in the direction of the angle, halved. With a = 100 and b = 50 it
  // is 100 / 2 at 0 degrees and 50 / 2 at 90, so the point stays inside the face in any direction.
  const float r = a * b / std::sqrt(std::pow(b * std::cos(middle), 2.0f) + std::pow(a * std::sin(middle), 2.0f)) / 2;
  return ui::ImagePixelArgb(picture, static_cast<int>(top.x + a + r * std::cos(middle)),
                            static_cast<int>(top.y + b + r * std::sin(middle)));
}

// The colour at `fraction` of the radius along the middle angle of `key`'s slice, flat or ring.
uint32_t FlatMiddle(const LumivanePieDiagram& pie, const ui::Image& picture, int key, float fraction) {
  // The flat styles are not tilted, so the plain rotation and sweeps apply here.
  float start = pie.rotation();
  for (int k = 0; k < key; ++k) start += pie.SegmentAt(k)->sweep;
  const float middle = (start + pie.SegmentAt(key)->sweep / 2) * kPi / 180;
  const ui::Rect rect = pie.GetDiagramRect(LumivanePieDiagram::Area::kPie);
  // Half the width serves as the radius in both directions, which relies on a square pie
  // rectangle.
  const float radius = static_cast<float>(rect.right - rect.left) / 2 * fraction;
  return ui::ImagePixelArgb(picture, static_cast<int>((rect.left + rect.right) / 2 + radius * std::cos(middle)),
                            static_cast<int>((rect.top + rect.bottom) / 2 + radius * std::sin(middle)));
}

// Which of the four colours `pixel` lies nearest to.
int NearestColour(uint32_t pixel) {
  // The distance is the squared difference of the three colour channels; alpha is ignored. It is
  // at most 3 * 255 * 255, far below the starting value, so a colour is always found, and a tie
  // goes to the lower index.
  int nearest = -1;
  double best = 1e18;
  for (int i = 0; i < 4; ++i) {
    double distance = 0;
    for (int shift : {0, 8, 16}) {
      const double d = static_cast<double>((pixel >> shift) & 0xFF) - static_cast<double>((kColours[i] >> shift) & 0xFF);
      distance += d * d;
    }
    if (distance < best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

TEST_F(PieDiagramTest, EachStyleExportsAPictureWithEachSegmentInItsColour) {
  AddFour();
  pie_->SetDiagramTitle("Storage use");
  // By default the legend has the same rectangle as the pie, so it is moved to the right, away
  // from the points sampled below.
  pie_->SetLegendRect(ui::Rect{380, 100, 580, 370});
  pie_->SetTiltAngle(45);
  EXPECT_FALSE(pie_->ExportTo(pie_->Render())) << "no export asked for";
  const struct {
    int style;
    const char* name;
  } styles[] = {{kPieFlat, "pie_flat"}, {kPieRing, "pie_ring"}, {kPie3D, "pie_3d"}};
  for (const auto& s : styles) {
    pie_->SetDiagramStyle(s.style);
    const std::string path = ui::testing::ScreenshotPath("storage_pages", s.name);
    // A successful export uses up its request, so each style has to ask again.
    ASSERT_TRUE(pie_->RequestExport(path));
    ASSERT_TRUE(pie_->ExportTo(pie_->Render())) << s.name;
    // The file is read back and decoded, so the checks cover what was written to disk and not just
    // the rendered image.
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const ui::Image picture = ui::Image::Decode(bytes);
    ASSERT_FALSE(picture.IsNull()) << s.name;
    for (int key = 0; key < 4; ++key) {
      const uint32_t pixel = s.style == kPie3D ? TopFaceMiddle(*pie_, picture, key)
                                               : FlatMiddle(*pie_, picture, key, s.style == kPieRing ? 0.6f : 0.5f);
      EXPECT_EQ(NearestColour(pixel), key) << s.name << " segment " << key << " pixel " << std::hex << pixel;
    }
  }
  EXPECT_FALSE(pie_->ExportTo(pie_->Render())) << "the request was used";
}

// The picture's type is the text after the first dot of the file's name, wherever its folder is
// (the console's own folders lie under a dotted one).
TEST_F(PieDiagramTest, AnExportsTypeComesFromTheFilesNameNotItsFolder) {
  AddFour();
  os::testing::TempFolder temp;
  // The dot in the folder's name is the point of the test: a search of the whole path would take
  // "pictures/chart.png" as the type.
  const std::string folder = temp.path() + "/my.pictures";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // For "chart.final.png" the type is "final.png", which is not a picture type, and "chart" has
  // none.
  const struct {
    const char* name;
    bool saved;
  } files[] = {{"chart.png", true}, {"chart.bmp", true}, {"chart.final.png", false}, {"chart", false}};
  for (const auto& f : files) {
    const std::string path = folder + "/" + f.name;
    // The request is accepted even for a name that cannot be saved; the refusal comes from
    // ExportTo, which then leaves no file behind.
    ASSERT_TRUE(pie_->RequestExport(path));
    EXPECT_EQ(pie_->ExportTo(pie_->Render()), f.saved) << f.name;
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, f.saved) << f.name;
  }
}

TEST_F(PieDiagramTest, TheFrontAndBackSlicesAndTheFrontWallWinningTheHitTest) {
  pie_->SetTiltAngle(45);
  pie_->SetPieRect(ui::Rect{100, 24, 452, 376});  // H 352: t 88, d 22, 44 thick
  EXPECT_EQ(pie_->GetEllipseRects().tiltOffset, 88);
  EXPECT_EQ(pie_->GetEllipseRects().thickness, 44);
  pie_->AddSegment("front", "", 1, kColours[0], "");
  pie_->AddSegment("back", "", 1, kColours[1], "");
  // The point is the middle of the pie rectangle, so only the missing paint can explain a miss.
  pie_->SelectAt({276, 200});
  EXPECT_EQ(pie_->GetSelectedSegment(), nullptr) << "nothing is hit before the first paint";
  pie_->Render();
  // Two equal values make two halves. From rotation 0 the first covers 0 to 180 degrees, which is
  // the lower, nearer half because y grows downwards.
  EXPECT_EQ(pie_->frontKey(), 0);
  EXPECT_EQ(pie_->backKey(), 1);
  const ui::RectF top = pie_->GetEllipseRects().top;
  const int wallX = static_cast<int>(top.x + top.width / 2);
  const int wallY = static_cast<int>(top.y + top.height) + 20;  // below the top face, within the wall
  pie_->SelectAt({wallX, wallY});
  ASSERT_NE(pie_->GetSelectedSegment(), nullptr);
  EXPECT_EQ(pie_->GetSelectedSegment()->name, "front");
  pie_->SelectAt({wallX, static_cast<int>(top.y) + 20});
  ASSERT_NE(pie_->GetSelectedSegment(), nullptr);
  EXPECT_EQ(pie_->GetSelectedSegment()->name, "back") << "the far side of the top face";

  pie_->RemoveAllSegments();
  pie_->AddSegment("whole", "", 1, kColours[2], "");
  // There has been no paint since the segments were replaced, so the recorded back key is still 1
  // while only key 0 exists.
  pie_->SelectAt({wallX, wallY});
  EXPECT_EQ(pie_->GetSelectedSegment(), nullptr) << "the last paint's back slice is gone: nothing to test";
  // A single slice is front and back: drawn first and last from the right (start in [0, 90]) or
  // from the left (start between 90 and 270), its top face last either way.
  for (const float rotation : {0.0f, 45.0f, 180.0f, 300.0f}) {
    pie_->SetRotation(rotation);
    // The point lies outside the pie rectangle, which starts at 100, 24. Clearing the selection
    // keeps a highlight from changing the colour sampled below.
    pie_->SelectAt({0, 0});  // nothing selected, so nothing highlighted
    const ui::Image picture = pie_->Render();
    EXPECT_EQ(pie_->frontKey(), 0) << rotation;
    EXPECT_EQ(pie_->backKey(), 0) << rotation;
    const uint32_t pixel = TopFaceMiddle(*pie_, picture, 0);
    const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    // The segment's colour has red 89, green 173 and blue 55, so green leads by 84 and 118; asking
    // for only 40 leaves room for shading.
    EXPECT_TRUE(green > red + 40 && green > blue + 40) << rotation << " the green top face: " << std::hex << pixel;
    pie_->SelectAt({wallX, wallY});
    EXPECT_NE(pie_->GetSelectedSegment(), nullptr) << rotation;
  }
}

}  // namespace
