/*
 * Tests the splitting of GIF data into frames and the control that plays them. GifBuilder
 * assembles small streams block by block, so sizes, delays and disposal modes are known exactly.
 * The first tests check SplitGif on an animation and on still, damaged or foreign data. The others
 * load data into a real AnimatedPicture and read back the painted pixels, with a manual clock
 * driving the playback.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/animated_picture.h"
#include "platform/ui/controls/gif_frames.h"
#include "platform/ui/controls/tests/parent_window.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }
// Writes 16 bits with the low byte first: 50 becomes 0x32, 0x00.
void Word(Bytes& out, int value) { Append(out, {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)}); }

// A GIF89a on a 4 x 4 screen with a two-colour table (0 red, 1 blue), built block by block.
class GifBuilder {
 public:
  // Writes 6 + 4 + 9 = 19 bytes, the prefix that the split test expects at the start of each
  // frame's data.
  GifBuilder() {
    Append(data_, {'G', 'I', 'F', '8', '9', 'a'});
    Word(data_, 4);
    Word(data_, 4);
    Append(data_, {0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF});
  }
  GifBuilder& LoopExtension() {
    Append(data_, {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00});
    return *this;
  }
  GifBuilder& Comment() {
    Append(data_, {0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x00});
    return *this;
  }
  GifBuilder& Control(int delay, int disposal) {
    // The disposal mode sits two bits up: 2 gives 0x08 and 3 gives 0x0C.
    Append(data_, {0x21, 0xF9, 0x04, static_cast<uint8_t>(disposal << 2)});
    Word(data_, delay);
    Append(data_, {0x00, 0x00});
    return *this;
  }
  // One pixel of colour `index` at (left, top).
  GifBuilder& Pixel(int left, int top, int index) {
    Append(data_, {0x2C});
    Word(data_, left);
    Word(data_, top);
    Word(data_, 1);
    Word(data_, 1);
    // LZW, minimum code size 2: clear (4), the index, end (5).
    const int codes = 4 | (index << 3) | (5 << 6);
    // The three 3-bit codes are packed from the lowest bit up. For index 1 that is 4 + 8 + 320 =
    // 332, or 0x014C, written as 0x4C, 0x01.
    Append(data_, {0x00, 0x02, 0x02, static_cast<uint8_t>(codes & 0xFF), static_cast<uint8_t>(codes >> 8), 0x00});
    return *this;
  }
  Bytes End() {
    Append(data_, {0x3B});
    return data_;
  }
  size_t size() const { return data_.size(); }

 private:
  Bytes data_;
};

// Red at (0, 0), blue at (1, 2), red at (3, 3). The last image has no Control block, which covers
// a frame without delay or disposal data.
Bytes ThreeFrames() {
  return GifBuilder().LoopExtension().Comment().Control(0, 2).Pixel(0, 0, 0).Control(50, 3).Pixel(1, 2, 1).Pixel(3, 3, 0).End();
}

TEST(GifFrames, AnAnimationSplitsIntoOneFrameStreamsWithPlaceDelayAndDisposal) {
  const Bytes gif = ThreeFrames();
  const auto stream = SplitGif(gif);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->width, 4);
  EXPECT_EQ(stream->global_color_table_size, 6u);
  // Images are counted here, not Control blocks, of which the stream has two.
  EXPECT_EQ(stream->graphic_blocks, 3);
  struct Expected {
    int left, top;
    uint32_t delay, disposal, duration_ms;
  };
  // A delay counts hundredths of a second, so 50 lasts 500 ms. Both a zero delay and a missing one
  // last 100 ms.
  const Expected expected[] = {{0, 0, 0, 2, 100}, {1, 2, 50, 3, 500}, {3, 3, kGifNoDelay, 0, 100}};
  ASSERT_EQ(stream->frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const GifFrame& frame = stream->frames[i];
    EXPECT_EQ(frame.left, expected[i].left) << i;
    EXPECT_EQ(frame.top, expected[i].top) << i;
    EXPECT_EQ(frame.width, 1) << i;
    EXPECT_EQ(frame.delay, expected[i].delay) << i;
    EXPECT_EQ(frame.disposal, expected[i].disposal) << i;
    EXPECT_EQ(GifFrameDurationMs(frame), expected[i].duration_ms) << i;
    // Header, screen and colour table of the source, the frame's blocks, the trailer; the loop
    // extension and the comment stay out.
    ASSERT_GT(frame.data.size(), 19u);
    EXPECT_TRUE(std::equal(gif.begin(), gif.begin() + 19, frame.data.begin())) << i;
    EXPECT_EQ(frame.data.back(), 0x3B) << i;
    const char loop_name[] = {'N', 'E', 'T'};
    EXPECT_EQ(std::search(frame.data.begin(), frame.data.end(), std::begin(loop_name),
                          std::end(loop_name)),
              frame.data.end())
        << i;
    // Each frame's data must decode as a GIF by itself, without help from its neighbours.
    QImage decoded;
    EXPECT_TRUE(decoded.loadFromData(frame.data.data(), static_cast<int>(frame.data.size()), "GIF")) << i;
  }
}

TEST(GifFrames, StillPicturesBrokenStreamsAndOtherDataAreToldApart) {
  const Bytes still = GifBuilder().Control(10, 0).Pixel(0, 0, 1).End();
  Bytes truncated = ThreeFrames();
  // The last image takes 15 bytes and the trailer 1, so cutting 12 leaves 4 bytes of that image
  // and the two before it whole.
  truncated.resize(truncated.size() - 12);  // into the last image's data
  const Bytes empty = GifBuilder().End();
  const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes data;
    bool read;
    int graphic_blocks;
    size_t frames;
  };
  // A still picture is read successfully and counts one block, yet gives no frames; that sets it
  // apart from data that cannot be read.
  const Case cases[] = {
      {"one image is a still picture", still, true, 1, 0},
      {"a truncated block ends the splitting with the frames before it", truncated, true, 2, 2},
      {"no graphic block", empty, false, 0, 0},
      {"not a GIF", png, false, 0, 0},
      {"shorter than its header", Bytes{'G', 'I', 'F', '8'}, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto stream = SplitGif(c.data);
    ASSERT_EQ(stream.has_value(), c.read) << c.what;
    if (!stream) continue;
    EXPECT_EQ(stream->graphic_blocks, c.graphic_blocks) << c.what;
    EXPECT_EQ(stream->frames.size(), c.frames) << c.what;
  }
}

// Renders the widget and reads the result, so the tests check what is painted and not just the
// control's state.
QRgb PixelAt(const AnimatedPicture& picture, int x, int y) {
  return native::WidgetOf(picture)->grab().toImage().pixel(x, y);
}

TEST(AnimatedPicture, PlaysFramesForTheirDurationsOnTheClockAndDisposesAsTheFileSays) {
  os::ManualClock clock;
  // Time moves by Advance alone, so the test needs no waiting. Declared after the clock and before
  // the picture, the override ends after the picture is destroyed and before the clock is.
  os::ScopedClockOverride use(clock);
  test_support::ParentWindow parent;
  AnimatedPicture picture;
  ASSERT_TRUE(picture.Create(&parent, 2006, "", Rect::FromSize(0, 0, 40, 40)));
  ASSERT_TRUE(picture.Load(ThreeFrames()));
  EXPECT_EQ(picture.GetSize(), (Size{4, 4}));
  // The control has shrunk from 40 x 40 to the size of the picture.
  EXPECT_EQ(picture.GetClientSize(), (Size{4, 4}));
  EXPECT_FALSE(picture.Draw());  // an animation starts; nothing to report as drawn
  EXPECT_TRUE(picture.IsPlaying());
  const QRgb red = qRgb(0xFF, 0, 0);
  const QRgb blue = qRgb(0, 0, 0xFF);
  // No frame draws at (2, 0), so this pixel gives the bare background to compare with.
  const QRgb background = PixelAt(picture, 2, 0);
  EXPECT_EQ(PixelAt(picture, 0, 0), red);
  struct Step {
    uint64_t advance_ms;
    int frame;
  };
  // The steps stop just short of a change and then reach it: frame 1 comes at 100 ms, frame 2 at
  // 600 and frame 0 again at 700.
  const Step steps[] = {{99, 0}, {1, 1}, {499, 1}, {1, 2}, {100, 0}};
  for (const Step& step : steps) {
    clock.Advance(step.advance_ms);
    // Moving the clock paints nothing by itself; the frame change is handled while messages are
    // processed.
    ProcessPendingMessages();
    EXPECT_EQ(picture.CurrentFrame(), step.frame) << "after " << step.advance_ms;
    if (step.frame == 1) {
      EXPECT_EQ(PixelAt(picture, 0, 0), background);  // frame 0 restored the background
      EXPECT_EQ(PixelAt(picture, 1, 2), blue);
    }
    if (step.frame == 2) {
      EXPECT_NE(PixelAt(picture, 1, 2), blue);  // frame 1 restored what lay under it
    }
  }
  picture.Stop();
  // Longer than the whole 700 ms cycle, so time enough for several frame changes had the animation
  // kept running.
  clock.Advance(1000);
  ProcessPendingMessages();
  EXPECT_EQ(picture.CurrentFrame(), 0);
  EXPECT_FALSE(picture.IsPlaying());
}

TEST(AnimatedPicture, AStillPictureIsDrawnAtOnceAndBadDataLeavesTheControlEmpty) {
  test_support::ParentWindow parent;
  AnimatedPicture picture;
  ASSERT_TRUE(picture.Create(&parent, 10001, "", Rect::FromSize(0, 0, 40, 40)));
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // PNG is lossless, so the colour can be compared exactly after decoding.
  image.save(&buffer, "PNG");
  ASSERT_TRUE(picture.Load(Bytes(png.begin(), png.end())));
  EXPECT_TRUE(picture.Draw());
  EXPECT_FALSE(picture.IsAnimated());
  EXPECT_EQ(picture.GetSize(), (Size{3, 2}));
  EXPECT_EQ(PixelAt(picture, 2, 1), qRgb(0, 0xFF, 0));
  // A signature with almost nothing after it fails to load, and the green picture loaded before
  // must be gone too.
  EXPECT_FALSE(picture.Load(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}));
  EXPECT_EQ(picture.FrameCount(), 0);
  EXPECT_FALSE(picture.Draw());
}

}  // namespace
}  // namespace ui
