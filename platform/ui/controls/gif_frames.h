#pragma once

// Splitting of a GIF89a stream into one-frame GIF streams, with each frame's place, delay and
// disposal method, so that an animation can be played frame by frame.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ui {

// One frame, as a complete one-frame GIF stream: the source's header, logical screen
// descriptor and global colour table, the frame's graphic control extension (if any) with the
// blocks up to and including its image, and the trailer.
struct GifFrame {
  std::vector<uint8_t> data;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  // Hundredths of a second as stored, or kNoDelay when the frame has no graphic control
  // extension.
  uint32_t delay = 0;
  // Bits 2 to 4 of the graphic control extension's packed byte (2: restore the background,
  // 3: restore what was under the frame).
  uint32_t disposal = 0;
};

inline constexpr uint32_t kGifNoDelay = 0xFFFFFFFF;

struct GifStream {
  int width = 0;   // logical screen
  int height = 0;
  uint32_t global_color_table_size = 0;  // bytes
  int graphic_blocks = 0;
  // Filled only when there is more than one graphic block (an animation).
  std::vector<GifFrame> frames;
};

// Reads the stream; nullopt when it does not begin with "GIF", is shorter than its header and
// descriptors, or has no graphic block. Every length is checked against the data: a block that
// would run past the end ends the splitting with the frames found before it.
std::optional<GifStream> SplitGif(std::span<const uint8_t> data);

// The time a frame stays: its delay in milliseconds, 100 ms when it is below 5 hundredths or
// the frame has no delay.
uint32_t GifFrameDurationMs(const GifFrame& frame);

}  // namespace ui
