/*
 * Drives a DiskExecutor with hand-built SCSI commands over a temporary image file of one header
 * and 64 blocks, and checks status, sense data, returned bytes, flush counts and the file itself.
 * The fixture creates and opens the file; its Execute wraps a CDB and data in an Issued, runs it
 * and hands it back with the results filled in. Tests look at the image through later commands and
 * through FileBytes, which reads the file past the executor. A test that needs a read-only or
 * write-back image calls Open again, which keeps the file's contents but builds a new executor.
 */
#include "platform/image_device/disk/disk_executor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "platform/image_device/disk/tests/issued_command.h"
#include "platform/image_device/scsi/block_cdb.h"
#include "platform/image_device/scsi/supported_commands.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/wire/vss/vss_command.h"

namespace image_device {
namespace {

namespace fs = std::filesystem;
using ssc::SenseCode;

// Larger than the transfer, WRITE SAME and UNMAP limits set in Open, so those limits can be
// exceeded without leaving the disk.
constexpr uint64_t kBlocks = 64;
// Blocks start after this many bytes, so LBA n lies at kHeader + n * kBlockSize: with 512-byte
// blocks, LBA 3 is at 4096 + 1536 = 5632.
constexpr uint64_t kHeader = 4096;

// Counts up from the seed and wraps after 255, so the bytes repeat every 256: seed 7 gives 7, 8,
// up to 255, then 0, 1 and so on.
std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
  std::vector<uint8_t> v(bytes);
  std::iota(v.begin(), v.end(), seed);
  return v;
}

class DiskExecutorTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the X's in place, which is why the template is a writable array. Writing one
  // byte creates the file, and the stream is a temporary, closed before resize_file grows the
  // image to 4096 + 64 * 512 = 36864 bytes. Blocks that were never written read as zeros, and on a
  // file system with sparse files they are holes; the GET LBA STATUS test counts on both.
  void SetUp() override {
    char folder[] = "/tmp/image-device-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ / "disk.img";
    std::ofstream(path_).put('\0');
    fs::resize_file(path_, kHeader + kBlocks * kBlockSize);
    Open(false);
  }
  // The executor works on file_, so it goes before the file is closed, and the folder goes last.
  void TearDown() override {
    executor_.reset();
    file_.Close();
    fs::remove_all(folder_);
  }

  // Can be called again within a test to change the mode. The old executor is dropped before file_
  // is reopened under it, and the new one takes its cache setting from how the file was opened, so
  // an earlier MODE SELECT no longer counts. A failed ASSERT here leaves only this function, with
  // executor_ null.
  void Open(bool read_only, bool write_back = false) {
    executor_.reset();
    ASSERT_EQ(file_.Open({path_.string(), kHeader, read_only, write_back}), os::kErrorSuccess);
    DiskDescription disk;
    disk.vendor = "LUMIVANE";
    disk.product = "Image device";
    disk.revision = "0001";
    disk.naa_identifier = NaaIdentifierFor("disk");
    disk.serial = SerialFor(disk.naa_identifier);
    // The limits all differ, so a value reported in a page can be told from the others. The
    // COMPARE AND WRITE limit of 128 is above the disk's 64 blocks, so a count that breaks it also
    // runs past the end.
    disk.max_transfer_blocks = 32;
    disk.max_write_same_blocks = 48;
    disk.max_unmap_blocks = 40;
    disk.max_unmap_descriptors = 2;
    disk.max_compare_and_write_blocks = 128;
    executor_ = std::make_unique<DiskExecutor>(file_, disk);
  }

  // The command has finished when this returns, so status, sense and data can be checked at once.
  // For a command that reads, data is the buffer to fill; its size is independent of what the CDB
  // asks for, which the short-buffer test uses.
  Issued Execute(std::vector<uint8_t> cdb, std::vector<uint8_t> data = {}) {
    Issued run(std::move(cdb), std::move(data));
    executor_->Execute(run.command);
    return run;
  }

  // The offset counts from the start of the file, header included. Using a separate stream checks
  // where blocks really land, which a read through the executor could not show if both directions
  // shared one wrong offset. Bytes past the end of the file stay 0 in the result.
  std::vector<uint8_t> FileBytes(uint64_t offset, size_t size) {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(std::streamoff(offset));
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    return bytes;
  }

  fs::path folder_;
  fs::path path_;
  ImageFile file_;
  // Declared after file_, which it refers to, so it is also destroyed before it.
  std::unique_ptr<DiskExecutor> executor_;
};

TEST_F(DiskExecutorTest, WritesLandAfterTheHeaderAndReadBackInEveryForm) {
  const auto data = Pattern(2 * kBlockSize, 7);
  ASSERT_TRUE(Execute(Cdb10(0x2A, 3, 2), data).good());
  EXPECT_EQ(FileBytes(kHeader + 3 * kBlockSize, data.size()), data);
  EXPECT_EQ(FileBytes(0, kHeader), std::vector<uint8_t>(kHeader, 0)) << "header was touched";

  // One range, LBA 3 for 2 blocks, in each CDB layout. READ(6) has its count in byte 4, READ(12)
  // in bytes 6 to 9.
  struct Form {
    const char* name;
    std::vector<uint8_t> cdb;
  } forms[] = {
      {"READ(6)", {0x08, 0, 0, 3, 2, 0}},
      {"READ(10)", Cdb10(0x28, 3, 2)},
      {"READ(12)", {0xA8, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0}},
      {"READ(16)", Cdb16(0x88, 3, 2)},
  };
  for (const Form& form : forms) {
    Issued read = Execute(form.cdb, std::vector<uint8_t>(2 * kBlockSize));
    ASSERT_TRUE(read.good()) << form.name;
    EXPECT_EQ(read.command.m_DataTransferLength, 2 * kBlockSize) << form.name;
    EXPECT_EQ(read.data, data) << form.name;
  }
}

