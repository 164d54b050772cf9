// What a journal page needs of the storage under a mirrored device to build its counterpart and
// to apply its records: the device's size and synchronous reads and writes of sector ranges,
// with the SCSI status and sense of each. The mirrored device's underlying storage offers both.
#pragma once

#include <cstdint>

namespace duplane {

class JournalDevice {
 public:
  virtual ~JournalDevice() = default;
  // The number of sectors and the sector size: 0, or the error.
  virtual uint32_t GetSize(uint64_t* sectors, uint32_t* sector_size) = 0;
  // Reads (or with `write` writes) `sectors` sectors at `first_lba` into (from) `data` of
  // `length` bytes: 0 with the SCSI status in `*scsi_status` (and 18 bytes of sense on CHECK
  // CONDITION), or the error of the transfer.
  virtual uint32_t Transfer(uint64_t first_lba, uint32_t sectors, uint32_t sector_size, void* data,
                            uint32_t length, uint8_t* scsi_status, uint8_t* sense, bool write) = 0;
};

}  // namespace duplane
