#include "platform/image_device/scsi/disk_description.h"

#include <algorithm>
#include <cstdio>

#include "platform/image_device/scsi/block_cdb.h"

namespace image_device {
namespace {

void PutText(std::vector<uint8_t>& page, size_t at, size_t width, const std::string& text) {
  for (size_t i = 0; i < width; ++i) page[at + i] = i < text.size() ? uint8_t(text[i]) : ' ';
}

// The pages the device reports in ascending order, as page 0x00 lists them; the last one,
// logical block provisioning, only for a thin disk.
constexpr uint8_t kVitalProductPages[] = {0x00, 0x80, 0x83, 0xB0, 0xB1, 0xB2};

std::vector<uint8_t> SupportedPages(const DiskDescription& disk) {
  const size_t count = sizeof kVitalProductPages - (IsThin(disk) ? 0 : 1);
  std::vector<uint8_t> page(4 + count, 0);
  page[1] = 0x00;
  page[3] = uint8_t(count);
  std::copy(std::begin(kVitalProductPages), std::begin(kVitalProductPages) + count, page.begin() + 4);
  return page;
}

std::vector<uint8_t> UnitSerialNumber(const DiskDescription& disk) {
  std::vector<uint8_t> page(4 + disk.serial.size(), 0);
  page[1] = 0x80;
  page[3] = uint8_t(disk.serial.size());
  std::copy(disk.serial.begin(), disk.serial.end(), page.begin() + 4);
  return page;
}

// Device identification: an NAA designator and a T10 vendor designator, both of the logical unit.
std::vector<uint8_t> DeviceIdentification(const DiskDescription& disk) {
  std::vector<uint8_t> page(4, 0);
  page[1] = 0x83;
  // NAA: code set binary (1), association logical unit, designator type 3, 8 bytes.
  const uint8_t naa[4] = {0x01, 0x03, 0x00, 0x08};
  page.insert(page.end(), std::begin(naa), std::end(naa));
  for (int shift = 56; shift >= 0; shift -= 8) page.push_back(uint8_t(disk.naa_identifier >> shift));
  // T10 vendor identification: code set ASCII (2), type 1: the vendor, then the serial.
  std::vector<uint8_t> t10(8, ' ');
  PutText(t10, 0, 8, disk.vendor);
  t10.insert(t10.end(), disk.serial.begin(), disk.serial.end());
  const uint8_t t10_header[4] = {0x02, 0x01, 0x00, uint8_t(t10.size())};
  page.insert(page.end(), std::begin(t10_header), std::end(t10_header));
  page.insert(page.end(), t10.begin(), t10.end());
  WriteBigEndian(page, 2, 2, page.size() - 4);
  return page;
}

std::vector<uint8_t> BlockLimits(const DiskDescription& disk) {
  std::vector<uint8_t> page(64, 0);
  page[1] = 0xB0;
  page[3] = 0x3C;
  // WSNZ off: a WRITE SAME of 0 blocks runs to the last block.
  page[5] = disk.max_compare_and_write_blocks;
  WriteBigEndian(page, 6, 2, 1u << disk.physical_block_exponent);  // optimal granularity
  WriteBigEndian(page, 8, 4, disk.max_transfer_blocks);
  WriteBigEndian(page, 12, 4, disk.max_transfer_blocks);  // optimal transfer length
  WriteBigEndian(page, 20, 4, disk.max_unmap_blocks);
  WriteBigEndian(page, 24, 4, disk.max_unmap_descriptors);
  // Holes are freed in physical blocks; a smaller range still reads back as zeros.
  WriteBigEndian(page, 28, 4, 1u << disk.physical_block_exponent);  // optimal unmap granularity
  WriteBigEndian(page, 36, 8, disk.max_write_same_blocks);
  return page;
}

// Logical Block Provisioning (0xB2): byte 5 LBPU (UNMAP), LBPWS (WRITE SAME(16) with UNMAP),
// LBPWS10 (WRITE SAME(10) with UNMAP), LBPRZ 1 in bits 4-2 (freed blocks read as zeros); byte 6
// provisioning type 2, thin (the image's blocks take space only once written).
std::vector<uint8_t> LogicalBlockProvisioning() {
  std::vector<uint8_t> page(8, 0);
  page[1] = 0xB2;
  page[3] = 0x04;
  page[5] = 0x80 | 0x40 | 0x20 | (1 << 2);
  page[6] = 0x02;
  return page;
}

std::vector<uint8_t> BlockDeviceCharacteristics() {
  std::vector<uint8_t> page(64, 0);
  page[1] = 0xB1;
  page[3] = 0x3C;
  // Rotation rate and form factor: not reported (an image file has neither).
  return page;
}

// Mode pages, each in its current form; the changeable form has the same header and the bits
// that MODE SELECT may change (WCE alone, where the cache can be switched).
std::vector<uint8_t> CachingPage(const DiskDescription& disk, bool changeable) {
  std::vector<uint8_t> page(20, 0);
  page[0] = 0x08;
  page[1] = 0x12;
  const bool wce = changeable ? disk.write_cache_changeable : disk.write_back_cache;
  if (wce) page[2] = 0x04;  // WCE
  return page;
}

std::vector<uint8_t> ControlPage(bool changeable) {
  std::vector<uint8_t> page(12, 0);
  page[0] = 0x0A;
  page[1] = 0x0A;
  if (!changeable) {
    page[3] = 0x10;  // queue algorithm modifier 1: unrestricted reordering
    WriteBigEndian(page, 8, 2, 0xFFFF);  // busy timeout period: unlimited
  }
  return page;
}

}  // namespace

bool IsThin(const DiskDescription& disk) { return disk.max_unmap_blocks != 0; }

uint64_t NaaIdentifierFor(const std::string& device_name) {
  // FNV-1a over the name, then NAA 3 in the top four bits.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : device_name) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return (hash & 0x0FFFFFFFFFFFFFFFULL) | (0x3ULL << 60);
}

std::string SerialFor(uint64_t naa_identifier) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(naa_identifier));
  return text;
}

