/*
 * Serialises an image into one byte string by sending the header fields through Put in file order
 * and then copying the pixel rows from last to first. The numbers beside the Put calls are byte
 * offsets, so a field added, dropped or resized shifts everything behind it and makes
 * kPixelsOffset wrong. A null image returns before any byte is written.
 */
#include "console/pages/server/performance/bitmap_file.h"

#include <cstdint>
#include <vector>

#include "platform/ui/images/image.h"
#include "platform/ui/images/window_capture.h"

namespace {

// The layout of the two headers.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelsOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr uint16_t kPlanes = 1;
constexpr uint16_t kBitsPerPixel = 24;
constexpr uint32_t kNoCompression = 0;

// Writes the low `size` bytes of value, lowest first, whatever the machine's own byte order:
// 0x4D42 with size 2 gives 0x42 and then 0x4D.
void Put(std::string& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string BitmapFileBytes(const ui::Image& image) {
  if (image.IsNull()) return {};
  const auto width = static_cast<uint32_t>(image.size().width);
  const auto height = static_cast<uint32_t>(image.size().height);
  // Rounds a row up to a multiple of 4: 5 pixels take 15 bytes, so stride is 16 and one zero byte
  // is appended after each row.
  const uint32_t stride = (width * 3 + 3) / 4 * 4;
  const uint32_t imageSize = stride * height;
  std::string bytes;
  bytes.reserve(kPixelsOffset + imageSize);
  Put(bytes, kBitmapType, 2);                  // 0 type
  Put(bytes, kPixelsOffset + imageSize, 4);    // 2 file size
  Put(bytes, 0, 2);                            // 6 reserved
  Put(bytes, 0, 2);                            // 8 reserved
  Put(bytes, kPixelsOffset, 4);                // 10 offset of the pixels
  Put(bytes, kInfoHeaderSize, 4);              // 14 header size
  Put(bytes, width, 4);                        // 18 width
  Put(bytes, height, 4);                       // 22 height, positive: rows bottom-up
  Put(bytes, kPlanes, 2);                      // 26 planes
  Put(bytes, kBitsPerPixel, 2);                // 28 bits per pixel
  Put(bytes, kNoCompression, 4);               // 30 compression
  Put(bytes, imageSize, 4);                    // 34 image size
  for (int i = 0; i < 4; ++i) Put(bytes, 0, 4);  // 38 resolution (2), colours used, important colours
  // The test comes before the decrement, so the unsigned row still visits 0 and then stops without
  // wrapping.
  for (uint32_t row = height; row-- > 0;) {
    const std::vector<uint32_t> pixels = ui::ImageRowArgb(image, static_cast<int>(row));
    for (const uint32_t argb : pixels) {
      bytes.push_back(static_cast<char>(argb & 0xFF));
      bytes.push_back(static_cast<char>((argb >> 8) & 0xFF));
      bytes.push_back(static_cast<char>((argb >> 16) & 0xFF));
    }
    bytes.append(stride - width * 3, '\0');
  }
  return bytes;
}
