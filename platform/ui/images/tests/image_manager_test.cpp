/*
 * Checks how ImageManager answers for a number, size and state, and how the Image values it hands
 * out are cut, scaled, greyed and tested for blankness. Pictures come either from the test
 * program's resources or from small QImages built here, which reach the manager as PNG bytes
 * through Encode and Strip or as Image values through native::ImageFrom. Results are judged by
 * size and by single pixels in plain colours, so a wrong source picture shows up as a wrong
 * colour. Most tests build their own manager, while the ResourceIcons test uses the one shared by
 * the whole process, so its lookups outlive that test.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <vector>

#include "platform/ui/images/blank_image.h"
#include "platform/ui/images/icon_resources.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"

namespace ui {
namespace {

// The test program carries icon 7001: a 32 px default picture (red, blue top-left quarter),
// a green 16 px picture and a yellow 16 px hot picture; and the 40 x 10 picture "banner".
constexpr uint32_t kIcon = 7001;

// Gives the PNG file bytes of the picture, the form the byte overloads of the manager take. The
// braces in the return pick the vector's iterator-pair constructor, which copies the bytes one by
// one.
std::vector<uint8_t> Encode(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

// Paints one square cell per colour, side by side. The integer division x / size finds the cell:
// with size 16, columns 0 to 15 take cell 0 and columns 16 to 31 take cell 1. The loops write
// every pixel, which matters because a new QImage starts with undefined contents.
std::vector<uint8_t> Strip(const std::vector<QColor>& cells, int size) {
  QImage strip(size * static_cast<int>(cells.size()), size, QImage::Format_ARGB32);
  for (int x = 0; x < strip.width(); ++x) {
    for (int y = 0; y < size; ++y) strip.setPixelColor(x, y, cells[x / size]);
  }
  return Encode(strip);
}

// The point must lie inside the picture; QImage answers an invalid colour for one outside it.
QColor PixelAt(const Image& image, int x, int y) { return native::PixelsOf(image).pixelColor(x, y); }

TEST(ImageManager, PicksScalesAndDerivesThePictureOfEachSizeAndState) {
  ImageManager icons;
  ASSERT_TRUE(icons.LoadIconResource(kIcon));
  // Size 16 is stored for two states, normal and hot, yet is expected once, and the list is
  // expected in ascending order.
  EXPECT_EQ(icons.Sizes(kIcon), (std::vector<int>{16, 32}));
  struct Case {
    int size;
    ImageState state;
    Size expected_size;
    QColor top_left;
    QColor bottom_right;
  };
  const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 160, 0), yellow(255, 200, 0);
  // Worked out from green: qGray(0, 160, 0) is 160 * 16 / 32 = 80, and the alpha is 255 * 3 / 5 =
  // 153, so the disabled pixel is expected as (80, 80, 80, 153).
  const QColor grey_green(qGray(green.rgb()), qGray(green.rgb()), qGray(green.rgb()), 255 * 3 / 5);
  // The two corners tell the sources apart: blue and red mean the 32 px default, one colour twice
  // means a 16 px picture. Size 12 has both 16 and 32 above it and must take the nearer, so it is
  // green; size 24 has only 32 above it.
  const Case cases[] = {
      {0, ImageState::kNormal, {32, 32}, blue, red},      // no size: the largest, as it is
      {32, ImageState::kNormal, {32, 32}, blue, red},
      {16, ImageState::kNormal, {16, 16}, green, green},  // its own 16 px picture, not a scaled 32
      {24, ImageState::kNormal, {24, 24}, blue, red},     // scaled down from the nearest larger
      {12, ImageState::kNormal, {12, 12}, green, green},
      {16, ImageState::kHot, {16, 16}, yellow, yellow},
      {16, ImageState::kDisabled, {16, 16}, grey_green, grey_green},  // greyed from the normal one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " state " << static_cast<int>(c.state));
    const Image picture = icons.Get(kIcon, c.size, c.state);
    // Ends the test on a null picture, since the pixel checks below need real pixels to read.
    ASSERT_FALSE(picture.IsNull());
    EXPECT_EQ(picture.size(), c.expected_size);
    EXPECT_EQ(PixelAt(picture, 0, 0).rgba(), c.top_left.rgba());
    EXPECT_EQ(PixelAt(picture, c.expected_size.width - 1, c.expected_size.height - 1).rgba(), c.bottom_right.rgba());
  }
}

// A resource loaded under another number is known by that number alone. Failed loads and failed
// sets must leave no entry behind, which the final count of zero confirms after the one good entry
// is removed.
TEST(ImageManager, LoadsUnderAnotherNumberAndReportsWhatIsMissing) {
  ImageManager icons;
  EXPECT_TRUE(icons.LoadIconResource(kIcon, 33000));
  EXPECT_TRUE(icons.Contains(33000));
  EXPECT_FALSE(icons.Contains(kIcon));
  EXPECT_FALSE(icons.LoadIconResource(4242));
  EXPECT_FALSE(icons.Contains(4242));
  EXPECT_TRUE(icons.Get(4242).IsNull());
  EXPECT_TRUE(icons.Sizes(4242).empty());

  // Neither undecodable bytes nor a null picture may create an entry for number 5.
  EXPECT_FALSE(icons.SetIcon(5, std::vector<uint8_t>{'n', 'o', 't', ' ', 'p', 'n', 'g'}));
  EXPECT_FALSE(icons.SetIcon(5, Image()));
  EXPECT_FALSE(icons.Contains(5));
  icons.Remove(33000);
  EXPECT_EQ(icons.Count(), 0u);
}

TEST(ImageManager, CutsAStripIntoIconsAndRefusesAShortOne) {
  ImageManager icons;
  const std::vector<uint8_t> strip = Strip({Qt::red, Qt::green, Qt::blue}, 16);
  // A zero skips its cell without shifting the ones after it: 32884 is third in the list and must
  // get the third, blue cell, while only two icons are counted.
  const uint32_t ids[] = {32838, 0, 32884};
  ASSERT_TRUE(icons.SetIcons(strip, ids));
  EXPECT_EQ(icons.Count(), 2u);
  EXPECT_EQ(PixelAt(icons.Get(32838), 15, 15), QColor(Qt::red));
  EXPECT_EQ(PixelAt(icons.Get(32884), 0, 0), QColor(Qt::blue));
  EXPECT_EQ(icons.Sizes(32884), std::vector<int>{16});

  // Four numbers need 64 pixels of width and the strip has 48. The refusal must be complete: the
  // three cells that would fit are not added either.
  const uint32_t too_many[] = {1, 2, 3, 4};
  ImageManager other;
  EXPECT_FALSE(other.SetIcons(strip, too_many));
  EXPECT_EQ(other.Count(), 0u);
}

// The order matters: hot is asked for before a hot picture is set, to see the fallback, and again
// afterwards, to see that the new picture serves hot while normal stays red.
TEST(ImageManager, GivenPicturesReplaceTheirSizeAndStateOnly) {
  ImageManager icons;
  QImage plain(16, 16, QImage::Format_ARGB32);
  plain.fill(Qt::red);
  QImage hot(16, 16, QImage::Format_ARGB32);
  hot.fill(Qt::blue);
  ASSERT_TRUE(icons.SetIcon(1, native::ImageFrom(plain)));
  EXPECT_EQ(PixelAt(icons.Get(1, 16, ImageState::kHot), 0, 0), QColor(Qt::red));  // hot falls back to normal
  ASSERT_TRUE(icons.SetIcon(1, native::ImageFrom(hot), ImageState::kHot));
  EXPECT_EQ(PixelAt(icons.Get(1, 16, ImageState::kHot), 0, 0), QColor(Qt::blue));
  EXPECT_EQ(PixelAt(icons.Get(1, 16), 0, 0), QColor(Qt::red));
  EXPECT_EQ(icons.Get(1, 32).size(), (Size{32, 32}));  // scaled up from the only picture there is
}

TEST(ResourceIcons, FindsTheProgramsIconsAndPicturesByNumberAndName) {
  // No load call comes first: the shared manager finds the program's icon when it is asked for it.
  EXPECT_EQ(ResourceIcons().Get(kIcon, 16).size(), (Size{16, 16}));
  EXPECT_EQ(ResourceIcons().Get(kIcon).size(), (Size{32, 32}));
  EXPECT_TRUE(ResourceIcons().Get(4243).IsNull());
  EXPECT_TRUE(ResourceIcons().Get(4243).IsNull());  // a remembered miss
  EXPECT_EQ(LoadPngResource(os::ResourceKey("banner")).size(), (Size{40, 10}));
  EXPECT_TRUE(LoadPngResource(os::ResourceKey("no_such_picture")).IsNull());
}

TEST(Image, PartsScalingAndSharing) {
  QImage source(8, 4, QImage::Format_ARGB32);
  source.fill(Qt::white);
  const Image image = native::ImageFrom(source);
  // Scaling to the size it already has must give back the same shared picture, not an equal copy.
  EXPECT_TRUE(image.Scaled(8, 4).SameAs(image));
  EXPECT_EQ(image.Scaled(16, 8).size(), (Size{16, 8}));
  EXPECT_TRUE(image.Scaled(0, 4).IsNull());
  // Columns 4 to 7 end exactly at the edge of the 8 px picture, so this part is allowed; the next
  // one would need columns up to 9 and gives null instead of a trimmed part.
  EXPECT_EQ(image.Part(Rect::FromSize(4, 0, 4, 4)).size(), (Size{4, 4}));
  EXPECT_TRUE(image.Part(Rect::FromSize(6, 0, 4, 4)).IsNull());  // reaches outside
  EXPECT_TRUE(Image().Greyed().IsNull());
}

TEST(Image, APictureIsBlankWhenNoPixelWouldShow) {
  QImage clear(6, 6, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  EXPECT_TRUE(IsBlank(Image()));
  EXPECT_TRUE(IsBlank(native::ImageFrom(clear)));
  // The faintest possible alpha, 1 of 255, in the very last pixel: a check that stops early or
  // rounds low alpha down to nothing would fail here.
  clear.setPixelColor(5, 5, QColor(0, 0, 0, 1));
  EXPECT_FALSE(IsBlank(native::ImageFrom(clear)));
  // Format_RGB32 has no alpha channel, so even an all-black picture counts as showing.
  QImage opaque(2, 2, QImage::Format_RGB32);
  opaque.fill(Qt::black);
  EXPECT_FALSE(IsBlank(native::ImageFrom(opaque)));
}

}  // namespace
}  // namespace ui