std::vector<uint8_t> StandardInquiry(const DiskDescription& disk) {
  std::vector<uint8_t> data(96, 0);
  data[0] = 0x00;  // connected, direct-access block device
  data[2] = 0x06;  // SPC-4
  data[3] = 0x12;  // HISUP, response data format 2
  data[4] = uint8_t(data.size() - 5);
  data[7] = 0x02;  // CMDQUE
  PutText(data, 8, 8, disk.vendor);
  PutText(data, 16, 16, disk.product);
  PutText(data, 32, 4, disk.revision);
  // Version descriptors: SAM-5, iSCSI, SPC-4, SBC-3.
  const uint16_t versions[] = {0x00A0, 0x0960, 0x0460, 0x04C0};
  for (size_t i = 0; i < std::size(versions); ++i) WriteBigEndian(data, 58 + 2 * i, 2, versions[i]);
  return data;
}

std::optional<std::vector<uint8_t>> VitalProductData(uint8_t page, const DiskDescription& disk) {
  switch (page) {
    case 0x00: return SupportedPages(disk);
    case 0x80: return UnitSerialNumber(disk);
    case 0x83: return DeviceIdentification(disk);
    case 0xB0: return BlockLimits(disk);
    case 0xB1: return BlockDeviceCharacteristics();
    case 0xB2:
      if (!IsThin(disk)) return std::nullopt;
      return LogicalBlockProvisioning();
    default: return std::nullopt;
  }
}

std::vector<uint8_t> ReadCapacity10(const DiskDescription& disk) {
  std::vector<uint8_t> data(8, 0);
  const uint64_t last = disk.blocks == 0 ? 0 : disk.blocks - 1;
  WriteBigEndian(data, 0, 4, std::min<uint64_t>(last, 0xFFFFFFFFu));
  WriteBigEndian(data, 4, 4, kBlockSize);
  return data;
}

