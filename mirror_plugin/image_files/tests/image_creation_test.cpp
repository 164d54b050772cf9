#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "mirror_plugin/browser/image_folders.h"
#include "mirror_plugin/image_files/image_creation.h"
#include "mirror_plugin/image_files/image_request.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

namespace fs = std::filesystem;
constexpr uint64_t kMiB = 1048576;

TEST(ZeroingBlocksTest, BlocksFollowTheChosenZeroing) {
  struct Case {
    uint64_t size;
    bool shortcut;
    bool deferred;
    std::vector<uint64_t> offsets;
    uint32_t length;
  };
  const Case cases[] = {
      {1024 * kMiB, true, false, {0, 1023 * kMiB}, 1048576},
      {300 * kMiB, false, false, {0, 128 * kMiB, 256 * kMiB, 300 * kMiB - 65536}, 65536},
      {256 * kMiB, false, false, {0, 128 * kMiB, 256 * kMiB - 65536}, 65536},
      {300 * kMiB, false, true, {0}, 65536},
      {32768, false, false, {0}, 32768},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> offsets;
    for (const ZeroingBlock& b : ZeroingBlocks(c.size, c.shortcut, c.deferred)) {
      offsets.push_back(b.offset);
      EXPECT_EQ(b.length, c.length) << c.size;
    }
    EXPECT_EQ(offsets, c.offsets) << c.size << (c.shortcut ? " shortcut" : "");
  }
}

class ImageCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duplane-images-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    fs::create_directories(root_ / "images");
    ASSERT_EQ(os::VolumeTable::Map('C', root_.string()), os::kErrorSuccess);
    table_.entries[0].path = "C:\\images";
    table_.entries[0].rights = kFolderCreate;
    table_.entries[0].alias = "images";
    table_.entries[0].extensions = "img";
    table_.entries[1] = table_.entries[0];
    table_.entries[1].alias = "nocreate";
    table_.entries[1].rights = kFolderMount;
    table_.count = 2;
  }
  void TearDown() override {
    os::VolumeTable::Unmap('C');
    fs::remove_all(root_);
  }
  std::vector<uint8_t> Read(const fs::path& path, uint64_t offset, size_t size) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return bytes;
  }

  fs::path root_;
  ImageFolderTable table_;
};

TEST_F(ImageCreationTest, FlatImagesAreReservedAndReadZerosBesideTheirMarks) {
  ASSERT_TRUE(CreateRawFile("C:\\images\\flat.img", 3 * kMiB, kImageValidDataShortcut));
  const fs::path flat = root_ / "images" / "flat.img";
  EXPECT_EQ(fs::file_size(flat), 3 * kMiB);
  // Each shortcut block starts with its own offset and the mark; all else is zero.
  std::vector<uint8_t> last = Read(flat, 2 * kMiB, 16);
  EXPECT_EQ(last[2], 0x20);
  EXPECT_EQ(std::memcmp(last.data() + 8, "RDS_IMG", 8), 0);
  EXPECT_EQ(Read(flat, kMiB, kMiB), std::vector<uint8_t>(kMiB, 0));

  ASSERT_TRUE(CreateRawFile("C:\\images\\deferred.img", 2 * kMiB, kImageDeferredInit));
  const auto text = Read(root_ / "images" / "deferred.img", 0, 16);
  EXPECT_EQ(std::string(text.begin(), text.end()), "RDS_IMG NOT INIT");
  EXPECT_EQ(Read(root_ / "images" / "deferred.img", 65536, 65536), std::vector<uint8_t>(65536, 0));

  // An existing file is never overwritten; the failure leaves it alone.
  EXPECT_FALSE(CreateRawFile("C:\\images\\flat.img", kMiB, 0));
  EXPECT_EQ(fs::file_size(flat), 3 * kMiB);
}

TEST_F(ImageCreationTest, RequestsCheckTheFolderAndMakeSparseOrFlatImages) {
  std::string full;
  EXPECT_EQ(CheckImagePath(table_, "images\\a|b.img", &full), "Failed: operation cannot be completed.");
  EXPECT_EQ(CheckImagePath(table_, "nocreate\\a.img", &full), "Failed : insufficient rights");
  EXPECT_EQ(CheckImagePath(table_, "images\\a.vhd", &full),
            "Failed: file has invalid extension. Allowed extensions are: 'img'");
  EXPECT_EQ(CheckImagePath(table_, "else\\a.img", &full), "Failed: invalid path provided");
  EXPECT_TRUE(full.empty());
  EXPECT_EQ(CheckImagePath(table_, "images\\sparse.img", &full), "");
  EXPECT_EQ(full, "C:\\images\\sparse.img");

  ImageParameters sparse;
  ASSERT_TRUE(ReadImageParameter(sparse, "size", "2"));
  ASSERT_TRUE(ReadImageParameter(sparse, "Password", "never-logged"));
  EXPECT_FALSE(ReadImageParameter(sparse, "Other", "x"));
  EXPECT_EQ(sparse.Flags(), kImageSparse | kImageValidDataShortcut);
  EXPECT_EQ(CreateRequestedImage(full, sparse), "Completed");
  EXPECT_EQ(fs::file_size(root_ / "images" / "sparse.img"), 2 * kMiB);
  EXPECT_EQ(CreateRequestedImage(full, sparse), "Failed: file already exists");

  ImageParameters flat = sparse;
  ReadImageParameter(flat, "Flat", "yes");
  ReadImageParameter(flat, "ZeroOut", "TRUE");
  EXPECT_EQ(flat.Flags(), 0u);
  EXPECT_EQ(CreateRequestedImage("C:\\images\\flat.img", flat), "Completed");
  EXPECT_EQ(Read(root_ / "images" / "flat.img", 0, 2 * kMiB), std::vector<uint8_t>(2 * kMiB, 0));

  ImageParameters huge = flat;
  huge.size_mb = 1ull << 30;  // a petabyte: more than any test disk has free
  EXPECT_EQ(CreateRequestedImage("C:\\images\\huge.img", huge),
            "Failed: There is not enough space on the disk.");

  EXPECT_EQ(CreateNewImage("\\\\server\\share\\e.img", kMiB, kImageSparse | kImageEncrypted, "", ""), 87u);
  EXPECT_EQ(CreateNewImage("C:\\images\\e.img", kMiB, kImageSparse | kImageCompressed, "", ""), 50u);
  EXPECT_FALSE(fs::exists(root_ / "images" / "e.img"));
}

}  // namespace
}  // namespace duplane