TEST_F(DiskExecutorTest, RangeAndFieldChecks) {
  // The pairs mark the edges. Zero blocks at LBA 64 pass, as the range ends exactly at the
  // capacity, but at LBA 65 they do not. UINT64_MAX + 2 wraps to 1, so a check that simply added
  // LBA and count would let it through. READ(6) with count 0 asks for 256 blocks, above both the
  // capacity and the transfer limit of 32, and the range error is the one expected. WRITE SAME
  // with count 0 runs to the end: from LBA 0 that is 64 blocks, over its limit of 48.
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    std::optional<SenseCode> refusal;
  } cases[] = {
      {"last block", Cdb10(0x28, kBlocks - 1, 1), std::nullopt},
      {"past the end", Cdb10(0x28, kBlocks - 1, 2), ssc::kSenseLbaOutOfRange},
      {"zero blocks at the end", Cdb10(0x28, kBlocks, 0), std::nullopt},
      {"zero blocks past the end", Cdb10(0x28, kBlocks + 1, 0), ssc::kSenseLbaOutOfRange},
      {"LBA that wraps", Cdb16(0x88, UINT64_MAX, 2), ssc::kSenseLbaOutOfRange},
      {"READ(6) length 0 is 256 blocks", {0x08, 0, 0, 0, 0, 0}, ssc::kSenseLbaOutOfRange},
      {"RDPROTECT", Cdb10(0x28, 0, 1, 0x20), ssc::kSenseInvalidFieldInCdb},
      {"beyond the maximum transfer", Cdb10(0x28, 0, 33), ssc::kSenseInvalidFieldInCdb},
      {"write beyond the end", Cdb16(0x8A, kBlocks, 1), ssc::kSenseLbaOutOfRange},
      {"VERIFY BYTCHK 2 is reserved", Cdb10(0x2F, 0, 1, 0x04), ssc::kSenseInvalidFieldInCdb},
      {"SYNCHRONIZE CACHE to the end", Cdb10(0x35, 10, 0), std::nullopt},
      {"SYNCHRONIZE CACHE past the end", Cdb10(0x35, kBlocks + 1, 0), ssc::kSenseLbaOutOfRange},
      {"WRITE SAME of 0 blocks from past the end", Cdb10(0x41, kBlocks, 0), ssc::kSenseLbaOutOfRange},
      {"WRITE SAME of 0 blocks, to the end beyond its maximum", Cdb10(0x41, 0, 0), ssc::kSenseInvalidFieldInCdb},
      {"PRE-FETCH past the end", Cdb10(0x34, kBlocks, 1), ssc::kSenseLbaOutOfRange},
      {"ORWRITE with ORPROTECT", Cdb16(0x8B, 0, 1, 0x20), ssc::kSenseInvalidFieldInCdb},
      {"ORWRITE past the end", Cdb16(0x8B, kBlocks, 1), ssc::kSenseLbaOutOfRange},
      {"GET LBA STATUS past the end", Cdb16(0x9E, kBlocks, 24, 0x12), ssc::kSenseLbaOutOfRange},
      {"WRITE SAME with ANCHOR", Cdb10(0x41, 0, 1, 0x18), ssc::kSenseInvalidFieldInCdb},
      {"WRITE SAME beyond its maximum", Cdb16(0x93, 0, 49), ssc::kSenseInvalidFieldInCdb},
      {"unknown operation", {0xC5, 0, 0, 0, 0, 0}, ssc::kSenseInvalidOpcode},
      {"READ CAPACITY(10) with an LBA and no PMI", Cdb10(0x25, 1, 0), ssc::kSenseInvalidFieldInCdb},
      {"INQUIRY page without EVPD", {0x12, 0, 0x80, 0, 255, 0}, ssc::kSenseInvalidFieldInCdb},
      {"INQUIRY page the disk lacks", {0x12, 1, 0xB3, 0, 255, 0}, ssc::kSenseInvalidFieldInCdb},
  };
  for (const Case& c : cases) {
    Issued run = Execute(c.cdb, std::vector<uint8_t>(kBlockSize));
    // A refusal has to show in the SCSI status, in the sense data and in the request status alike.
    if (c.refusal) {
      EXPECT_EQ(run.command.m_ScsiStatus, ssc::kScsiCheckCondition) << c.what;
      EXPECT_EQ(run.sense_code(), *c.refusal) << c.what;
      EXPECT_EQ(run.command.m_RequestStatus, ssc::kRequestErrorWithSense) << c.what;
    } else {
      EXPECT_TRUE(run.good()) << c.what << ": " << int(run.sense_code().asc);
    }
  }
}

// An UNMAP parameter list of (LBA, blocks) descriptors.
std::vector<uint8_t> UnmapList(const std::vector<std::pair<uint64_t, uint32_t>>& ranges) {
  // An 8-byte header, then 16 bytes for each range: LBA in 8, count in 4, and 4 left at zero. The
  // first length leaves out its own two bytes, the second counts descriptors only. Two ranges make
  // 40 bytes with lengths 38 and 32.
  std::vector<uint8_t> list(8 + 16 * ranges.size(), 0);
  WriteBigEndian(list, 0, 2, list.size() - 2);
  WriteBigEndian(list, 2, 2, 16 * ranges.size());
  for (size_t i = 0; i < ranges.size(); ++i) {
    WriteBigEndian(list, 8 + 16 * i, 8, ranges[i].first);
    WriteBigEndian(list, 16 + 16 * i, 4, ranges[i].second);
  }
  return list;
}

// The list length is given apart from the list itself, so a case can announce more or fewer bytes
// than it sends. The flags go into byte 1, where 0x01 is ANCHOR.
std::vector<uint8_t> UnmapCdb(size_t list_length, uint8_t flags = 0) {
  std::vector<uint8_t> cdb(10, 0);
  cdb[0] = 0x42;
  cdb[1] = flags;
  WriteBigEndian(cdb, 7, 2, list_length);
  return cdb;
}

