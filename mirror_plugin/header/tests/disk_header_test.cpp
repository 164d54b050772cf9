/*
 * Exercises the disk header block in memory and through its file: creation, the round trip, what
 * the reader refuses, the records of parameters and images, and copying. Blocks travel from a
 * builder through WriteBlock into a file of the fixture, where a test may edit the bytes before
 * ReadBlock loads them again. Calls that can grow a block take the address of its pointer, so
 * those tests hold a raw pointer and destroy the block themselves. Failures are checked by their
 * code, either returned or left as the thread's last error.
 */
#include "mirror_plugin/header/disk_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/header/tests/disk_test_blocks.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "platform/os/file.h"

namespace duplane {
namespace {

// Blocks are freed by DiskHeader_Destroy, so the smart pointer needs this deleter in place of
// delete.
struct BlockFree {
  void operator()(LVDSK_HEADER* block) const { DiskHeader_Destroy(block); }
};
using Block = std::unique_ptr<LVDSK_HEADER, BlockFree>;

class DiskHeaderTest : public testing::HeaderFixture {
 protected:
  // Writes `block` to a new file and returns its bytes.
  std::string WriteBlock(LVDSK_HEADER* block, const std::string& name = "disk.lvdsk") {
    os::File file;
    EXPECT_EQ(file.Open(Host(name).string(), os::kAccessReadWrite, os::kShareRead,
                        os::FileDisposition::kCreateAlways),
              os::kErrorSuccess);
    EXPECT_EQ(DiskHeader_WriteFile(block, &file), 0u);
    file.Close();
    return Read(name);
  }
  // Reads the file back; null with the last error.
  Block ReadBlock(const std::string& name = "disk.lvdsk") {
    os::File file;
    EXPECT_EQ(file.Open(Host(name).string(), os::kAccessRead, os::kShareRead,
                        os::FileDisposition::kOpenExisting),
              os::kErrorSuccess);
    return Block(DiskHeader_ReadFile(&file));
  }
  // A block whose check value is fresh after `change` edited its bytes.
  std::string Rehashed(std::string bytes) {
    // `bytes` is the function's own copy, so the caller's text stays unedited. With a fresh check
    // value an edited field gets past the hash, and a refusal has to come from the checks of the
    // fields themselves.
    auto* header = reinterpret_cast<LVDSK_HEADER*>(bytes.data());
    uint8_t check[32];
    EXPECT_EQ(DiskHeader_ComputeHash(header, check), 0u);
    std::memcpy(header->check, check, sizeof check);
    return bytes;
  }
};

TEST_F(DiskHeaderTest, ABlockWithoutImagesAndItsFileRoundTrip) {
  Block block(DiskHeader_Create(3, 0));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->image_offset, 0u);
  EXPECT_EQ(DiskHeader_ImagesBegin(block.get()), nullptr);
  EXPECT_EQ(DiskHeader_ImageAt(block.get(), 0), nullptr);
  EXPECT_EQ(os::ThreadError(), 87u);
  EXPECT_EQ(block->length, 304u);
  EXPECT_EQ(std::memcmp(block->signature, "LVS_DISK", 8), 0);