std::vector<uint8_t> ReadCapacity16(const DiskDescription& disk) {
  std::vector<uint8_t> data(32, 0);
  WriteBigEndian(data, 0, 8, disk.blocks == 0 ? 0 : disk.blocks - 1);
  WriteBigEndian(data, 8, 4, kBlockSize);
  data[13] = disk.physical_block_exponent & 0x0F;
  // LBPME: blocks can be freed; LBPRZ: freed blocks read as zeros.
  if (IsThin(disk)) data[14] = 0x80 | 0x40;
  return data;
}

std::vector<std::vector<uint8_t>> CurrentModePages(const DiskDescription& disk) {
  return {CachingPage(disk, false), ControlPage(false)};
}

ModeSenseRequest DecodeModeSense(const uint8_t* cdb, bool ten) {
  ModeSenseRequest request;
  request.ten = ten;
  request.disable_block_descriptors = cdb[1] & 0x08;
  request.long_lba = ten && (cdb[1] & 0x10);
  request.page_control = cdb[2] >> 6;
  request.page_code = cdb[2] & 0x3F;
  request.subpage_code = cdb[3];
  return request;
}

ModeSenseAnswer ModeSense(const ModeSenseRequest& request, const DiskDescription& disk) {
  if (request.page_control == 3) return {{}, ssc::kSenseSavingParametersNotSupported};
  const bool all_pages = request.page_code == 0x3F;
  const bool subpages_ok =
      request.subpage_code == 0 || (all_pages && request.subpage_code == 0xFF);
  if (!subpages_ok) return {{}, ssc::kSenseInvalidFieldInCdb, 3};
  const bool changeable = request.page_control == 1;

  std::vector<uint8_t> pages;
  bool found = false;
  auto add = [&](uint8_t code, const std::vector<uint8_t>& page) {
    if (all_pages || request.page_code == code) {
      pages.insert(pages.end(), page.begin(), page.end());
      found = true;
    }
  };
  add(0x08, CachingPage(disk, changeable));
  add(0x0A, ControlPage(changeable));
  // Page 0 asks for the header and block descriptor alone (how write protection is read).
  if (request.page_code == 0x00 && request.subpage_code == 0) found = true;
  if (!found) return {{}, ssc::kSenseInvalidFieldInCdb};

  const uint8_t device_specific = uint8_t((disk.read_only ? 0x80 : 0) | 0x10);  // WP, DPOFUA
  std::vector<uint8_t> descriptor;
  if (!request.disable_block_descriptors) {
    if (request.long_lba) {
      descriptor.assign(16, 0);
      WriteBigEndian(descriptor, 0, 8, disk.blocks);
      WriteBigEndian(descriptor, 12, 4, kBlockSize);
    } else {
      descriptor.assign(8, 0);
      WriteBigEndian(descriptor, 0, 4, std::min<uint64_t>(disk.blocks, 0xFFFFFFFFu));
      WriteBigEndian(descriptor, 5, 3, kBlockSize);
    }
  }

  std::vector<uint8_t> data;
  if (request.ten) {
    data.assign(8, 0);
    data[3] = device_specific;
    data[4] = request.long_lba && !descriptor.empty() ? 0x01 : 0x00;  // LONGLBA
    WriteBigEndian(data, 6, 2, descriptor.size());
  } else {
    data.assign(4, 0);
    data[2] = device_specific;
    data[3] = uint8_t(descriptor.size());
  }
  data.insert(data.end(), descriptor.begin(), descriptor.end());
  data.insert(data.end(), pages.begin(), pages.end());
  // The mode data length does not count itself.
  if (request.ten) {
    WriteBigEndian(data, 0, 2, data.size() - 2);
  } else {
    data[0] = uint8_t(data.size() - 1);
  }
  return {std::move(data), std::nullopt};
}

}  // namespace image_device