TEST_F(DiskExecutorTest, FreedBlocksReadBackAsZerosAndTheRestStays) {
  // No block of the pattern is all zeros, so a block that reads back as zeros must have been freed
  // or overwritten.
  const auto data = Pattern(16 * kBlockSize, 5);
  ASSERT_TRUE(Execute(Cdb10(0x2A, 0, 16), data).good());
  // Frees blocks 2 to 4 and 10 to 11, leaving written blocks on both sides to show that nothing
  // beyond the ranges is touched.
  const auto list = UnmapList({{2, 3}, {10, 2}});
  Issued unmap = Execute(UnmapCdb(list.size()), list);
  ASSERT_TRUE(unmap.good()) << int(unmap.sense_code().asc);
  // WRITE SAME(16) with UNMAP frees, whatever its block holds; without it writes the block.
  ASSERT_TRUE(Execute(Cdb16(0x93, 13, 2, 0x08), std::vector<uint8_t>(kBlockSize, 0xCD)).good());
  ASSERT_TRUE(Execute(Cdb16(0x93, 6, 1), std::vector<uint8_t>(kBlockSize, 0xAB)).good());
  // NDOB: zeros without a data block.
  Issued ndob = Execute(Cdb16(0x93, 15, 1, 0x09));
  ASSERT_TRUE(ndob.good()) << int(ndob.sense_code().asc);
  EXPECT_EQ(ndob.command.m_DataTransferLength, 0u);

  // The expected image is built by replaying the same changes on the written data, then compared
  // in one read of all 16 blocks, so a change to a wrong block fails too.
  std::vector<uint8_t> expected = data;
  auto zero = [&](size_t block, size_t blocks) {
    std::fill_n(expected.begin() + block * kBlockSize, blocks * kBlockSize, 0);
  };
  zero(2, 3);
  zero(10, 2);
  zero(13, 2);
  zero(15, 1);
  std::fill_n(expected.begin() + 6 * kBlockSize, kBlockSize, 0xAB);
  EXPECT_EQ(Execute(Cdb10(0x28, 0, 16), std::vector<uint8_t>(16 * kBlockSize)).data, expected);
  EXPECT_EQ(FileBytes(0, kHeader), std::vector<uint8_t>(kHeader, 0)) << "header was touched";

  // The lengths follow from 8 + 16 per descriptor: 24 for one, 56 for three, where the device
  // takes two. A count of 41 is one above the limit of 40 though it fits the disk. An empty list
  // and a bare header are both GOOD and free nothing. In the last case the CDB announces 40 bytes
  // but only 24 are sent.
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> list;
    std::optional<SenseCode> refusal;
  } cases[] = {
      {"an empty parameter list", UnmapCdb(0), {}, std::nullopt},
      {"a header without descriptors", UnmapCdb(8), UnmapList({}), std::nullopt},
      {"ANCHOR", UnmapCdb(24, 0x01), UnmapList({{0, 1}}), ssc::kSenseInvalidFieldInCdb},
      {"a list shorter than its header", UnmapCdb(4), {0, 2, 0, 0}, ssc::kSenseParameterListLengthError},
      {"more descriptors than the device takes", UnmapCdb(56), UnmapList({{0, 1}, {2, 1}, {4, 1}}),
       ssc::kSenseInvalidFieldInParameterList},
      {"more blocks than one UNMAP frees", UnmapCdb(24), UnmapList({{0, 41}}),
       ssc::kSenseInvalidFieldInParameterList},
      {"a range past the end", UnmapCdb(24), UnmapList({{kBlocks - 1, 2}}), ssc::kSenseLbaOutOfRange},
      {"a range that wraps", UnmapCdb(24), UnmapList({{UINT64_MAX, 2}}), ssc::kSenseLbaOutOfRange},
      {"a list longer than the data sent", UnmapCdb(40), UnmapList({{0, 1}}),
       ssc::kSenseParameterListLengthError},
  };
  for (const Case& c : cases) {
    Issued run = Execute(c.cdb, c.list);
    if (c.refusal) {
      EXPECT_EQ(run.sense_code(), *c.refusal) << c.what;
    } else {
      EXPECT_TRUE(run.good()) << c.what << ": " << int(run.sense_code().asc);
    }
  }
  // A refused list frees nothing, not even its valid first range.
  ASSERT_TRUE(Execute(Cdb10(0x2A, 0, 1), Pattern(kBlockSize, 1)).good());
  // The first range is valid and the second starts at LBA 64, just past the last block. Block 0
  // was filled with non-zero bytes beforehand, so freeing it would show in the read below.
  const auto refused = UnmapList({{0, 1}, {kBlocks, 1}});
  EXPECT_EQ(Execute(UnmapCdb(refused.size()), refused).sense_code(), ssc::kSenseLbaOutOfRange);
  EXPECT_EQ(Execute(Cdb10(0x28, 0, 1), std::vector<uint8_t>(kBlockSize)).data,
            Pattern(kBlockSize, 1));

  // The list is the one that succeeded at the start of the test, so only the read-only mode can be
  // the reason for the refusal.
  Open(true);
  EXPECT_EQ(Execute(UnmapCdb(list.size()), list).sense_code(), ssc::kSenseWriteProtected);
}