  const std::string bytes = WriteBlock(block.get());
  EXPECT_EQ(bytes.size(), 512u);
  Block read = ReadBlock();
  ASSERT_TRUE(read) << os::ThreadError();
  EXPECT_EQ(read->length, 304u);
  EXPECT_EQ(DiskHeader_Capacity(read.get()) >= 512u, true);
  // Only the 304 used bytes are compared; the file was padded to 512, and what follows the used
  // length is not part of the header.
  EXPECT_EQ(std::memcmp(read.get(), block.get(), 304), 0);
}

TEST_F(DiskHeaderTest, TheReaderRefusesEveryFileThatDoesNotAddUp) {
  Block block(testing::MakeMirrorHeader(1));
  ASSERT_TRUE(block);
  const std::string good = WriteBlock(block.get());
  const uint32_t used = block->length;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Flips one bit and leaves the check value stale.
  auto changed = [&](size_t offset) {
    std::string bytes = good;
    bytes[offset] ^= 0x01;
    return bytes;
  };
  // Overwrites a 32-bit field, and with `rehash` makes the check value match again so that only
  // the range checks can object.
  auto field = [&](size_t offset, uint32_t value, bool rehash) {
    std::string bytes = good;
    std::memcpy(&bytes[offset], &value, sizeof value);
    return rehash ? Rehashed(bytes) : bytes;
  };
  // The two short files fail at different points: 255 bytes are one less than the fixed area,
  // while 300 bytes hold all of it but not the arrays behind it.
  const Case cases[] = {
      {"empty", ""},
      {"255 bytes", good.substr(0, 255)},
      {"signature", changed(3)},
      {"byte in the first 16", changed(9)},
      {"byte of the hashed area", changed(200)},
      {"byte of an image's parameters", changed(used - 1)},
      {"used length beyond the file", field(12, uint32_t(good.size() + 1), true)},
      {"used length below the fixed area", field(12, 100, true)},
      {"image array beyond the used length", field(176, 100000, true)},
      {"image array inside the fixed area", field(180, 16, true)},
      {"parameter array beyond the used length", field(188, used - 8, true)},
      {"truncated after the fixed area", good.substr(0, 300)},
  };
  for (const Case& c : cases) {
    Write("bad.lvdsk", c.bytes);
    // Cleared for each case, so the 13 below cannot be left over from the one before.
    os::SetThreadError(0);
    EXPECT_FALSE(ReadBlock("bad.lvdsk")) << c.name;
    EXPECT_EQ(os::ThreadError(), 13u) << c.name;
  }
  // A changed padding byte behind the used length is not checked.
  std::string padding = good;
  // The file is not rehashed, so its loading shows that the check value does not cover this byte.
  padding[used + 1] = 'x';
  Write("padded.lvdsk", padding);
  EXPECT_TRUE(ReadBlock("padded.lvdsk"));

  // Offsets of custom data and file names are checked too.
  std::string bytes = good;
  auto* header = reinterpret_cast<LVDSK_HEADER*>(bytes.data());
  auto* image = reinterpret_cast<LVDSK_IMAGE*>(bytes.data() + header->image_offset);
  // Ten bytes before the used length leave too little room for the image's name buffer, so it
  // would run past the end. The rehash makes the offset the only thing wrong.
  image[1].name_offset = used - 10;
  Write("name.lvdsk", Rehashed(bytes));
  EXPECT_FALSE(ReadBlock("name.lvdsk"));
}

// The fixed area is read and checked before anything else, so a large file that is no header
// costs a read of 256 bytes; a header is read as far as its used length, never larger than a
// header can be.
TEST_F(DiskHeaderTest, FilesAreReadNoFurtherThanTheirHeaderNeeds) {
  // Writes `start` and then extends the file to `size`. The lambda returns nothing because the
  // ASSERT macros leave a function with a plain return.
  const auto sized = [&](const std::string& name, const std::string& start, uint64_t size) {
    os::File file;
    ASSERT_EQ(file.Open(Host(name).string(), os::kAccessReadWrite, os::kShareRead,
                        os::FileDisposition::kCreateAlways),
              os::kErrorSuccess);
    ASSERT_EQ(file.WriteAt(0, start.data(), start.size()), os::kErrorSuccess);
    ASSERT_EQ(file.SetEnd(size), os::kErrorSuccess);  // sparse: no space used
  };
  // 4 GiB without a signature: the refusal has to come from the fixed area alone.
  sized("huge.lvdsk", "", 0x100000000ull);
  os::SetThreadError(0);
  EXPECT_FALSE(ReadBlock("huge.lvdsk"));
  EXPECT_EQ(os::ThreadError(), 13u);

  // A header at the start of a large file is read alone.
  Block block(testing::MakeMirrorHeader(1));
  ASSERT_TRUE(block);
  const std::string good = WriteBlock(block.get());
  sized("tail.lvdsk", good, uint64_t{3000} << 20);
  Block read = ReadBlock("tail.lvdsk");
  ASSERT_TRUE(read) << os::ThreadError();
  // The file is 3000 MiB long and the block stays under 1 MiB, so its buffer is sized by the
  // header and not by the file.
  EXPECT_LT(DiskHeader_Capacity(read.get()), size_t{1} << 20);

  // A used length past the limit is refused, however well the rest adds up.
  std::string large = good;
  // The file is 512 bytes longer than 16 MiB, its used length says the same and the check value is
  // fresh, which leaves the size limit as the only reason to refuse it.
  large.resize((size_t{16} << 20) + 512, '\0');
  const uint32_t length = uint32_t(large.size());
  std::memcpy(&large[12], &length, sizeof length);
  large = Rehashed(large);
  Write("large.lvdsk", large);
  os::SetThreadError(0);
  EXPECT_FALSE(ReadBlock("large.lvdsk"));
  EXPECT_EQ(os::ThreadError(), 13u);
  // The reader of bytes in memory keeps the same limit.
  EXPECT_EQ(DiskHeader_ReadBytes(large.data(), large.size()), nullptr);
}

TEST_F(DiskHeaderTest, ParametersInitialiseOnceAndHoldTheirValues) {
  Block block(DiskHeader_Create(3, 1));
  // Released because DiskParameter_InitCustom below may replace the block, which the smart pointer
  // would not notice.
  LVDSK_HEADER* raw = block.release();
  LVDSK_PARAMETER* first = DiskHeader_ParameterAt(raw, 0);
  const uint64_t value = 5;
  EXPECT_EQ(DiskParameter_DataSize(first), 0u);
  EXPECT_EQ(os::ThreadError(), 87u);
  ASSERT_EQ(DiskParameter_InitScalar(raw, nullptr, first, kParamActivity, &value), 0u);
  EXPECT_EQ(DiskParameter_DataSize(first), 8u);
  // The two refusals differ: 1247 for a record that is already initialised, 2014 for a free record
  // when another one has the type.
  EXPECT_EQ(DiskParameter_InitScalar(raw, nullptr, first, kParamActivity, &value), 1247u);
  EXPECT_EQ(DiskParameter_InitScalar(raw, nullptr, DiskHeader_ParameterAt(raw, 1), kParamActivity,
                                     &value),
            2014u);

  const uint32_t four = 0xAABBCCDD;
  // All bits are set first, so the next check shows that a 4-byte value also clears the upper half
  // of the 8-byte one.
  first->value = ~uint64_t{0};
  ASSERT_EQ(DiskParameter_SetValue(raw, nullptr, kParamActivity, &four, 4), 0u);
  EXPECT_EQ(first->value, 0xAABBCCDDull);
  const uint8_t nine[9] = {};
  // Nine bytes exceed the 8-byte value, and the line after names a type that has no record.
  EXPECT_EQ(DiskParameter_SetValue(raw, nullptr, kParamActivity, nine, 9), 87u);
  EXPECT_EQ(DiskParameter_SetValue(raw, nullptr, kParamSyncDelay, &four, 4), 1168u);

  // A reservation that outgrows the pages moves the block; offsets still find the records.
  LVDSK_HEADER* before = raw;
  ASSERT_EQ(DiskParameter_InitCustom(&raw, nullptr, DiskHeader_ParameterAt(raw, 1),
                                     kParamReserved20, nullptr, 0, 65536),
            0u);
  // The block has moved, so `first` no longer points into it; from here on the records are looked
  // up again through `raw`.
  EXPECT_NE(raw, before);
  EXPECT_EQ(DiskParameter_Find(DiskHeader_ParametersBegin(raw), DiskHeader_ParametersEnd(raw),
                               kParamActivity)
                ->value,
            0xAABBCCDDull);
  LVDSK_PARAMETER* custom = DiskHeader_ParameterAt(raw, 1);
  EXPECT_EQ(DiskParameter_DataSize(custom), 65536u);
  // The reserved data is the last thing in the block, so the used length ends where it does.
  EXPECT_EQ(raw->length, custom->data_offset + 65536u);
  DiskHeader_Destroy(raw);
}

TEST_F(DiskHeaderTest, ImagesTakeAFileNameBufferAndParametersOnce) {
  LVDSK_HEADER* raw = DiskHeader_Create(3, 2);
  LVDSK_IMAGE* image = DiskHeader_ImageAt(raw, 1);
  ASSERT_EQ(ImageDescriptor_Init(&raw, image, 1, 512, 0, " ", 14), 0u);
  // Fetched again because the initialisation takes `&raw` and may have moved the block.
  image = DiskHeader_ImageAt(raw, 1);
  EXPECT_EQ(image->name_size, 260u);
  EXPECT_EQ(image->parameter_count, 14u);
  EXPECT_EQ(DiskHeader_ImageIndex(raw, image), 1);
  EXPECT_EQ(ImageDescriptor_Init(&raw, image, 1, 512, 0, " ", 14), 1247u);
  LVDSK_IMAGE outside{};
  // A record that lies outside the block's own image array is refused.
  EXPECT_EQ(ImageDescriptor_Init(&raw, &outside, 1, 512, 0, " ", 1), 87u);

  // 259 characters and the terminating zero fill the 260-byte buffer exactly. One more gives 122
  // and leaves the old name in place.
  const std::string fits(259, 'n');
  EXPECT_EQ(ImageDescriptor_SetFileName(raw, image, fits.c_str()), 0u);
  EXPECT_STREQ(ImageDescriptor_FileName(raw, image), fits.c_str());
  const std::string too_long(260, 'n');
  EXPECT_EQ(ImageDescriptor_SetFileName(raw, image, too_long.c_str()), 122u);
  EXPECT_STREQ(ImageDescriptor_FileName(raw, image), fits.c_str());
  // Image 0 has not been initialised yet, so it has no buffer for a name.
  EXPECT_EQ(ImageDescriptor_SetFileName(raw, DiskHeader_ImageAt(raw, 0), "x"), 87u);

  // Copying an image needs the destination's parameters of every type.
  ASSERT_EQ(ImageDescriptor_Init(&raw, DiskHeader_ImageAt(raw, 0), 1, 512, 0, "device", 1), 0u);
  // The source has 14 parameter slots and the destination one, yet the copy succeeds because no
  // source slot has a type to match.
  EXPECT_EQ(
      ImageDescriptor_Copy(raw, DiskHeader_ImageAt(raw, 0), nullptr, DiskHeader_ImageAt(raw, 1)),
      0u);  // slots never initialised carry nothing
  DiskHeader_Destroy(raw);
}

TEST_F(DiskHeaderTest, CopiesCarryTheIdentityButNotTheArrays) {
  Block source(testing::MakeMirrorHeader(2, 1));
  ASSERT_TRUE(source);
  std::memcpy(source->serial, "SERIAL", 6);
  std::memcpy(source->vendor, "VENDOR  ", 8);
  source->reserved64 = 77;
  Block copy(DiskHeader_CreateCopy(source.get(), 3, 2));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->minor_version, 0);
  EXPECT_EQ(copy->reserved64, 77u);
  EXPECT_EQ(copy->disk_size, 2048u);
  EXPECT_STREQ(copy->serial, "SERIAL");
  // The copy has its own image slots, but they start out empty; the source's parameters do not
  // come along.
  EXPECT_EQ(DiskHeader_ImageAt(copy.get(), 1)->parameter_count, 0u);

