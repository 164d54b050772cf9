/*
 * Exercises image creation from the block layout up to whole requests, against real files in a
 * temporary directory mapped as drive C. The block layout test is pure arithmetic and needs no
 * disk. The others share a fixture whose folder table offers the same directory twice, once with
 * the right to create and once without. They pass a path through CheckImagePath, hand the accepted
 * result to CreateRequestedImage, and then look at the host files to see what was made or left
 * alone.
 */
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

// Compares the offsets as a whole list, so a missing, extra or misplaced block fails, and checks
// the length of each block separately.
TEST(ZeroingBlocksTest, BlocksFollowTheChosenZeroing) {
  struct Case {
    uint64_t size;
    bool shortcut;
    bool deferred;
    std::vector<uint64_t> offsets;
    uint32_t length;
  };
  // With the shortcut, 1024 MiB gets its second block at 1024 - 1 = 1023 MiB. At 300 MiB the steps
  // 0, 128 and 256 MiB are followed by a block ending at the size. At exactly 256 MiB the step at
  // 256 MiB would start at the end, so only the closing block is left there. A file of 32768 bytes
  // is smaller than one block and gets a single shortened one.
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

// Each test gets a fresh directory and its own mapping of drive C, so the Windows paths in the
// tests lead to files that vanish with the fixture.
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
    // Copied after entry 0 is filled, so both aliases name the same directory and extension and
    // differ only in rights. A refusal through "nocreate" can then only come from the missing
    // create right.
    table_.entries[1] = table_.entries[0];
    table_.entries[1].alias = "nocreate";
    table_.entries[1].rights = kFolderMount;
    table_.count = 2;
  }
  void TearDown() override {
    // Unmapped while the directory still exists, so that the drive never points at a removed
    // folder.
    os::VolumeTable::Unmap('C');
    fs::remove_all(root_);
  }
  // The buffer starts as zeros and bytes that a short read does not reach stay zero, so a
  // comparison with zeros says nothing about the file's length; file_size is what checks that.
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
  // At 3 MiB the shortcut writes the first and the last MiB, which leaves the middle one as the
  // unwritten range to read back.
  ASSERT_TRUE(CreateRawFile("C:\\images\\flat.img", 3 * kMiB, kImageValidDataShortcut));
  const fs::path flat = root_ / "images" / "flat.img";
  EXPECT_EQ(fs::file_size(flat), 3 * kMiB);
  // Each shortcut block starts with its own offset and the mark; all else is zero.
  std::vector<uint8_t> last = Read(flat, 2 * kMiB, 16);
  // The last block lies at 2 MiB = 0x200000, whose little-endian bytes are 00 00 20 00, so byte 2
  // holds 0x20.
  EXPECT_EQ(last[2], 0x20);
  // Eight bytes are compared for seven letters: the terminating zero of the mark counts too.
  EXPECT_EQ(std::memcmp(last.data() + 8, "RDS_IMG", 8), 0);
  EXPECT_EQ(Read(flat, kMiB, kMiB), std::vector<uint8_t>(kMiB, 0));

  // Deferred initialisation writes only the first 64 KiB, so the next 64 KiB must read as zeros.
  ASSERT_TRUE(CreateRawFile("C:\\images\\deferred.img", 2 * kMiB, kImageDeferredInit));
  const auto text = Read(root_ / "images" / "deferred.img", 0, 16);
  EXPECT_EQ(std::string(text.begin(), text.end()), "RDS_IMG NOT INIT");
  EXPECT_EQ(Read(root_ / "images" / "deferred.img", 65536, 65536), std::vector<uint8_t>(65536, 0));

  // An existing file is never overwritten; the failure leaves it alone.
  EXPECT_FALSE(CreateRawFile("C:\\images\\flat.img", kMiB, 0));
  // The refused call asked for 1 MiB; an unchanged 3 MiB shows that the file was neither truncated
  // nor deleted.
  EXPECT_EQ(fs::file_size(flat), 3 * kMiB);
}

