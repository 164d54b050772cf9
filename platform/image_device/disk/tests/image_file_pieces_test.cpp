// A cached write larger than the cache's pieces goes to the file piece by piece: whatever its
// start, its length and the image's inner header, every byte lands where the write put it and
// the bytes around it stay, cached (write-back) or written through.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/image_device/disk/image_file.h"
#include "platform/os/file.h"

namespace image_device {
namespace {

namespace fs = std::filesystem;

// Each case lays out a file of an inner header of 0xee bytes and 2 MiB of one pattern, opens it as
// an image and writes a second pattern over part of it. The same change made to a copy in memory
// gives the bytes the whole image must read back as. Only after the image is closed is the file
// opened directly, to see that the header kept its bytes.
constexpr uint64_t kPiecesImageBytes = 2 << 20;

// `offset` counts from the end of the inner header, not from the start of the file: with header
// 512 and offset 12800, the first byte belongs at file offset 13312.
struct PiecesCase {
  const char* name;
  uint64_t header_bytes;
  uint64_t offset;
  size_t size;
  bool write_back;
};

class ImageFilePiecesTest : public ::testing::TestWithParam<PiecesCase> {
 protected:
  void SetUp() override {
    // An array, not a pointer to the literal, since mkdtemp writes the chosen name over the X's.
    char folder[] = "/tmp/image-pieces-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

// No two bytes 251 apart or less alike, so a piece written one block off shows.
std::vector<uint8_t> PiecesPattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  // One 512-byte block further on, the value differs by 512 % 251 = 10: with seed 7, byte 0 is 7
  // and byte 512 is 17. Seed 101 wraps past 255, which still leaves 251 distinct values.
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i % 251 + seed);
  return bytes;
}

TEST_P(ImageFilePiecesTest, EveryByteLandsWhereTheWritePutIt) {
  const PiecesCase& c = GetParam();
  const std::string path = (folder_ / "disk.img").string();
  const std::vector<uint8_t> before = PiecesPattern(kPiecesImageBytes, 7);
  {
    os::File file;
    ASSERT_EQ(file.Open(path, os::kAccessReadWrite, os::kShareRead, os::FileDisposition::kCreateNew),
              os::kErrorSuccess);
    ASSERT_EQ(file.WriteAt(0, std::vector<uint8_t>(c.header_bytes, 0xee).data(), c.header_bytes),
              os::kErrorSuccess);
    ASSERT_EQ(file.WriteAt(c.header_bytes, before.data(), before.size()), os::kErrorSuccess);
  }
  ImageFile image;
  ASSERT_EQ(image.Open({path, c.header_bytes, false, c.write_back}), os::kErrorSuccess);
  const std::vector<uint8_t> written = PiecesPattern(c.size, 101);
  ASSERT_EQ(image.Write(c.offset, written.data(), written.size()), os::kErrorSuccess);

  std::vector<uint8_t> expected = before;
  std::copy(written.begin(), written.end(), expected.begin() + std::ptrdiff_t(c.offset));
  std::vector<uint8_t> read(kPiecesImageBytes);
  ASSERT_EQ(image.Read(0, read.data(), read.size()), os::kErrorSuccess);
  EXPECT_TRUE(read == expected) << "the blocks read back differ from what was written";
  image.Close();

  os::File file;
  ASSERT_EQ(file.Open(path, os::kAccessRead, os::kShareRead | os::kShareWrite, os::FileDisposition::kOpenExisting),
            os::kErrorSuccess);
  // Starts as zeros, so header bytes that a short read left out would not pass for 0xee.
  std::vector<uint8_t> header(c.header_bytes);
  size_t done = 0;
  ASSERT_EQ(file.ReadAt(0, header.data(), header.size(), &done), os::kErrorSuccess);
  EXPECT_EQ(header, std::vector<uint8_t>(c.header_bytes, 0xee)) << "the inner header was written over";
}

// Offset plus size must stay within kPiecesImageBytes, or the copy into `expected` runs past its
// end; the last row ends exactly there.
INSTANTIATE_TEST_SUITE_P(
    Writes, ImageFilePiecesTest,
    ::testing::Values(
        PiecesCase{"OneMibOnBoundariesCached", 0, 256 << 10, 1 << 20, true},
        PiecesCase{"OffBoundariesUnderAnOddHeaderCached", 512, 3 * 4096 + 512, (600 << 10) + 1536, true},
        PiecesCase{"OffBoundariesWrittenThrough", 4096, 100 * 512, (300 << 10) + 512, false},
        PiecesCase{"WithinOnePieceCached", 512, 130 << 10, 4096, true},
        PiecesCase{"UpToTheLastBlockWrittenThrough", 512, kPiecesImageBytes - (200 << 10), 200 << 10, false}),
    [](const ::testing::TestParamInfo<PiecesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace image_device