  LVDSK_HEADER* target = copy.release();
  bool done = false;
  testing::InitPartnerImage(&target, 1, " ", &done);
  ASSERT_TRUE(done);
  const uint64_t priority = 9;
  // The source is image 2 and the destination image 1, so finding partner2's name and priority 9
  // in slot 1 shows that the contents were copied between different positions.
  ASSERT_TRUE(testing::SetValue(source.get(), 2, kParamPriority, &priority, 8));
  ASSERT_TRUE(testing::SetLink(source.get(), 2, kParamDataLinks, 0, "10.0.0.2", 3260, 1));
  ASSERT_EQ(ImageDescriptor_Copy(target, DiskHeader_ImageAt(target, 1), source.get(),
                                 DiskHeader_ImageAt(source.get(), 2)),
            0u);
  LVDSK_IMAGE* copied = DiskHeader_ImageAt(target, 1);
  EXPECT_STREQ(ImageDescriptor_FileName(target, copied), "iqn.2026-12.local.lumivane:partner2");
  EXPECT_EQ(DiskParameter_Find(ImageDescriptor_ParametersBegin(target, copied),
                               ImageDescriptor_ParametersEnd(target, copied), kParamPriority)
                ->value,
            9u);
  // A destination without a record of a source type is refused.
  EXPECT_EQ(ImageDescriptor_Copy(target, DiskHeader_ImageAt(target, 0), source.get(),
                                 DiskHeader_ImageAt(source.get(), 2)),
            87u);
  DiskHeader_Destroy(target);
}

}  // namespace
}  // namespace duplane