TEST_F(ImageCreationTest, RequestsCheckTheFolderAndMakeSparseOrFlatImages) {
  ConfinedPath full;
  EXPECT_EQ(CheckImagePath(table_, "images\\a|b.img", &full), "Failed: operation cannot be completed.");
  EXPECT_EQ(CheckImagePath(table_, "C:\\images\\a|b.img", &full), "Failed: operation cannot be completed.");
  // The colon after the drive is allowed, but a second one is refused as an invalid path and not
  // by the character check.
  EXPECT_EQ(CheckImagePath(table_, "C:\\images\\a:b.img", &full), "Failed: invalid path provided");
  EXPECT_EQ(CheckImagePath(table_, "nocreate\\a.img", &full), "Failed : insufficient rights");
  EXPECT_EQ(CheckImagePath(table_, "images\\a.vhd", &full),
            "Failed: file has invalid extension. Allowed extensions are: 'img'");
  EXPECT_EQ(CheckImagePath(table_, "else\\a.img", &full), "Failed: invalid path provided");
  EXPECT_EQ(CheckImagePath(table_, "images\\..\\..\\a.img", &full),
            "Failed: invalid path provided");
  // All the refusals above shared this object, so its being empty shows that a refused path leaves
  // the result untouched.
  EXPECT_TRUE(full.full.empty());
  EXPECT_EQ(CheckImagePath(table_, "images\\sparse.img", &full), "");
  EXPECT_EQ(full.full, "C:\\images\\sparse.img");
  // The temporary directory may itself be reached through a link, so the expected host path is
  // built from its canonical form.
  EXPECT_EQ(full.host, fs::canonical(root_ / "images").string() + "/sparse.img");
  // The folder's own directory names it as well as its alias does.
  ConfinedPath direct;
  EXPECT_EQ(CheckImagePath(table_, "C:\\images\\sparse.img", &direct), "");
  EXPECT_EQ(direct.host, full.host);

  ImageParameters sparse;
  ASSERT_TRUE(ReadImageParameter(sparse, "size", "2"));
  ASSERT_TRUE(ReadImageParameter(sparse, "Password", "never-logged"));
  EXPECT_FALSE(ReadImageParameter(sparse, "Other", "x"));
  // "Size" and "Password" add no flags; these two come from flat and zero_out being false.
  EXPECT_EQ(sparse.Flags(), kImageSparse | kImageValidDataShortcut);
  EXPECT_EQ(CreateRequestedImage(full, sparse), "Completed");
  EXPECT_EQ(fs::file_size(root_ / "images" / "sparse.img"), 2 * kMiB);
  EXPECT_EQ(CreateRequestedImage(full, sparse), "Failed: file already exists");

  // The copy keeps the size of 2 megabytes, so only the kind of image changes.
  ImageParameters flat = sparse;
  ReadImageParameter(flat, "Flat", "yes");
  ReadImageParameter(flat, "ZeroOut", "TRUE");
  // "yes" and "TRUE" both have to read as true, or the sparse or the shortcut flag would remain.
  EXPECT_EQ(flat.Flags(), 0u);
  ASSERT_EQ(CheckImagePath(table_, "images\\flat.img", &full), "");
  EXPECT_EQ(CreateRequestedImage(full, flat), "Completed");
  EXPECT_EQ(Read(root_ / "images" / "flat.img", 0, 2 * kMiB), std::vector<uint8_t>(2 * kMiB, 0));

  ImageParameters huge = flat;
  huge.size_mb = 1ull << 30;  // a petabyte: more than any test disk has free
  ASSERT_EQ(CheckImagePath(table_, "images\\huge.img", &full), "");
  EXPECT_EQ(CreateRequestedImage(full, huge), "Failed: There is not enough space on the disk.");

  // The same kind of refusal has two codes: 87 on a network path, 50 on a drive.
  EXPECT_EQ(CreateNewImage("\\\\server\\share\\e.img", kMiB, kImageSparse | kImageEncrypted, "", ""), 87u);
  EXPECT_EQ(CreateNewImage("C:\\images\\e.img", kMiB, kImageSparse | kImageCompressed, "", ""), 50u);
  EXPECT_FALSE(fs::exists(root_ / "images" / "e.img"));
}

// A size is a number of megabytes whose bytes fit: anything else is refused and makes nothing,
// never a smaller image than asked for.
TEST_F(ImageCreationTest, SizesThatAreNoNumberOrDoNotFitAreRefused) {
  struct Case {
    const char* size;
    const char* answer;
  };
  // The first size is the largest the parser takes, so the disk refuses it and not the check of
  // the number. 18446744073709551617 is 2^64 + 1, which would wrap to 1 in 64 bits. The last has
  // 40 digits, of which the answer repeats 32.
  const Case cases[] = {
      {"17592186044415", "Failed: There is not enough space on the disk."},  // 2^64 - 1 MiB bytes
      {"17592186044416", "Failed: invalid image size '17592186044416'."},  // 2^64 bytes
      {"17592186044417", "Failed: invalid image size '17592186044417'."},  // wrapped to 1 MiB
      {"18446744073709551617", "Failed: invalid image size '18446744073709551617'."},
      {"4x", "Failed: invalid image size '4x'."},
      {"-1", "Failed: invalid image size '-1'."},
      {"", "Failed: invalid image size ''."},
      {"9999999999999999999999999999999999999999",
       "Failed: invalid image size '99999999999999999999999999999999'."},  // the answer shows the start
  };
  for (const Case& c : cases) {
    ImageParameters parameters;
    ReadImageParameter(parameters, "Flat", "yes");  // so the free space is checked first
    // True even for the sizes to be refused, because the name is known; the refusal shows only in
    // the answer of CreateRequestedImage.
    ASSERT_TRUE(ReadImageParameter(parameters, "Size", c.size));
    ConfinedPath accepted;
    ASSERT_EQ(CheckImagePath(table_, "images\\sized.img", &accepted), "");
    EXPECT_EQ(CreateRequestedImage(accepted, parameters), c.answer) << c.size;
    // All cases use one path, so a file left by one would turn the next answer into "file already
    // exists".
    EXPECT_FALSE(fs::exists(root_ / "images" / "sized.img")) << c.size;
  }
}

// A link inside the image folder takes no image outside it, neither through a folder it
// names nor as the image's own name.
TEST_F(ImageCreationTest, ImagesAreNeverMadeThroughALinkLeadingOutOfTheFolder) {
  // The link's target lies on the mapped drive but beside the image folder, so only confinement to
  // the folder can refuse it.
  fs::create_directories(root_ / "outside");
  fs::create_directory_symlink(root_ / "outside", root_ / "images" / "away");
  // The target does not exist, so opening the link would report a missing file, as for a free
  // name, while creating through it could make the file outside.
  fs::create_symlink(root_ / "outside" / "new.img", root_ / "images" / "dangling.img");
  for (const char* path : {"images\\away\\new.img", "images\\dangling.img"}) {
    ConfinedPath accepted;
    EXPECT_EQ(CheckImagePath(table_, path, &accepted), "Failed: invalid path provided") << path;
  }
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
}

}  // namespace
}  // namespace duplane
