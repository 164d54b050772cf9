/*
 * Checks the bytes a disk description becomes in SCSI answers: INQUIRY data, vital product data
 * pages, READ CAPACITY and MODE SENSE. The tests build their own copy of one sample disk and
 * change just the fields they are about, so no state passes between them. Answers are then read at
 * the offsets the SCSI layouts give. Where a test checks presence or refusal before reading on, it
 * uses ASSERT, because after a failed EXPECT the next line would still run on an empty answer.
 */
#include "platform/image_device/scsi/disk_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/image_device/scsi/block_cdb.h"

namespace image_device {
namespace {

// Sets no unmap limits, so the provisioning test can use it unchanged as the fully provisioned
// case.
DiskDescription Disk() {
  DiskDescription disk;
  disk.vendor = "LUMIVANE";
  disk.product = "Image device";
  disk.revision = "0001";
  disk.naa_identifier = NaaIdentifierFor("disk1");
  // Derived from the identifier, which therefore has to be set first.
  disk.serial = SerialFor(disk.naa_identifier);
  disk.blocks = 131072;
  disk.max_transfer_blocks = 16384;
  disk.max_write_same_blocks = 1 << 22;
  return disk;
}

TEST(DiskDescriptionTest, IdentifierIsStableNaaThreeAndSerialIsItsHex) {
  const uint64_t id = NaaIdentifierFor("disk1");
  EXPECT_EQ(id, NaaIdentifierFor("disk1"));
  EXPECT_NE(id, NaaIdentifierFor("disk2"));
  // The top four bits of an NAA designator give its type; 3 is a locally assigned one.
  EXPECT_EQ(id >> 60, 3u);
  EXPECT_EQ(SerialFor(0x3000000000000abcULL), "3000000000000abc");
}

TEST(DiskDescriptionTest, StandardInquiryIsPaddedAscii) {
  const auto data = StandardInquiry(Disk());
  ASSERT_EQ(data.size(), 96u);
  // Byte 4 counts the bytes that follow it, so 96 bytes of data carry 91 here.
  EXPECT_EQ(data[4] + 5u, data.size()) << "additional length";
  EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 16), "LUMIVANE");
  // Twelve characters in a field of sixteen: the rest is filled with spaces, not zeros.
  EXPECT_EQ(std::string(data.begin() + 16, data.begin() + 32), "Image device    ");
  EXPECT_EQ(data[3] & 0x0F, 2) << "response data format";
}

TEST(DiskDescriptionTest, EveryListedPageExistsWithItsOwnLength) {
  const DiskDescription disk = Disk();
  const auto supported = VitalProductData(0x00, disk);
  ASSERT_TRUE(supported);
  const uint8_t count = (*supported)[3];
  uint8_t previous = 0;
  for (uint8_t i = 0; i < count; ++i) {
    const uint8_t code = (*supported)[4 + i];
    // The first code has no predecessor, and a leading page 0x00 would not be greater than the
    // initial 0.
    if (i > 0) {
      EXPECT_GT(code, previous) << "pages must be listed in ascending order";
    }
    previous = code;
    auto page = VitalProductData(code, disk);
    ASSERT_TRUE(page) << "listed page " << int(code) << " missing";
    EXPECT_EQ((*page)[1], code);
    // The length in bytes 2 and 3 leaves out the four-byte page header.
    EXPECT_EQ(ReadBigEndian(*page, 2, 2) + 4, page->size()) << "page " << int(code);
  }
  EXPECT_FALSE(VitalProductData(0xB3, disk));
  EXPECT_FALSE(VitalProductData(0xC0, disk));
}

TEST(DiskDescriptionTest, DeviceIdentificationCarriesTheNaaAndT10Designators) {
  const DiskDescription disk = Disk();
  const auto page = *VitalProductData(0x83, disk);
  std::set<int> types;
  // Each designator has a four-byte header whose last byte is the length of what follows, so one
  // with an eight-byte NAA value at 4 puts the next at 16.
  for (size_t at = 4; at + 4 <= page.size(); at += 4 + page[at + 3]) {
    const int type = page[at + 1] & 0x0F;
    types.insert(type);
    EXPECT_EQ((page[at + 1] >> 4) & 0x3, 0) << "association must be the logical unit";
    if (type == 3) {
      EXPECT_EQ(ReadBigEndian(page, at + 4, 8), disk.naa_identifier);
    }
  }
  // Comparing whole sets also fails on a designator of a third type.
  EXPECT_EQ(types, (std::set<int>{1, 3}));
}

// Only a disk that can free blocks (it gives unmap limits) claims logical block provisioning:
// a fully provisioned one that claimed it would be sent UNMAPs it cannot honour.
TEST(DiskDescriptionTest, ProvisioningIsClaimedOnlyByAThinDisk) {
  DiskDescription thin = Disk();
  thin.max_unmap_blocks = 16384;
  thin.max_unmap_descriptors = 256;
  for (const auto& [disk, claimed] : {std::pair{Disk(), false}, std::pair{thin, true}}) {
    const auto supported = VitalProductData(0x00, disk);
    ASSERT_TRUE(supported);
    const std::vector<uint8_t> pages(supported->begin() + 4, supported->end());
    EXPECT_EQ(std::count(pages.begin(), pages.end(), uint8_t{0xB2}) == 1, claimed);
    EXPECT_EQ(VitalProductData(0xB2, disk).has_value(), claimed);
    EXPECT_EQ((ReadCapacity16(disk)[14] & 0xC0) == 0xC0, claimed) << "LBPME and LBPRZ";
    // Together with the line above this rules out a disk that sets just one of the two bits.
    EXPECT_EQ(ReadCapacity16(disk)[14] == 0, !claimed);
  }
}

