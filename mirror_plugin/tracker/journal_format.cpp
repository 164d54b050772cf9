/*
 * Computes the journal's checksums and checks header and page images before their fields are used.
 * The checks report through the thread's error and a false result, and set success when a header
 * or page passes. CheckJournalPage must come before CheckJournalRecords, which walks the
 * descriptor table without testing that it lies within the image. Sizes are tested before
 * checksums, because the stored sizes decide how many bytes a checksum reads.
 */
#include "mirror_plugin/tracker/journal_format.h"

#include <chrono>
#include <cstring>

#include "mirror_plugin/runtime/crc32.h"
#include "platform/os/error.h"

namespace duplane::journal {
namespace {

constexpr os::ErrorCode kBadAlignment = 1132;  // ERROR_OFFSET_ALIGNMENT_VIOLATION
constexpr os::ErrorCode kWrongOwner = 4321;    // the journal belongs to another owner
constexpr os::ErrorCode kBadSignature = 6613;  // ERROR_LOG_RESTART_INVALID

bool Fail(os::ErrorCode code) {
  os::SetThreadError(code);
  return false;
}

// Copies the record out, so the image needs no particular alignment; the caller must know that
// enough bytes are there.
template <typename Record>
Record Read(const uint8_t* at) {
  Record record;
  std::memcpy(&record, at, sizeof record);
  return record;
}

uint64_t RoundUp(uint64_t value, uint64_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

// Bytes count as signed, so 0xFF adds -13 rather than 3315; changing that would change the hash of
// stored data.
uint32_t FoldingHash(const void* data, size_t length) {
  const auto* bytes = static_cast<const int8_t*>(data);
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i) {
    h = h * 16 + static_cast<uint32_t>(static_cast<int32_t>(bytes[i]) * 13);
    const uint32_t g = h & 0xF0000000u;
    // Folds the top four bits into bits 4 to 7 and clears them: 0x12345678 becomes 0x02345668. The
    // next multiplication by 16 therefore loses no bits.
    if (g != 0) h = h ^ (g >> 24) ^ g;
  }
  return h;
}

uint32_t Checksum(uint32_t flags, const void* data, size_t length) {
  switch (flags & kChecksumKindMask) {
    case kChecksumFoldingHash:
      return FoldingHash(data, length);
    case kChecksumCrc32:
      return Crc32(data, length);
    // Without a known kind the checksum is 0, so the stored field must be 0 too.
    default:
      return 0;
  }
}

// Rounded up to whole I/O units because record data must begin on such a boundary, as
// CheckJournalPage demands.
uint32_t DescriptorTableSpace(uint32_t page_size, uint32_t table_offset) {
  const uint32_t reserved = (page_size + table_offset * 128) * kDescriptorSize / 4128;
  return (reserved + kIoUnit - 1) / kIoUnit * kIoUnit;
}

// Covers the page from byte 4, past the checksum itself, to the end of the descriptor table, but
// not the record data. A table at 256 with 3 descriptors of 64 bytes ends at 448, so 444 bytes
// count. The offsets are used unchecked; CheckJournalPage tests them first.
uint32_t PageChecksum(const uint8_t* image) {
  const auto header = Read<JournalPageHeader>(image);
  const uint64_t descriptor_size =
      header.record_count == 0
          ? 0
          : Read<RecordDescriptor>(image + header.table_offset).descriptor_size;
  const uint64_t end = uint64_t{header.table_offset} + header.record_count * descriptor_size;
  return Checksum(header.flags, image + 4, end - 4);
}

bool CheckJournalPage(const uint8_t* image, size_t available) {
  if (image == nullptr) return Fail(os::kErrorInvalidParameter);
  if (available < kPageHeaderSize) return Fail(os::kErrorLogBlockIncomplete);
  const auto header = Read<JournalPageHeader>(image);
  if (header.table_offset < kPageHeaderSize) return Fail(os::kErrorLogBlockInvalid);
  if (header.record_count != 0) {
    if (available < uint64_t{header.table_offset} + kDescriptorSize) {
      return Fail(os::kErrorLogBlockIncomplete);
    }
    const auto first = Read<RecordDescriptor>(image + header.table_offset);
    // Larger descriptors are accepted, since the table is walked by the stored size and not by the
    // size of the structure.
    if (first.descriptor_size < kDescriptorSize) return Fail(os::kErrorLogBlockInvalid);
    const uint64_t table_end =
        uint64_t{header.table_offset} + uint64_t{header.record_count} * first.descriptor_size;
    if (table_end > available) return Fail(os::kErrorLogBlockIncomplete);
    // A table ending at byte 5000 means that data may start at 8192 at the earliest.
    if (first.data_offset % kIoUnit != 0 || first.data_offset < RoundUp(table_end, kIoUnit)) {
      return Fail(kBadAlignment);
    }
  } else if (available < header.table_offset) {
    return Fail(os::kErrorLogBlockIncomplete);
  }
  if (PageChecksum(image) != header.checksum) return Fail(os::kErrorLogCorruptionDetected);
  os::SetThreadError(os::kErrorSuccess);
  return true;
}

// Record data must lie back to back in table order: after a record at 8192 with 4096 bytes, the
// next must start at 12288. A sector size of 0 skips the comparison of sector count and length.
bool CheckJournalRecords(const uint8_t* image, uint32_t page_size, uint32_t sector_size) {
  const auto header = Read<JournalPageHeader>(image);
  if (header.record_count == 0) return true;
  const uint8_t size = Read<RecordDescriptor>(image + header.table_offset).descriptor_size;
  uint64_t expected_offset = Read<RecordDescriptor>(image + header.table_offset).data_offset;
  for (uint32_t i = 0; i < header.record_count; ++i) {
    const auto record = Read<RecordDescriptor>(image + header.table_offset + uint64_t{i} * size);
    const uint64_t end = uint64_t{record.data_offset} + record.data_length;
    const bool sized =
        sector_size == 0 || uint64_t{record.sector_count} * sector_size == record.data_length;
    if (record.descriptor_size != size || record.sector_count == 0 ||
        record.data_offset != expected_offset || end > page_size || !sized) {
      return Fail(os::kErrorLogBlockInvalid);
    }
    expected_offset = end;
  }
  return true;
}

// When the image is too short, *length returns the size needed, so the caller can read more and
// try again.
bool CheckJournalHeader(const uint8_t* image, uint32_t* length, const uint8_t* owner_id,
                        size_t id_length) {
  if (image == nullptr || length == nullptr || owner_id == nullptr || id_length == 0) {
    return Fail(os::kErrorInvalidParameter);
  }
  if (*length < kJournalHeaderSize) {
    *length = kJournalHeaderSize;
    return Fail(os::kErrorLogBlockIncomplete);
  }
  const auto header = Read<JournalHeader>(image);
  if (header.header_size < kJournalHeaderSize) return Fail(os::kErrorLogBlockInvalid);
  if (*length < header.header_size) {
    *length = header.header_size;
    return Fail(os::kErrorLogBlockIncomplete);
  }
  if (Checksum(header.flags, image + 4, header.header_size - 4) != header.checksum) {
    return Fail(os::kErrorLogMetadataInconsistent);
  }
  // Callers divide by the page size, so zero must not get through.
  if (header.page_size == 0 || header.page_size % kIoUnit != 0 ||
      header.page_size >= kPageSizeLimit) {
    return Fail(os::kErrorLogBlockInvalid);
  }
  if (std::memcmp(header.signature, kSignature, sizeof kSignature) != 0) {
    return Fail(kBadSignature);
  }
  // Compares only the bytes given, and comes last: a wrong owner is reported only for a header
  // that is otherwise valid.
  if (id_length > kIdSize || std::memcmp(header.owner_id, owner_id, id_length) != 0) {
    return Fail(kWrongOwner);
  }
  os::SetThreadError(os::kErrorSuccess);
  return true;
}

// Call after the last field change; the flags must already be final, as they select the checksum.
void SealJournalHeader(JournalHeader& header) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
  header.checksum = Checksum(header.flags, bytes + 4, kJournalHeaderSize - 4);
}

// Journal times are whole seconds since the system clock's epoch.
uint64_t JournalTimeNow() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace duplane::journal