// GET LBA STATUS tells the runs of blocks that hold data from the holes, from the LBA it is
// asked for on and as many as its allocation holds; ORWRITE ORs its data into the blocks, and
// WRITE SAME of 0 blocks fills to the last block.
TEST_F(DiskExecutorTest, BlockStatusOrWriteAndWriteSameToTheEnd) {
  // 32 blocks is the largest write the device takes in one command. Freeing 8 to 23 out of them
  // leaves data at 0 to 7 and 24 to 31, with the untouched rest of the image behind.
  ASSERT_TRUE(Execute(Cdb10(0x2A, 0, 32), std::vector<uint8_t>(32 * kBlockSize, 0x01)).good());
  const auto list = UnmapList({{8, 16}});
  ASSERT_TRUE(Execute(UnmapCdb(list.size()), list).good());
  struct Run {
    uint64_t lba;
    uint32_t blocks;
    uint8_t status;
  };
  // Returns the runs of one answer. The allocation must be 8 bytes plus 16 for each descriptor
  // wanted. It uses EXPECT, since ASSERT cannot be used where a value is returned, so it goes on
  // after a failure and gives back an empty vector if not even the header arrived.
  auto status_of = [&](uint64_t lba, uint32_t allocation) {
    Issued run = Execute(Cdb16(0x9E, lba, allocation, 0x12), std::vector<uint8_t>(allocation));
    EXPECT_TRUE(run.good()) << int(run.sense_code().asc);
    std::vector<Run> runs;
    // The buffer has the full allocation size, but only the transferred part is an answer; the
    // zeros behind it would otherwise be read as descriptors.
    const std::vector<uint8_t> answer(run.data.begin(), run.data.begin() + run.command.m_DataTransferLength);
    if (answer.size() < 8) return runs;
    // The length field does not count its own four bytes: one descriptor makes an answer of 24
    // bytes and a field of 20.
    EXPECT_EQ(ReadBigEndian(answer, 0, 4) + 4, std::max<size_t>(answer.size(), 8)) << "PARAMETER DATA LENGTH";
    for (size_t at = 8; at + 16 <= answer.size(); at += 16) {
      // A descriptor holds the LBA in bytes 0 to 7, the count in 8 to 11 and the status in the low
      // four bits of byte 12.
      runs.push_back({ReadBigEndian(answer, at, 8), uint32_t(ReadBigEndian(answer, at + 8, 4)),
                      uint8_t(answer[at + 12] & 0x0F)});
    }
    return runs;
  };
  // Holes are whole file-system blocks: the freed 16 blocks (8 KiB, 4 KiB aligned) are holes.
  const std::vector<Run> all = status_of(4, 8 + 16 * 8);
  // There is room for eight descriptors, so four means that the runs themselves ended. The first
  // starts at the LBA asked for, not at the start of its run: data lies at 0 to 7, and from LBA 4
  // only 4 blocks of it remain.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].lba, 4u);
  EXPECT_EQ(all[0].blocks, 4u);
  EXPECT_EQ(all[0].status, 0) << "mapped";
  EXPECT_EQ(all[1].lba, 8u);
  EXPECT_EQ(all[1].blocks, 16u);
  EXPECT_EQ(all[1].status, 1) << "deallocated";
  EXPECT_EQ(all[2].lba, 24u);
  EXPECT_EQ(all[2].blocks, 8u);
  EXPECT_EQ(all[2].status, 0);
  EXPECT_EQ(all[3].lba, 32u);
  EXPECT_EQ(all[3].blocks, kBlocks - 32) << "never written";
  EXPECT_EQ(all[3].status, 1);
  // Beyond the last written block the rest of the image is a hole.
  const std::vector<Run> tail = status_of(kBlocks - 1, 24);
  ASSERT_EQ(tail.size(), 1u);
  EXPECT_EQ(tail[0].lba, kBlocks - 1);
  EXPECT_EQ(tail[0].blocks, 1u);
  EXPECT_EQ(tail[0].status, 1);
  EXPECT_EQ(status_of(4, 24).size(), 1u) << "one descriptor fits";

  // The two blocks straddle the edge of the freed range. Block 7 holds 0x01, so it becomes 0x11,
  // and 0x80 | 0x01 = 0x81 in its first byte; block 8 reads as zeros and takes the mask as it is.
  std::vector<uint8_t> mask(2 * kBlockSize, 0x10);
  mask[0] = 0x80;
  ASSERT_TRUE(Execute(Cdb16(0x8B, 7, 2), mask).good());
  std::vector<uint8_t> expected(2 * kBlockSize, 0x10);
  std::fill_n(expected.begin(), kBlockSize, 0x11);  // block 7 held 0x01
  expected[0] = 0x81;
  EXPECT_EQ(Execute(Cdb10(0x28, 7, 2), std::vector<uint8_t>(2 * kBlockSize)).data, expected);

  // Count 0 from LBA 61 fills 61 to 63. The read starts one block earlier, at 60, which was never
  // written and must still be zeros.
  ASSERT_TRUE(Execute(Cdb10(0x41, kBlocks - 3, 0), std::vector<uint8_t>(kBlockSize, 0xEE)).good());
  EXPECT_EQ(Execute(Cdb10(0x28, kBlocks - 4, 4), std::vector<uint8_t>(4 * kBlockSize)).data,
            [] {
              std::vector<uint8_t> v(4 * kBlockSize, 0xEE);
              std::fill_n(v.begin(), kBlockSize, 0);
              return v;
            }());
  EXPECT_TRUE(Execute(Cdb10(0x34, kBlocks - 1, 1)).good()) << "PRE-FETCH";
}

// COMPARE AND WRITE writes its second half when the first matches the blocks, and otherwise
// names the first byte that differs and writes nothing.
TEST_F(DiskExecutorTest, CompareAndWriteWritesOnlyWhatMatched) {
  // COMPARE AND WRITE keeps its count in byte 13 alone, so Cdb16 gets a count of 0 and the byte is
  // set afterwards. The data is twice the count: first the blocks to compare, then the blocks to
  // write.
  auto caw = [](uint64_t lba, uint8_t blocks) {
    std::vector<uint8_t> cdb = Cdb16(0x89, lba, 0);
    cdb[13] = blocks;
    return cdb;
  };
  ASSERT_TRUE(Execute(Cdb10(0x2A, 4, 2), std::vector<uint8_t>(2 * kBlockSize, 0x11)).good());
  // The compare half matches what was just written, and the write half differs from it, so success
  // is visible in the file.
  std::vector<uint8_t> data(4 * kBlockSize, 0x11);
  std::fill(data.begin() + 2 * kBlockSize, data.end(), 0x22);
  ASSERT_TRUE(Execute(caw(4, 2), data).good());
  EXPECT_EQ(FileBytes(kHeader + 4 * kBlockSize, 2 * kBlockSize), std::vector<uint8_t>(2 * kBlockSize, 0x22));
  data[kBlockSize + 7] = 0x11;  // the blocks hold 0x22 now: the first difference is byte 0
  Issued miscompare = Execute(caw(4, 2), data);
  EXPECT_EQ(miscompare.sense_code(), ssc::kSenseMiscompareDuringVerify);
  // INFORMATION is the four bytes from byte 3 of the fixed-format sense data, and counts from the
  // start of the compare half.
  EXPECT_EQ(ReadBigEndian({miscompare.sense, 18}, 3, 4), 0u) << "INFORMATION";
  // Block 4 matches and block 5 differs at its byte 7, so the offset reported is 512 + 7 = 519.
  // This shows that the count runs on across blocks instead of starting over in each.
  std::vector<uint8_t> second_block_differs(4 * kBlockSize, 0x22);
  second_block_differs[kBlockSize + 7] = 0x33;
  Issued later = Execute(caw(4, 2), second_block_differs);
  EXPECT_EQ(later.sense_code(), ssc::kSenseMiscompareDuringVerify);
  EXPECT_EQ(ReadBigEndian({later.sense, 18}, 3, 4), kBlockSize + 7) << "INFORMATION";
  EXPECT_EQ(FileBytes(kHeader + 4 * kBlockSize, 2 * kBlockSize), std::vector<uint8_t>(2 * kBlockSize, 0x22));
  // 129 blocks from LBA 0 break both the limit of 128 and the end of the disk, and the limit's
  // sense is expected. READ(6) with 256 blocks, in the range checks above, expects the range's
  // sense instead, so the order of the two checks matters for each command.
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    size_t data;
    SenseCode refusal;
  } cases[] = {
      {"data for one block of two", caw(4, 2), 2 * kBlockSize, ssc::kSenseInvalidFieldInCdb},
      {"more blocks than the device takes", caw(0, 129), 258 * kBlockSize, ssc::kSenseInvalidFieldInCdb},
      {"past the end", caw(kBlocks - 1, 2), 4 * kBlockSize, ssc::kSenseLbaOutOfRange},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Execute(c.cdb, std::vector<uint8_t>(c.data, 0x22)).sense_code(), c.refusal) << c.what;
  }
  EXPECT_TRUE(Execute(caw(4, 0)).good()) << "no blocks, no data";
}

