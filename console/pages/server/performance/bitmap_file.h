#pragma once

#include <string>

namespace ui {
class Image;
}

// A picture as the bytes of an uncompressed 24-bit bitmap file: the 14-byte file header and the
// 40-byte information header (little-endian), then the rows bottom-up, each padded to a multiple
// of 4 bytes, blue, green, red per pixel. Empty for a null picture. Any thread.
std::string BitmapFileBytes(const ui::Image& image);
