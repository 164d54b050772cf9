// Growing an image file: a sparse image grows as a hole whatever the disk holds, a flat one stays
// flat, and growth of a flat one past the disk's free space is refused before anything is
// allocated, the file as it was.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/image_device/disk/image_file.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"

namespace image_device {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kExtendedImageHeader = 4096;
constexpr uint64_t kExtendedImageBytes = 1 << 20;

class ImageFileExtendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/image-extend-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = (folder_ / "disk.img").string();
  }
  void TearDown() override {
    image_.Close();
    fs::remove_all(folder_);
  }
  // A new image of kExtendedImageBytes after its header, every byte allocated or none.
  void Make(bool flat) {
    os::File file;
    ASSERT_EQ(file.Open(path_, os::kAccessReadWrite, os::kShareRead, os::FileDisposition::kCreateNew),
              os::kErrorSuccess);
    ASSERT_EQ(flat ? file.Allocate(kExtendedImageHeader + kExtendedImageBytes) : file.SetEnd(kExtendedImageHeader + kExtendedImageBytes),
              os::kErrorSuccess);
    file.Close();
    ASSERT_EQ(image_.Open({path_, kExtendedImageHeader, false, false}), os::kErrorSuccess);
  }
  uint64_t Allocated() {
    os::File file;
    EXPECT_EQ(file.Open(path_, os::kAccessRead, os::kShareRead | os::kShareWrite, os::FileDisposition::kOpenExisting),
              os::kErrorSuccess);
    uint64_t bytes = 0;
    EXPECT_EQ(file.AllocatedSize(&bytes), os::kErrorSuccess);
    return bytes;
  }
  uint64_t DiskBytes() {
    os::DiskSpace space;
    EXPECT_EQ(os::QueryDiskSpace(folder_.string(), &space), os::kErrorSuccess);
    return space.total;
  }

  fs::path folder_;
  std::string path_;
  ImageFile image_;
};

TEST_F(ImageFileExtendTest, ASparseImageGrowsAsAHoleAndAFlatOneStaysFlatWithinTheFreeSpace) {
  // More than the whole disk, rounded to whole blocks: a flat image cannot take it, whatever
  // the other programs on the disk free meanwhile (its free space is no fixed figure).
  const uint64_t past_free = (DiskBytes() / 512 + 4096) * 512;
  const struct {
    const char* name;
    bool flat;
    uint64_t grow;
    os::ErrorCode expected;
  } cases[] = {
      {"sparse by 1 MiB", false, 1 << 20, os::kErrorSuccess},
      {"sparse past the free space", false, past_free, os::kErrorSuccess},
      {"flat by 1 MiB", true, 1 << 20, os::kErrorSuccess},
      {"flat past the free space", true, past_free, os::kErrorDiskFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    image_.Close();
    fs::remove(path_);
    ASSERT_NO_FATAL_FAILURE(Make(c.flat));
    const uint64_t before = Allocated();
    ASSERT_EQ(image_.Extend(c.grow), c.expected);
    const uint64_t grown = c.expected == os::kErrorSuccess ? c.grow : 0;
    EXPECT_EQ(image_.blocks(), (kExtendedImageBytes + grown) / 512);
    EXPECT_EQ(fs::file_size(path_), kExtendedImageHeader + kExtendedImageBytes + grown);
    if (c.flat) {
      EXPECT_GE(Allocated(), kExtendedImageHeader + kExtendedImageBytes + grown) << "the new part is on the disk";
    } else {
      EXPECT_EQ(Allocated(), before) << "a hole takes no space";
    }
  }
}

}  // namespace
}  // namespace image_device