TEST_F(DiskExecutorTest, ProvisioningIsReportedInCapacityAndPages) {
  // READ CAPACITY(16): service action 0x10 in byte 1, and the allocation length of 32 in bytes 10
  // to 13.
  Issued capacity = Execute({0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0},
                            std::vector<uint8_t>(32));
  ASSERT_TRUE(capacity.good());
  EXPECT_EQ(capacity.data[14], 0xC0);  // LBPME, LBPRZ
  Issued limits = Execute({0x12, 1, 0xB0, 0, 64, 0}, std::vector<uint8_t>(64));
  ASSERT_TRUE(limits.good());
  // The Block Limits page must repeat the UNMAP limits from Open, 40 blocks and 2 descriptors,
  // since an initiator sizes its lists by them.
  EXPECT_EQ(ReadBigEndian(limits.data, 20, 4), 40u);
  EXPECT_EQ(ReadBigEndian(limits.data, 24, 4), 2u);
  Issued provisioning = Execute({0x12, 1, 0xB2, 0, 64, 0}, std::vector<uint8_t>(64));
  ASSERT_TRUE(provisioning.good());
  EXPECT_EQ(provisioning.command.m_DataTransferLength, 8u);
  // 0x80 + 0x40 + 0x20 are the three ways to free blocks; LBPRZ is a field starting at bit 2, so
  // its value 1 adds 0x04.
  EXPECT_EQ(provisioning.data[5], 0xE4);  // LBPU, LBPWS, LBPWS10, LBPRZ 1
  EXPECT_EQ(provisioning.data[6], 0x02);  // thin
  Issued pages = Execute({0x12, 1, 0x00, 0, 64, 0}, std::vector<uint8_t>(64));
  ASSERT_TRUE(pages.good());
  // Byte 3 counts the page codes that follow from byte 4, so six of them end at byte 9. A new page
  // changes this count and may move the last entry.
  EXPECT_EQ(pages.data[3], 6);
  EXPECT_EQ(pages.data[9], 0xB2);
}

TEST_F(DiskExecutorTest, TheShadowCopyCommandNeedsItsSignature) {
  std::vector<uint8_t> cdb(16);
  vss_protocol::BuildVssCdb(cdb.data(), vss_protocol::kVssIsSnapshotNeeded);
  // The buffer starts as 0xEE, so the zeros checked below must have been written by the command.
  Issued needed = Execute(cdb, std::vector<uint8_t>(4, 0xEE));
  ASSERT_TRUE(needed.good());
  EXPECT_EQ(needed.data, std::vector<uint8_t>(4, 0));  // an image never needs one
  vss_protocol::BuildVssCdb(cdb.data(), vss_protocol::kVssSnapshotInProgress);
  EXPECT_TRUE(Execute(cdb).good());
  vss_protocol::BuildVssCdb(cdb.data(), vss_protocol::kVssExposeSnapshot);
  // Exposing a snapshot is refused even with the right signature, as an invalid field, not as an
  // unknown operation.
  EXPECT_EQ(Execute(cdb, std::vector<uint8_t>(320)).sense_code(), ssc::kSenseInvalidFieldInCdb);
  vss_protocol::BuildVssCdb(cdb.data(), vss_protocol::kVssIsSnapshotNeeded);
  cdb[3] ^= 0xFF;  // another signature
  Issued foreign = Execute(cdb, std::vector<uint8_t>(4));
  EXPECT_EQ(foreign.sense_code(), ssc::kSenseInvalidFieldInCdb);
  // The changed byte is 3, yet the pointer gives 2: it names where the field begins, not the byte
  // that differs. The pointer itself is in the two bytes from 16 on.
  EXPECT_EQ(foreign.sense[15] & 0x80, 0x80);  // SKSV: the field pointer names byte 2
  EXPECT_EQ(ReadBigEndian({foreign.sense + 16, 2}, 0, 2), 2u);
}

TEST_F(DiskExecutorTest, ShortBuffersReportWhatTheCdbMovesAndWriteOnlyWholeBlocks) {
  ASSERT_TRUE(Execute(Cdb10(0x2A, 0, 2), Pattern(2 * kBlockSize, 1)).good());

  // The buffer holds one block of the two asked for. The command still succeeds, fills what fits
  // and reports 1024 bytes, so the caller can see that its 512 were too few.
  Issued read = Execute(Cdb10(0x28, 0, 2), std::vector<uint8_t>(kBlockSize));
  ASSERT_TRUE(read.good());
  EXPECT_EQ(read.command.m_DataTransferLength, 2 * kBlockSize) << "overflow must show";
  EXPECT_EQ(read.data, Pattern(kBlockSize, 1));

  // One and a half blocks of data for a two-block write: only the first block changes.
  Issued write = Execute(Cdb10(0x2A, 0, 2), std::vector<uint8_t>(kBlockSize + kBlockSize / 2, 0xEE));
  ASSERT_TRUE(write.good());
  EXPECT_EQ(write.command.m_DataTransferLength, 2 * kBlockSize);
  // Block 0 was sent whole and is written. Only 256 bytes came for block 1, which keeps its old
  // content, while the length reported is still that of both blocks.
  EXPECT_EQ(FileBytes(kHeader, kBlockSize), std::vector<uint8_t>(kBlockSize, 0xEE));
  const auto before = Pattern(2 * kBlockSize, 1);
  EXPECT_EQ(FileBytes(kHeader + kBlockSize, kBlockSize),
            std::vector<uint8_t>(before.begin() + kBlockSize, before.end()));

  // INQUIRY cut at its allocation length.
  Issued inquiry = Execute({0x12, 0, 0, 0, 5, 0}, std::vector<uint8_t>(255));
  ASSERT_TRUE(inquiry.good());
  EXPECT_EQ(inquiry.command.m_DataTransferLength, 5u);
}

