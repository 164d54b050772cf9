// What an image device tells initiators about itself, and the data-in pages built from it:
// standard INQUIRY, the vital product data pages, READ CAPACITY and MODE SENSE. Pure functions;
// the byte layout of each page is in the .cpp file beside its builder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage_service/plugin_api/command_status.h"

namespace image_device {

inline constexpr uint32_t kBlockSize = 512;

struct DiskDescription {
  std::string vendor;    // T10 vendor identification, up to 8 characters
  std::string product;   // up to 16 characters
  std::string revision;  // up to 4 characters
  std::string serial;    // unit serial number (printable ASCII)
  uint64_t naa_identifier = 0;  // the logical unit's NAA designator (locally assigned, 8 bytes)
  uint64_t blocks = 0;          // capacity in kBlockSize blocks
  uint8_t physical_block_exponent = 3;  // physical blocks are 2^n logical blocks
  uint32_t max_transfer_blocks = 0;     // largest READ or WRITE the device takes
  uint32_t max_write_same_blocks = 0;   // largest WRITE SAME the device takes
  uint8_t max_compare_and_write_blocks = 0;  // largest COMPARE AND WRITE the device takes
  // Logical block provisioning: an image file holds holes, so UNMAP and WRITE SAME with UNMAP
  // free blocks, which then read as zeros (LBPME and LBPRZ).
  uint32_t max_unmap_blocks = 0;       // largest count of blocks one UNMAP frees
  uint32_t max_unmap_descriptors = 0;  // most block descriptors one UNMAP carries
  bool read_only = false;
  bool write_back_cache = false;  // writes may stay volatile until SYNCHRONIZE CACHE
  bool write_cache_changeable = false;  // MODE SELECT may switch write_back_cache (WCE)
};

// Whether the disk frees blocks: one that gives no unmap limits is fully provisioned, and claims
// neither LBPME nor the provisioning page.
bool IsThin(const DiskDescription& disk);

// The identifier an image device gives itself: stable for the same device name, NAA type 3
// (locally assigned) in the top four bits.
uint64_t NaaIdentifierFor(const std::string& device_name);

// The unit serial number of a device with that identifier: 16 hexadecimal digits.
std::string SerialFor(uint64_t naa_identifier);

// Standard INQUIRY data (96 bytes).
std::vector<uint8_t> StandardInquiry(const DiskDescription& disk);

// The vital product data page, or nullopt for a page the device does not have.
std::optional<std::vector<uint8_t>> VitalProductData(uint8_t page, const DiskDescription& disk);

// READ CAPACITY(10) (8 bytes) and READ CAPACITY(16) (32 bytes, with LBPME and LBPRZ)
// parameter data.
std::vector<uint8_t> ReadCapacity10(const DiskDescription& disk);
std::vector<uint8_t> ReadCapacity16(const DiskDescription& disk);

// MODE SENSE(6) or (10): the request's fields, decoded from the CDB.
struct ModeSenseRequest {
  bool ten = false;              // MODE SENSE(10)
  bool disable_block_descriptors = false;
  bool long_lba = false;         // LLBAA of MODE SENSE(10)
  uint8_t page_control = 0;      // 0 current, 1 changeable, 2 default, 3 saved
  uint8_t page_code = 0;
  uint8_t subpage_code = 0;
};
ModeSenseRequest DecodeModeSense(const uint8_t* cdb, bool ten);

// The mode parameter data, or the sense with which the request is refused.
struct ModeSenseAnswer {
  std::vector<uint8_t> data;
  std::optional<ssc::SenseCode> refusal;
  uint16_t refused_byte = 2;  // the CDB byte the refusal points at
};
ModeSenseAnswer ModeSense(const ModeSenseRequest& request, const DiskDescription& disk);

// The pages MODE SENSE reports in their current form, as MODE SELECT holds a list to them.
std::vector<std::vector<uint8_t>> CurrentModePages(const DiskDescription& disk);

}  // namespace image_device