TEST(DiskDescriptionTest, CapacityClampsTheTenByteFormAndKeepsTheSixteen) {
  DiskDescription disk = Disk();
  // The answers carry the last block address, not the count: 0x100000000 here, the first value too
  // large for the 32 bits of the ten-byte form.
  disk.blocks = 0x100000001ULL;
  const auto ten = ReadCapacity10(disk);
  EXPECT_EQ(ReadBigEndian(ten, 0, 4), 0xFFFFFFFFu);
  EXPECT_EQ(ReadBigEndian(ten, 4, 4), kBlockSize);
  const auto sixteen = ReadCapacity16(disk);
  EXPECT_EQ(ReadBigEndian(sixteen, 0, 8), 0x100000000ULL);
  // The nibble is a power of two: 2^3 = 8 logical blocks to one physical block.
  EXPECT_EQ(sixteen[13] & 0x0F, 3) << "4 KiB physical blocks";
}

TEST(DiskDescriptionTest, ModeSenseHeadersPagesAndRefusals) {
  DiskDescription disk = Disk();
  disk.read_only = true;
  disk.write_back_cache = true;

  const uint8_t all6[6] = {0x1A, 0x00, 0x3F, 0x00, 0xFF, 0};
  auto all = ModeSense(DecodeModeSense(all6, false), disk);
  ASSERT_FALSE(all.refusal);
  // The six-byte form's length byte does not count itself: 44 bytes of data give 43.
  EXPECT_EQ(all.data[0] + 1u, all.data.size());
  EXPECT_EQ(all.data[2] & 0x80, 0x80) << "WP for a read-only device";
  EXPECT_EQ(all.data[3], 8) << "one short block descriptor";
  EXPECT_EQ(ReadBigEndian(all.data, 4, 4), disk.blocks);
  // Caching page first, with WCE; then the control page.
  EXPECT_EQ(all.data[12], 0x08);
  // The caching page starts at 12, after a 4-byte header and an 8-byte descriptor, so this is its
  // byte 2; its 20 bytes put the control page at 32.
  EXPECT_EQ(all.data[14] & 0x04, 0x04);
  EXPECT_EQ(all.data[32], 0x0A);
  EXPECT_EQ(all.data.size(), 4u + 8 + 20 + 12);

  // 0x08 in byte 1 asks for no block descriptor, so the page follows the header at offset 4. 0x4A
  // is page 0x0A with page control 01b.
  const uint8_t control_no_descriptor[6] = {0x1A, 0x08, 0x4A, 0x00, 0xFF, 0};  // changeable
  auto control = ModeSense(DecodeModeSense(control_no_descriptor, false), disk);
  ASSERT_FALSE(control.refusal);
  EXPECT_EQ(control.data[3], 0);
  EXPECT_EQ(control.data.size(), 4u + 12);
  EXPECT_EQ(control.data[4 + 3], 0) << "nothing is changeable";

  // Page 0: the header (with WP) and the block descriptor, no page.
  const uint8_t header_only[6] = {0x1A, 0x00, 0x00, 0x00, 4, 0};
  auto header = ModeSense(DecodeModeSense(header_only, false), disk);
  ASSERT_FALSE(header.refusal);
  // The CDB allows only 4 bytes, yet 12 are expected: ModeSense does not cut its answer to the
  // allocation length.
  EXPECT_EQ(header.data.size(), 4u + 8);
  EXPECT_EQ(header.data[2] & 0x80, 0x80);

  // 0x10 in byte 1 accepts long block addresses, which is what makes the descriptor 16 bytes
  // instead of 8.
  const uint8_t long10[10] = {0x5A, 0x10, 0x08, 0, 0, 0, 0, 0, 0xFF, 0};
  auto ten = ModeSense(DecodeModeSense(long10, true), disk);
  ASSERT_FALSE(ten.refusal);
  EXPECT_EQ(ReadBigEndian(ten.data, 0, 2) + 2, ten.data.size());
  EXPECT_EQ(ten.data[4] & 1, 1) << "LONGLBA";
  EXPECT_EQ(ReadBigEndian(ten.data, 6, 2), 16u);

  // In 0xC8 the top two bits, 11b, ask for the saved values of page 0x08, a page that exists; the
  // refusal is about saving, not the page.
  struct {
    uint8_t byte2, byte3;
    ssc::SenseCode refusal;
  } refused[] = {
      {0xC8, 0x00, ssc::kSenseSavingParametersNotSupported},
      {0x19, 0x00, ssc::kSenseInvalidFieldInCdb},  // no such page
      {0x08, 0x01, ssc::kSenseInvalidFieldInCdb},  // no such subpage
  };
  for (const auto& r : refused) {
    const uint8_t cdb[6] = {0x1A, 0, r.byte2, r.byte3, 0xFF, 0};
    auto answer = ModeSense(DecodeModeSense(cdb, false), disk);
    ASSERT_TRUE(answer.refusal) << int(r.byte2);
    EXPECT_EQ(*answer.refusal, r.refusal);
  }
}

}  // namespace
}  // namespace image_device