TEST_F(DiskExecutorTest, VerifyComparesBlockForBlockOrAgainstOneBlock) {
  const auto data = Pattern(2 * kBlockSize, 3);
  ASSERT_TRUE(Execute(Cdb10(0x2A, 8, 2), data).good());

  // BYTCHK is the two bits from bit 1 of byte 1: 0x02 is value 1, comparing block for block, and
  // 0x06 is value 3, comparing every block with the single one sent.
  EXPECT_TRUE(Execute(Cdb10(0x2F, 8, 2, 0x02), data).good());
  auto changed = data;
  // Flipping all bits guarantees a difference. It sits in the second block, so INFORMATION must be
  // 512 + 17 = 529.
  changed[kBlockSize + 17] ^= 0xFF;
  Issued mismatch = Execute(Cdb16(0x8F, 8, 2, 0x02), changed);
  EXPECT_EQ(mismatch.sense_code(), ssc::kSenseMiscompareDuringVerify);
  // The top bit marks INFORMATION as valid, and 0x70 is current sense data in fixed format.
  EXPECT_EQ(mismatch.sense[0], 0xF0) << "INFORMATION is valid";
  EXPECT_EQ(ReadBigEndian({mismatch.sense, 18}, 3, 4), kBlockSize + 17);
  EXPECT_TRUE(Execute(Cdb10(0x2F, 8, 2, 0x00), {}).good()) << "BYTCHK 0 reads no data";

  const std::vector<uint8_t> block(kBlockSize, 0x5A);
  ASSERT_TRUE(Execute(Cdb10(0x41, 20, 4), block).good());  // WRITE SAME
  EXPECT_EQ(FileBytes(kHeader + 20 * kBlockSize, 4 * kBlockSize),
            std::vector<uint8_t>(4 * kBlockSize, 0x5A));
  EXPECT_TRUE(Execute(Cdb10(0x2F, 20, 4, 0x06), block).good()) << "BYTCHK 3";
  // The range starts one block early, at 19, which was never written and reads as zeros, so it
  // cannot match 0x5A.
  EXPECT_EQ(Execute(Cdb10(0x2F, 19, 4, 0x06), block).sense_code(),
            ssc::kSenseMiscompareDuringVerify);
}

TEST_F(DiskExecutorTest, ReadOnlyImageRefusesEveryWriteAndSaysSo) {
  Open(true);
  const std::vector<uint8_t> block(kBlockSize, 1);
  // WRITE(10), WRITE AND VERIFY, WRITE SAME and WRITE(16) each have to refuse; a new write command
  // belongs in this list.
  for (const auto& cdb : {Cdb10(0x2A, 0, 1), Cdb10(0x2E, 0, 1), Cdb10(0x41, 0, 1),
                          Cdb16(0x8A, 0, 1)}) {
    EXPECT_EQ(Execute(cdb, block).sense_code(), ssc::kSenseWriteProtected) << int(cdb[0]);
  }
  EXPECT_TRUE(Execute(Cdb10(0x28, 0, 1), std::vector<uint8_t>(kBlockSize)).good());
  Issued mode = Execute({0x1A, 0, 0x3F, 0, 255, 0}, std::vector<uint8_t>(255));
  ASSERT_TRUE(mode.good());
  // The top bit of byte 2 in the mode header is write protection, by which an initiator learns of
  // the mode before it tries a write.
  EXPECT_EQ(mode.data[2] & 0x80, 0x80);
}

TEST_F(DiskExecutorTest, CapacityFollowsTheFileAndResetsAreAcknowledged) {
  Issued capacity = Execute({0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0},
                         std::vector<uint8_t>(32));
  ASSERT_TRUE(capacity.good());
  // READ CAPACITY returns the last LBA, not the number of blocks: 63 for 64 blocks.
  EXPECT_EQ(ReadBigEndian(capacity.data, 0, 8), kBlocks - 1);

  // The 100 extra bytes make no whole block and must not count: 64 + 8 = 72 blocks, so the last
  // LBA is 71. The executor is not rebuilt, so it has to take the size from the file anew.
  ASSERT_EQ(file_.Extend(8 * kBlockSize + 100), os::kErrorSuccess);
  Issued ten = Execute(Cdb10(0x25, 0, 0), std::vector<uint8_t>(8));
  ASSERT_TRUE(ten.good());
  EXPECT_EQ(ReadBigEndian(ten.data, 0, 4), kBlocks + 8 - 1);

  // A reset is a function code without a CDB or data, so it must be handled before any operation
  // code is looked at.
  Issued reset({}, {});
  reset.command.m_Function = ssc::kFunctionLogicalUnitReset;
  executor_->Execute(reset.command);
  EXPECT_TRUE(reset.good());
  EXPECT_EQ(reset.command.m_ResetDone, 1);
}

}  // namespace
}  // namespace image_device

