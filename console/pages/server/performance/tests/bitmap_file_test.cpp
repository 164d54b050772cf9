// The bitmap file of a picture: its headers as laid out, rows bottom-up in blue, green, red,
// padded to four bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/pages/server/performance/bitmap_file.h"
#include "platform/ui/images/image.h"

namespace {

// A 3 x 2 PNG: red, green, blue on the top row; (10,20,30), (40,50,60), (70,80,90) below.
constexpr uint8_t kThreeByTwo[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xf1,
    0x4d, 0x00, 0x00, 0x00, 0x17, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xc0,
    0x00, 0xc1, 0x5c, 0x22, 0x72, 0x1a, 0x46, 0x36, 0x6e, 0x01, 0x51, 0x00, 0x33, 0x59, 0x04, 0xc0,
    0xe4, 0x24, 0x98, 0xcb, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Assembles a little-endian number by walking from the last byte down to the first, so the bytes
// 0x42 0x4D give 0x4D42. The cast to uint8_t matters where char is signed: a byte such as 0xff
// would otherwise be sign-extended and overwrite the higher bits.
uint32_t Read(const std::string& bytes, std::size_t offset, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  return value;
}

TEST(BitmapFile, AThreeByTwoPictureGivesTheLaidOutHeadersAndPaddedRowsBottomUp) {
  const ui::Image picture = ui::Image::Decode(kThreeByTwo);
  ASSERT_FALSE(picture.IsNull());
  const std::string bytes = BitmapFileBytes(picture);
  ASSERT_EQ(bytes.size(), 78u) << "54 + 2 rows of 9 bytes padded to 12";
  struct Field {
    std::size_t offset;
    int size;
    uint32_t value;
  };
  // The fields adjoin one another from offset 0 to 54, so every header byte is checked. The 24 at
  // offset 34 is the padded pixel data, 2 rows of 12 bytes.
  for (const Field& f : {Field{0, 2, 0x4D42}, Field{2, 4, 78}, Field{6, 4, 0}, Field{10, 4, 54}, Field{14, 4, 40},
                         Field{18, 4, 3}, Field{22, 4, 2}, Field{26, 2, 1}, Field{28, 2, 24}, Field{30, 4, 0},
                         Field{34, 4, 24}, Field{38, 4, 0}, Field{42, 4, 0}, Field{46, 4, 0}, Field{50, 4, 0}}) {
    EXPECT_EQ(Read(bytes, f.offset, f.size), f.value) << "at " << f.offset;
  }
  const std::string bottom = bytes.substr(54, 12);
  const std::string top = bytes.substr(66, 12);
  // The length is passed explicitly because the literals contain zero bytes, at which a plain C
  // string would end. The pixel (10,20,30) is stored as 1e 14 0a, blue first.
  EXPECT_EQ(bottom, std::string("\x1e\x14\x0a\x3c\x32\x28\x5a\x50\x46\0\0\0", 12));
  EXPECT_EQ(top, std::string("\0\0\xff\0\xff\0\xff\0\0\0\0\0", 12));
  // A null picture yields no bytes at all, not a header without pixels.
  EXPECT_TRUE(BitmapFileBytes(ui::Image()).empty());
}

}  // namespace
