// Feeds arbitrary bytes to the GIF splitter, as a damaged or hostile picture would bring them:
// every frame it cuts out must lie within the data and be a whole stream of its own, and every
// frame's duration must be readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/ui/controls/gif_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto stream = ui::SplitGif(std::span(data, size));
  if (!stream) return 0;
  for (const ui::GifFrame& frame : stream->frames) {
    // Header, screen descriptor, colour table and trailer at least.
    if (frame.data.size() < 14 + stream->global_color_table_size || frame.data.back() != 0x3B) std::abort();
    if (frame.data.size() > size + 1) std::abort();
    ui::GifFrameDurationMs(frame);
  }
  return 0;
}