namespace image_device {
namespace {

// The CDB length of an operation code's group.
size_t CdbLengthOf(uint8_t opcode) {
  // The top three bits are the group: 0x2A gives 1 and 10 bytes, 0x88 gives 4 and 16, 0xA8 gives 5
  // and 12. Groups without a case of their own get 16 as well.
  switch (opcode >> 5) {
    case 0: return 6;
    case 1:
    case 2: return 10;
    case 5: return 12;
    default: return 16;
  }
}

TEST_F(DiskExecutorTest, ExecutesExactlyTheCommandsItReports) {
  // The counter is an int because a uint8_t would wrap at 255 and never end the loop. Each
  // operation code is sent with its other fields zero, so a listed command may well fail, but not
  // as an invalid operation code; an unlisted one must fail in just that way. The check so catches
  // both a command missing from the list and one listed but not handled.
  for (int opcode = 0; opcode < 256; ++opcode) {
    std::vector<uint8_t> cdb(CdbLengthOf(uint8_t(opcode)), 0);
    cdb[0] = uint8_t(opcode);
    bool listed = false;
    for (const SupportedCommand& command : SupportedCommands()) {
      if (command.opcode != opcode) continue;
      listed = true;
      EXPECT_EQ(command.usage.size(), cdb.size()) << "opcode " << opcode;
      // Where an operation code is shared by service actions, byte 1 has to name a supported one,
      // or the command could be refused though it is listed. With several entries the last one is
      // sent.
      if (command.service_action) cdb[1] = uint8_t(*command.service_action);
    }
    const Issued issued = Execute(cdb, std::vector<uint8_t>(kBlockSize));
    EXPECT_EQ(issued.sense_code() != ssc::kSenseInvalidOpcode, listed) << "opcode " << opcode;
  }
}


// MODE SELECT(6) of the Caching page with WCE as `on`, its list made from what MODE SENSE(6)
// reported (header, no block descriptor, the page).
std::vector<uint8_t> CachingSelectList(bool on) {
  // A 4-byte header and a 20-byte page: 0x12 is the page length of 18, which leaves out the page's
  // first two bytes. The total of 24 is the list length in each MODE SELECT CDB below, so the two
  // must change together.
  std::vector<uint8_t> list(4 + 20, 0);
  list[4] = 0x08;
  list[5] = 0x12;
  if (on) list[6] = 0x04;
  return list;
}

TEST_F(DiskExecutorTest, TheWriteCacheIsTheInitiatorsAndOnlyFuaAndSynchronizeCacheMakeWritesDurable) {
  Open(false, /*write_back=*/true);
  // Reads byte 2 of the Caching page, where 0x04 is WCE. The page control is the top two bits of
  // CDB byte 2: 0 asks for current values, 1 for which bits can be changed. The 0x08 in byte 1
  // leaves out block descriptors, so the page starts right after the 4-byte header.
  const auto caching_byte = [&](uint8_t page_control) {
    Issued sense = Execute({0x1A, 0x08, uint8_t(page_control << 6 | 0x08), 0, 255, 0},
                           std::vector<uint8_t>(255));
    EXPECT_TRUE(sense.good());
    return sense.data[4 + 2];
  };
  EXPECT_EQ(caching_byte(1) & 0x04, 0x04) << "WCE is changeable";
  const auto select = [&](bool on) {
    return Execute({0x15, 0x10, 0, 0, 24, 0}, CachingSelectList(on));
  };
  // Each row: WCE, the command, the flushes it makes.
  const std::vector<uint8_t> block(kBlockSize, 0x5A);
  // The 0x08 in byte 1 is FUA. WRITE AND VERIFY flushes without it, and both forms of SYNCHRONIZE
  // CACHE flush though they bring no data.
  struct Row {
    const char* what;
    bool wce;
    std::vector<uint8_t> cdb;
    uint64_t flushes;
  } rows[] = {
      {"a write with the cache on", true, Cdb10(0x2A, 1, 1), 0},
      {"a write with FUA", true, Cdb10(0x2A, 2, 1, 0x08), 1},
      {"a WRITE(16) with FUA", true, Cdb16(0x8A, 3, 1, 0x08), 1},
      {"a WRITE AND VERIFY", true, Cdb10(0x2E, 4, 1), 1},
      {"SYNCHRONIZE CACHE(10)", true, Cdb10(0x35, 0, 0), 1},
      {"SYNCHRONIZE CACHE(16)", true, Cdb16(0x91, 0, 0), 1},
      {"a write with the cache off", false, Cdb10(0x2A, 5, 1), 1},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(select(row.wce).good()) << row.what;
    EXPECT_EQ(caching_byte(0) & 0x04, row.wce ? 0x04 : 0) << row.what;
    // Taken after the MODE SELECT, because switching the cache off flushes by itself and would be
    // counted for the last row's write.
    const uint64_t before = file_.flushes();
    const bool data_out = row.cdb[0] != 0x35 && row.cdb[0] != 0x91;
    EXPECT_TRUE(Execute(row.cdb, data_out ? block : std::vector<uint8_t>{}).good()) << row.what;
    EXPECT_EQ(file_.flushes() - before, row.flushes) << row.what;
  }
  // Switching the cache off puts what it holds on the disk first.
  ASSERT_TRUE(select(true).good());
  // The last row left the cache off, so it was switched on again first; otherwise the next MODE
  // SELECT would change nothing and flush nothing.
  const uint64_t before = file_.flushes();
  ASSERT_TRUE(select(false).good());
  EXPECT_EQ(file_.flushes() - before, 1u);
  EXPECT_EQ(FileBytes(kHeader + kBlockSize, kBlockSize), block);
}

// A list of many short ranges (an initiator freeing block by block) costs one trip to the disk,
// not one per range: the ranges are freed, then flushed together.
TEST_F(DiskExecutorTest, AnUnmapPutsAllItsRangesOnTheDiskWithOneFlush) {
  Open(false, /*write_back=*/true);
  const auto data = Pattern(16 * kBlockSize, 7);
  std::vector<uint8_t> expected = data;
  std::fill_n(expected.begin() + 2 * kBlockSize, 3 * kBlockSize, 0);
  std::fill_n(expected.begin() + 10 * kBlockSize, 2 * kBlockSize, 0);
  const auto list = UnmapList({{2, 3}, {10, 2}});
  // The MODE SELECT in each pass sets the cache, whatever Open chose. The blocks are then written
  // again, since the pass before freed some, and synchronized, so that the count covers the UNMAP
  // alone: one flush for two ranges with the cache off, none with it on.
  for (const bool wce : {false, true}) {
    SCOPED_TRACE(wce ? "the cache on" : "the cache off");
    ASSERT_TRUE(Execute({0x15, 0x10, 0, 0, 24, 0}, CachingSelectList(wce)).good());
    ASSERT_TRUE(Execute(Cdb10(0x2A, 0, 16), data).good());
    ASSERT_TRUE(Execute(Cdb10(0x35, 0, 0)).good());
    const uint64_t before = file_.flushes();
    ASSERT_TRUE(Execute(UnmapCdb(list.size()), list).good());
    EXPECT_EQ(file_.flushes() - before, wce ? 0u : 1u);
    EXPECT_EQ(Execute(Cdb10(0x28, 0, 16), std::vector<uint8_t>(16 * kBlockSize)).data, expected);
  }
}

// A file opened written through starts with WCE 0 and takes WCE 1 from its initiator; a
// read-only image has no cache to switch, and refuses WCE 1.
TEST_F(DiskExecutorTest, TheWriteCacheStartsOffWrittenThroughAndOnlyAReadOnlyImageKeepsItOff) {
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "written through");
    Open(read_only);
    EXPECT_FALSE(executor_->write_back());
    // 0x48 is page control 1 with the Caching page, the changeable values; the later 0x08 asks for
    // the current ones.
    Issued changeable = Execute({0x1A, 0x08, 0x48, 0, 255, 0}, std::vector<uint8_t>(255));
    ASSERT_TRUE(changeable.good());
    EXPECT_EQ(changeable.data[4 + 2] & 0x04, read_only ? 0 : 0x04) << "WCE changeable";
    Issued on = Execute({0x15, 0x10, 0, 0, 24, 0}, CachingSelectList(true));
    // The refusal names the parameter list, not the CDB, because the bit that cannot be set is in
    // the list.
    if (read_only) {
      EXPECT_EQ(on.sense_code(), ssc::kSenseInvalidFieldInParameterList);
    } else {
      EXPECT_TRUE(on.good());
    }
    Issued current = Execute({0x1A, 0x08, 0x08, 0, 255, 0}, std::vector<uint8_t>(255));
    ASSERT_TRUE(current.good());
    EXPECT_EQ(current.data[4 + 2] & 0x04, read_only ? 0 : 0x04) << "WCE now";
    EXPECT_EQ(executor_->write_back(), !read_only);
    // Asking for what it is already is no change, and GOOD; off again puts the cache on the disk.
    const uint64_t before = file_.flushes();
    EXPECT_TRUE(Execute({0x15, 0x10, 0, 0, 24, 0}, CachingSelectList(false)).good());
    EXPECT_EQ(file_.flushes() - before, read_only ? 0u : 1u);
  }
}

// Only a WRITE the cache takes as it stands may run where it arrives: the cache on, no FUA, its
// blocks within the capacity and the transfer limit; anything else waits for the disk or is
// refused on the full path.
TEST_F(DiskExecutorTest, OnlyAWriteTheCacheTakesAsItStandsIsACachedWrite) {
  Open(false, /*write_back=*/true);
  // Only the first two rows qualify, and each of the others breaks a single condition: two blocks
  // from LBA 63 pass the end, and 33 blocks are one over the transfer limit.
  struct Row {
    const char* what;
    std::vector<uint8_t> cdb;
    bool cached;
  } const rows[] = {
      {"WRITE(10)", Cdb10(0x2A, 8, 4), true},
      {"WRITE(16)", Cdb16(0x8A, 8, 4), true},
      {"WRITE(10) with FUA", Cdb10(0x2A, 8, 4, 0x08), false},
      {"past the end", Cdb10(0x2A, kBlocks - 1, 2), false},
      {"beyond the transfer limit", Cdb10(0x2A, 0, 33), false},
      {"of no block", Cdb10(0x2A, 0, 0), false},
      {"with WRPROTECT", Cdb10(0x2A, 0, 1, 0x20), false},
      {"WRITE AND VERIFY", Cdb10(0x2E, 8, 4), false},
      {"READ(10)", Cdb10(0x28, 8, 4), false},
      {"SYNCHRONIZE CACHE", Cdb10(0x35, 0, 0), false},
  };
  for (const Row& row : rows) {
    Issued write(row.cdb, std::vector<uint8_t>(4 * kBlockSize));
    // This only asks about the command and does not execute it, so the rows leave the image alone
    // and their order does not matter.
    EXPECT_EQ(executor_->IsCachedWrite(write.command), row.cached) << row.what;
  }
  ASSERT_TRUE(Execute({0x15, 0x10, 0, 0, 24, 0}, CachingSelectList(false)).good());
  // The same CDB as the first row, so the answer changes through the cache setting alone, which is
  // read at each call.
  Issued written_through(Cdb10(0x2A, 8, 4), std::vector<uint8_t>(4 * kBlockSize));
  EXPECT_FALSE(executor_->IsCachedWrite(written_through.command)) << "the cache off";
}

TEST_F(DiskExecutorTest, ACachedReadReadsWhatTheFullPathReadsAndLeavesTheRestToIt) {
  Open(false, /*write_back=*/true);
  const auto data = Pattern(4 * kBlockSize, 3);
  ASSERT_TRUE(Execute(Cdb10(0x2A, 8, 4), data).good());
  Issued cached(Cdb10(0x28, 8, 4), std::vector<uint8_t>(data.size()));
  // True means that the command is finished, with status, length and data set as Execute would set
  // them; false leaves it for the full path.
  ASSERT_TRUE(executor_->ExecuteCachedRead(cached.command));
  EXPECT_TRUE(cached.good());
  EXPECT_EQ(cached.command.m_DataTransferLength, data.size());
  EXPECT_EQ(cached.data, data);
  // What the full path refuses or answers otherwise is not taken.
  for (const auto& cdb : {Cdb10(0x28, kBlocks, 1), Cdb10(0x28, 0, 0), Cdb10(0x28, 0, 33),
                          Cdb10(0x28, 0, 1, 0x20), Cdb10(0x2A, 0, 1)}) {
    // In turn: past the end, no blocks, over the transfer limit, RDPROTECT set, and a write. None
    // may be altered, as the same command can still go to Execute, which gives the proper answer
    // or refusal.
    Issued other(cdb, std::vector<uint8_t>(kBlockSize));
    EXPECT_FALSE(executor_->ExecuteCachedRead(other.command));
    EXPECT_EQ(other.command.m_ScsiStatus, 0) << "untouched";
  }
}

}  // namespace
}  // namespace image_device
