/*
 * Holds one journal page in memory as it lies in the file: a header, a descriptor table, then the
 * records' data back to back. Attach is the common way in; it formats an empty page or loads an
 * existing image, and both leave the page open for AppendRecord, after which Seal and Write send
 * it out. LoadHeaderImage instead puts the page in a filling state, where the data follows through
 * FillNextRecord or WriteRaw. The flag appending_ separates the two states, and write_position_
 * marks where the next data goes. A finished page can be applied to a device in either direction,
 * or turned into its counterpart beforehand.
 */
#include "mirror_plugin/tracker/journal_page.h"

#include <algorithm>
#include <cstring>

#include "mirror_plugin/runtime/growable_array.h"
#include "mirror_plugin/runtime/page_memory.h"
#include "mirror_plugin/tracker/journal_device.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace duplane {
namespace {

using journal::JournalPageHeader;
using journal::RecordDescriptor;

constexpr uint32_t kBadAlignment = 1132;
constexpr uint32_t kBadDescriptorSize = 1804;
constexpr uint32_t kHeaderImageTooShort = 6629;

}  // namespace

JournalPage::~JournalPage() { Reset(); }

// Frees the buffer only if this object owns it, and clears the fields so that a second call finds
// nothing to free.
uint32_t JournalPage::Reset() {
  if (owns_) FreePageMemory(buffer_);
  page_size_ = 0;
  capacity_ = 0;
  buffer_ = nullptr;
  buffer_size_ = 0;
  appending_ = false;
  owns_ = false;
  write_position_ = 0;
  return 0;
}

// Needs buffer_ and page_size_ set. Only the table space is zeroed; older bytes in the data area
// stay until records overwrite them.
uint32_t JournalPage::Format(uint64_t page_time, uint32_t flags) {
  const uint32_t space = journal::DescriptorTableSpace(page_size_);
  std::memset(buffer_, 0, space);
  *mutable_header() = JournalPageHeader{0, journal::kPageHeaderSize, 0, 0, flags, 0, page_time};
  // The header takes the place of one descriptor: for a 1 MiB page the space is 8192 bytes, so
  // 8192 / 32 - 1 = 255 descriptors fit and data starts at 8192.
  capacity_ = space / journal::kDescriptorSize - 1;
  write_position_ = space;
  appending_ = true;
  return 0;
}

// Takes capacity and write position from the image in buffer_, so that appending goes on behind
// its last record. appending_ is set last; a refused image stays closed to AppendRecord.
uint32_t JournalPage::LoadImage() {
  if (!journal::CheckJournalPage(buffer_, page_size_))
    return os::SetThreadError(os::kErrorLogCorruptionDetected);
  if (!journal::CheckJournalRecords(buffer_, page_size_, 0))
    return os::SetThreadError(os::kErrorLogBlockInvalid);
  const JournalPageHeader& h = *header();
  if (h.record_count != 0) {
    const RecordDescriptor& first = table()[0];
    const RecordDescriptor& last = table()[h.record_count - 1];
    // The table reaches up to the first record's data: (8192 - 32) / 32 = 255, as Format would
    // give. The page check refused descriptors below 32 bytes, so the divisor is not zero.
    capacity_ = (first.data_offset - h.table_offset) / first.descriptor_size;
    write_position_ = last.data_offset + last.data_length;
  } else {
    const uint32_t space = journal::DescriptorTableSpace(page_size_, h.table_offset);
    // Without records nothing in the image shows where data starts, so the computed space must lie
    // inside the page and leave room for at least one descriptor.
    if (space > page_size_ || space < h.table_offset + journal::kDescriptorSize) {
      return os::SetThreadError(os::kErrorLogBlockInvalid);
    }
    capacity_ = space / journal::kDescriptorSize - 1;
    write_position_ = space;
  }
  appending_ = true;
  return 0;
}

// The argument checks come before the reset, so a refusal there leaves the held page as it was and
// the given buffer with the caller. After the reset a buffer given with `owns` belongs to this
// object, even if its image is then refused.
uint32_t JournalPage::Attach(uint8_t* buffer, bool owns, bool create, size_t buffer_size,
                             uint32_t page_size, uint32_t flags, uint64_t page_time) {
  if (buffer_size == 0 || page_size == 0) return os::SetThreadError(os::kErrorInvalidParameter);
  if ((create || buffer == nullptr) && buffer_size < page_size) {
    return os::SetThreadError(os::kErrorInsufficientBuffer);
  }
  if (page_size % journal::kIoUnit != 0) return os::SetThreadError(kBadAlignment);
  // The buffer given may be the one held: the reset keeps it then.
  if (buffer != nullptr && buffer == buffer_) owns_ = false;
  Reset();
  // Without a buffer there is no image to load, so one is allocated in whole memory pages and the
  // page is formatted, whatever `owns` and `create` said.
  if (buffer == nullptr) {
    buffer_size = (buffer_size + kMemoryPageSize - 1) / kMemoryPageSize * kMemoryPageSize;
    buffer = AllocatePageMemory(buffer_size);
    if (buffer == nullptr) return os::SetThreadError(os::kErrorOutOfMemory);
    owns = true;
    create = true;
  }
  buffer_ = buffer;
  buffer_size_ = buffer_size;
  owns_ = owns;
  page_size_ = page_size;
  if (create) return Format(page_time, flags);
  if (buffer_size < page_size) return os::SetThreadError(os::kErrorInsufficientBuffer);
  return LoadImage();
}

uint32_t JournalPage::Create(uint64_t page_time, uint32_t page_size, uint32_t flags) {
  return Attach(nullptr, true, true, page_size, page_size, flags, page_time);
}

// Drops the page's records but keeps its buffer when that is large enough. The fields are passed
// to Attach by value, so they survive its reset.
uint32_t JournalPage::Reformat(uint64_t page_time, uint32_t page_size, uint32_t flags) {
  if (buffer_ == nullptr || buffer_size_ < page_size) return Create(page_time, page_size, flags);
  return Attach(buffer_, owns_, true, buffer_size_, page_size, flags, page_time);
}

// Checks come before the first change, so a refused record leaves the page untouched. `length` is
// not compared with `sector_count` here, because the sector size is unknown; RecordsFitDevice does
// that later. The header's checksum is out of date until Seal runs.
uint32_t JournalPage::AppendRecord(uint64_t first_lba, uint32_t sector_count, const void* data,
                                   size_t length, uint8_t descriptor_flags, uint64_t record_time,
                                   bool compute_checksum) {
  if (data == nullptr || length == 0 || sector_count == 0 ||
      sector_count > journal::kMaxSectorsPerRecord) {
    return os::SetThreadError(os::kErrorInvalidParameter);
  }
  if (!appending_) return os::SetThreadError(os::kErrorLogStateInvalid);
  if (buffer_ == nullptr) return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  JournalPageHeader& h = *mutable_header();
  // The new descriptor is written at a 32-byte stride, so a loaded page whose descriptors have
  // another size cannot take more.
  if (h.record_count != 0 && table()[0].descriptor_size != journal::kDescriptorSize) {
    return os::SetThreadError(kBadDescriptorSize);
  }
  // The cases that would make the subtraction wrap count as no space. A length that passes the
  // next check therefore also fits the 32-bit fields below.
  const uint64_t free_space =
      buffer_size_ < page_size_ || write_position_ > page_size_ ? 0 : page_size_ - write_position_;
  if (free_space < length || h.record_count >= capacity_ || write_position_ > buffer_size_) {
    return os::SetThreadError(os::kErrorInsufficientBuffer);
  }
  if (record_time == 0) record_time = journal::JournalTimeNow();
  RecordDescriptor record{0,
                          static_cast<uint8_t>(journal::kDescriptorSize),
                          descriptor_flags,
                          static_cast<uint16_t>(sector_count),
                          first_lba,
                          write_position_,
                          static_cast<uint32_t>(length),
                          record_time};
  // Otherwise the checksum stays 0 until Seal is called with compute_record_checksums.
  if (compute_checksum) record.checksum = journal::Checksum(descriptor_flags, data, length);
  table()[h.record_count] = record;
  std::memcpy(buffer_ + write_position_, data, length);
  // A page formatted with time 0 takes the time of the first record appended.
  if (h.page_time == 0) h.page_time = record_time;
  ++h.record_count;
  write_position_ += static_cast<uint32_t>(length);
  return 0;
}

// The order matters: the page checksum covers the descriptors and the tags, so record checksums
// and tags must be in place before it is taken. With three records and the table at 32 it covers
// bytes 4 to 127. The page stays open, and a record appended afterwards calls for another Seal.
uint32_t JournalPage::Seal(uint32_t tag_high, uint32_t tag_low, bool compute_record_checksums) {
  if (buffer_ == nullptr) return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  JournalPageHeader& h = *mutable_header();
  if (compute_record_checksums) {
    // The loop below reads data at the offsets the descriptors give, so these must be known to lie
    // inside the page first.
    if (!journal::CheckJournalRecords(buffer_, page_size_, 0))
      return os::SetThreadError(os::kErrorLogBlockInvalid);
    for (uint32_t i = 0; i < h.record_count; ++i) {
      RecordDescriptor& record = table()[i];
      record.checksum =
          journal::Checksum(record.flags, buffer_ + record.data_offset, record.data_length);
    }
  }
  h.seal_tag_low = tag_low;
  h.seal_tag_high = tag_high;
  h.checksum = journal::PageChecksum(buffer_);
  return 0;
}

bool JournalPage::VerifyRecords() {
  if (buffer_ == nullptr) return os::SetThreadError(os::kErrorInvalidParameter) == 0;
  if (!journal::CheckJournalPage(buffer_, page_size_)) return false;
  if (!journal::CheckJournalRecords(buffer_, page_size_, 0)) return false;
  const JournalPageHeader& h = *header();
  // The page checksum leaves the data out, so a damaged record shows up only here.
  for (uint32_t i = 0; i < h.record_count; ++i) {
    const RecordDescriptor& record = table()[i];
    if (journal::Checksum(h.flags, buffer_ + record.data_offset, record.data_length) !=
        record.checksum) {
      return os::SetThreadError(os::kErrorLogCorruptionDetected) == 0;
    }
  }
  os::SetThreadError(os::kErrorSuccess);
  return true;
}

// The pointer leads into the page's buffer and ends with it at the next Reset or reallocation. On
// a page still being filled, it is also given for records whose data has not arrived. `length` is
// left alone on failure.
const uint8_t* JournalPage::RecordData(uint32_t index, uint32_t* length) const {
  if (buffer_ == nullptr) {
    os::SetThreadError(os::kErrorLogContainerStateInvalid);
    return nullptr;
  }
  if (index >= header()->record_count) {
    os::SetThreadError(os::kErrorLogInvalidRange);
    return nullptr;
  }
  const RecordDescriptor& record = table()[index];
  // The sum is taken in 64 bits, since two 32-bit values could wrap and seem to fit.
  if (uint64_t{record.data_offset} + record.data_length > buffer_size_) {
    os::SetThreadError(os::kErrorBufferOverflow);
    return nullptr;
  }
  if (length != nullptr) *length = record.data_length;
  return buffer_ + record.data_offset;
}

// `image` must hold at least the whole table space and may carry data behind it. It must not lie
// in this page's own buffer, which is formatted before the copy.
uint32_t JournalPage::LoadHeaderImage(const uint8_t* image, size_t image_length,
                                      uint32_t page_size) {
  if (!journal::CheckJournalPage(image, image_length)) return os::ThreadError();
  if (page_size == 0 || page_size % journal::kIoUnit != 0) return os::SetThreadError(kBadAlignment);
  if (image_length < journal::DescriptorTableSpace(page_size))
    return os::SetThreadError(kHeaderImageTooShort);
  // The descriptors come from a partner: they must describe this page before any data lands.
  if (!journal::CheckJournalRecords(image, page_size, 0))
    return os::SetThreadError(os::kErrorLogBlockInvalid);
  const uint32_t result =
      buffer_ == nullptr || buffer_size_ < page_size
          ? Create(journal::JournalTimeNow(), page_size, journal::kTrackerFlags)
          : Reformat(journal::JournalTimeNow(), page_size, journal::kTrackerFlags);
  if (result != 0) return result;
  const size_t copied = image_length < page_size ? image_length : page_size;
  std::memcpy(buffer_, image, copied);
  // Closes the page to AppendRecord and opens it to FillNextRecord, which expects the next record
  // at the end of the copied bytes: at 8192 for a 1 MiB page sent as its table space alone.
  appending_ = false;
  write_position_ = static_cast<uint32_t>(copied);
  return 0;
}

// Data must arrive in table order, one whole record per call. With records of 4096 bytes from 8192
// on, the first call moves the position to 12288, where the second record starts.
uint32_t JournalPage::FillNextRecord(const void* data, size_t length) {
  if (data == nullptr || length == 0) return os::SetThreadError(os::kErrorInvalidParameter);
  if (buffer_ == nullptr || appending_)
    return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  const uint32_t count = header()->record_count;
  for (uint32_t i = 0; i < count; ++i) {
    const RecordDescriptor& record = table()[i];
    if (record.data_offset != write_position_) continue;
    if (record.data_length != length) return os::SetThreadError(os::kErrorLogBlockInvalid);
    // Checked before the copy, so a damaged block changes neither page nor position and the same
    // record can be supplied again.
    if (journal::Checksum(record.flags, data, length) != record.checksum) {
      return os::SetThreadError(os::kErrorLogCorruptionDetected);
    }
    std::memcpy(buffer_ + write_position_, data, length);
    write_position_ += record.data_length;
    // kErrorLogFull is the sign that the last record has arrived, not a failure; its data is
    // already stored.
    return i + 1 == count ? os::SetThreadError(os::kErrorLogFull) : 0;
  }
  // No record starts at the write position: the page is complete, has no records, or its copied
  // part ended inside a record.
  return os::SetThreadError(os::kErrorLogCorruptionDetected);
}

// Writes anywhere in the page, header included, without moving the write position or comparing
// checksums; VerifyRecords does the comparing once the bytes are there.
uint32_t JournalPage::WriteRaw(const void* data, size_t length, uint32_t page_offset) {
  if (data == nullptr || length == 0) return os::SetThreadError(os::kErrorInvalidParameter);
  if (buffer_ == nullptr || appending_)
    return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  if (uint64_t{page_offset} + length > page_size_)
    return os::SetThreadError(os::kErrorLogInvalidRange);
  std::memcpy(buffer_ + page_offset, data, length);
  return 0;
}

// Reads over the current buffer, so after a failed read the former page's content can no longer be
// relied on. On success the image passes through LoadImage and is open for appending.
uint32_t JournalPage::Read(const os::File& file, uint64_t file_offset, uint32_t length) {
  if (length == 0) return os::SetThreadError(os::kErrorInvalidParameter);
  if (buffer_ == nullptr || buffer_size_ < length) {
    const uint32_t created = Create(0, length, journal::kTrackerFlags);
    if (created != 0) return created;
  }
  size_t done = 0;
  // A short read counts as a failure, since a page is accepted whole or not at all.
  if (file.ReadAt(file_offset, buffer_, length, &done) != os::kErrorSuccess || done != length) {
    return os::SetThreadError(os::kErrorLogContainerReadFailed);
  }
  return Attach(buffer_, owns_, false, buffer_size_, length, 0);
}

// Writes the full page size, unused tail included. It does not update the checksum, so Seal must
// follow the last change, or the header check may refuse the page when it is read back.
uint32_t JournalPage::Write(const os::File& file, uint64_t file_offset) const {
  if (buffer_ == nullptr) return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  return file.WriteAt(file_offset, buffer_, page_size_);
}

int64_t JournalPage::RecordCount() const {
  if (buffer_ == nullptr) {
    os::SetThreadError(os::kErrorLogContainerStateInvalid);
    return -1;
  }
  return header()->record_count;
}

// Mixed records match too, because their mark contains the new-data bit. A null result sets no
// thread error and leaves `index` unchanged.
const journal::RecordDescriptor* JournalPage::FirstNewDataRecord(uint32_t* index) const {
  if (buffer_ == nullptr) return nullptr;
  for (uint32_t i = 0; i < header()->record_count; ++i) {
    if ((table()[i].flags & journal::kNewData) != 0) {
      if (index != nullptr) *index = i;
      return &table()[i];
    }
  }
  return nullptr;
}

// The time just before the first new-data record. With old, old, new at times 10, 20, 30 it is 20;
// if the first record is new it is the page's time, and if none is new, the last record's time.
uint64_t JournalPage::BoundaryTime() const {
  if (buffer_ == nullptr || header()->record_count == 0) return 0;
  uint32_t index = 0;
  if (FirstNewDataRecord(&index) == nullptr) return table()[header()->record_count - 1].record_time;
  return index == 0 ? header()->page_time : table()[index - 1].record_time;
}

}  // namespace duplane

namespace duplane {
namespace {

constexpr uint32_t kNoRecords = 4306;  // ERROR_EMPTY: the source page holds no records
constexpr uint8_t kScsiGood = 0;

// A record's pass mark: the data it holds for a forward pass (old) or a backward one (new).
uint8_t PassMark(bool forward) { return forward ? journal::kOldData : journal::kNewData; }

// The part of `record` from sector `from` (absolute LBA) for `count` sectors.
journal::RecordDescriptor Trimmed(const journal::RecordDescriptor& record, uint64_t from,
                                  uint64_t count, uint32_t sector_size) {
  // `from` and `count` must lie inside the record. For LBA 100, 8 sectors of 512 bytes at offset
  // 8192, the part from 104 for 4 sectors lies at 10240 and is 2048 bytes long. The checksum
  // remains that of the whole record.
  journal::RecordDescriptor part = record;
  const uint64_t skip = from - record.first_lba;
  part.first_lba = from;
  part.sector_count = static_cast<uint16_t>(count);
  part.data_offset = static_cast<uint32_t>(record.data_offset + skip * sector_size);
  part.data_length = static_cast<uint32_t>(count * sector_size);
  return part;
}

}  // namespace

// Needs a buffer, which both callers check first. Passing the sector size also ties each data
// length to its sector count, so a transfer stays inside the record's data.
bool JournalPage::RecordsFitDevice(uint64_t sectors, uint32_t sector_size) const {
  if (!journal::CheckJournalRecords(buffer_, page_size_, sector_size)) return false;
  for (uint32_t i = 0; i < header()->record_count; ++i) {
    const journal::RecordDescriptor& record = table()[i];
    // Subtracting avoids the overflow that first_lba + sector_count could have: on 1000 sectors, a
    // record at 996 with 8 sectors fails because 4 < 8.
    if (record.first_lba > sectors || sectors - record.first_lba < record.sector_count) {
      os::SetThreadError(os::kErrorLogBlockInvalid);
      return false;
    }
  }
  return true;
}

// Writes the records in table order, or from last to first when going backward. The whole page is
// checked against the device before the first write, but records written before a later failure or
// the time limit stay written.
uint32_t JournalPage::ApplyToDevice(JournalDevice& device, bool forward, uint64_t time_limit) {
  if (buffer_ == nullptr) return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  uint64_t sectors = 0;
  uint32_t sector_size = 0;
  const uint32_t sized = device.GetSize(&sectors, &sector_size);
  if (sized != 0) return sized;
  if (!RecordsFitDevice(sectors, sector_size)) return os::SetThreadError(os::kErrorLogBlockInvalid);
  const uint32_t count = header()->record_count;
  for (uint32_t n = 0; n < count; ++n) {
    const journal::RecordDescriptor& record = table()[forward ? n : count - 1 - n];
    // With times 10, 20, 30 and limit 20, forward writes 10 and 20 and stops at 30, while backward
    // writes 30 and stops at 20. Both end at the state of time 20. A limit of 0 means none.
    if (time_limit != 0 &&
        (forward ? time_limit < record.record_time : record.record_time <= time_limit)) {
      return os::SetThreadError(os::kErrorLogBlocksExhausted);
    }
    // The record already holds the data this direction replaces, so there is nothing to write.
    // Mixed records carry both bits and are skipped either way.
    if ((record.flags & PassMark(forward)) != 0) continue;
    uint8_t status = kScsiGood;
    uint8_t sense[18] = {};
    const uint32_t written =
        device.Transfer(record.first_lba, record.sector_count, sector_size,
                        buffer_ + record.data_offset, record.data_length, &status, sense, true);
    if (written != 0) return written;
    if (status != kScsiGood) return os::SetThreadError(os::kErrorLogContainerWriteFailed);
  }
  return 0;
}

// Fills this page with what each record the pass would write replaces, so it must run before the
// source is applied to the device. `source` must be another page, because this one is reformatted
// before the records are read. The result needs Seal before it is written out.
uint32_t JournalPage::BuildCounterpart(const JournalPage& source, JournalDevice& device,
                                       bool forward, uint64_t time_limit) {
  if (buffer_ == nullptr || source.buffer_ == nullptr) {
    return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  }
  // Descriptors and data keep their offsets, which works only between pages of equal size.
  if (source.page_size_ != page_size_) return os::SetThreadError(os::kErrorLogBlockInvalid);
  const uint32_t count = source.header()->record_count;
  if (count == 0) return os::SetThreadError(kNoRecords);
  uint64_t sectors = 0;
  uint32_t sector_size = 0;
  const uint32_t sized = device.GetSize(&sectors, &sector_size);
  if (sized != 0) return sized;
  if (!source.RecordsFitDevice(sectors, sector_size) || source.buffer_size_ < page_size_) {
    return os::SetThreadError(os::kErrorLogBlockInvalid);
  }
  const journal::JournalPageHeader src = *source.header();
  const uint32_t reformatted = Reformat(src.page_time, page_size_, src.flags);
  if (reformatted != 0) return reformatted;
  const journal::RecordDescriptor* records = source.table();
  // The limit falls inside the page, so some records are converted and others copied: with times
  // 10 to 30, a limit of 20 is mixed and a limit of 30 is not.
  const bool mixed = time_limit != 0 && records[0].record_time <= time_limit &&
                     time_limit < records[count - 1].record_time;
  const uint8_t mark = PassMark(forward);
  const uint8_t other_mark = PassMark(!forward);
  journal::JournalPageHeader& h = *mutable_header();
  h.flags = (src.flags & ~journal::kDataMarkMask) | (mixed ? journal::kMixedData : mark);
  // Count and write position are set before the table is filled, so a page left by a later failure
  // is only partly built and must be discarded.
  h.record_count = count;
  write_position_ = source.write_position_;
  // Which record covered each sector last in the pass so far: trimmed copies, in LBA order.
  GrowableArray<journal::RecordDescriptor> covered;
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t i = forward ? n : count - 1 - n;
    const journal::RecordDescriptor& record = records[i];
    const bool beyond = time_limit != 0 && (forward ? time_limit < record.record_time
                                                    : record.record_time <= time_limit);
    // Such records are copied unchanged and stay out of `covered`, since ApplyToDevice would not
    // write them in this pass.
    if (beyond || (record.flags & mark) != 0) {
      if (time_limit != 0 && (record.flags & other_mark) != 0) {
        const bool first = n == 0;
        // The neighbour is the record visited just before this one, which is i + 1 when going
        // backward.
        const bool after_marked = !first && (records[forward ? i - 1 : i + 1].flags & mark) != 0;
        if (first || after_marked) return os::SetThreadError(os::kErrorLogBlocksExhausted);
      }
      table()[i] = record;
      std::memcpy(buffer_ + record.data_offset, source.buffer_ + record.data_offset,
                  record.data_length);
      continue;
    }
    const uint64_t first_lba = record.first_lba;
    const uint64_t end = first_lba + record.sector_count;
    // Take out what earlier records of the pass wrote inside this one's range.
    GrowableArray<journal::RecordDescriptor> taken;
    GrowableArray<journal::RecordDescriptor> kept;
    for (const journal::RecordDescriptor& part : covered) {
      const uint64_t part_end = part.first_lba + part.sector_count;
      if (part_end <= first_lba || part.first_lba >= end) {
        if (!kept.Append(part)) return os::SetThreadError(os::kErrorOutOfMemory);
        continue;
      }
      // The overlap goes to `taken`, and what sticks out on either side stays in `kept`. If LBA
      // 100 to 107 was written first and this record covers 104 to 111, then 104 to 107 is taken
      // and 100 to 103 kept.
      const uint64_t from = std::max(part.first_lba, first_lba);
      const uint64_t to = std::min(part_end, end);
      bool appended = taken.Append(Trimmed(part, from, to - from, sector_size));
      if (part.first_lba < first_lba) {
        appended = appended && kept.Append(Trimmed(part, part.first_lba, first_lba - part.first_lba,
                                                   sector_size));
      }
      if (part_end > end) {
        appended = appended && kept.Append(Trimmed(part, end, part_end - end, sector_size));
      }
      if (!appended) return os::SetThreadError(os::kErrorOutOfMemory);
    }
    // From here on this record is the last writer of its whole range. Inserting it by LBA keeps
    // the list sorted and free of overlaps.
    size_t at = 0;
    while (at < kept.size() && kept[at].first_lba < first_lba) ++at;
    if (!kept.Insert(at, record)) return os::SetThreadError(os::kErrorOutOfMemory);
    covered.Clear();
    for (const journal::RecordDescriptor& part : kept) {
      if (!covered.Append(part)) return os::SetThreadError(os::kErrorOutOfMemory);
    }
    uint8_t status = kScsiGood;
    uint8_t sense[18] = {};
    // The device still shows the state before the pass, so this read must come first and the
    // pieces from earlier records are laid over it.
    const uint32_t read =
        device.Transfer(first_lba, record.sector_count, sector_size, buffer_ + record.data_offset,
                        record.data_length, &status, sense, false);
    if (read != 0) return read;
    if (status != kScsiGood) return os::SetThreadError(os::kErrorLogContainerReadFailed);
    for (const journal::RecordDescriptor& part : taken) {
      // The pieces' offsets point into the source's buffer. A piece at LBA 102 of a record
      // starting at 100 lands 1024 bytes into its data with 512-byte sectors.
      std::memcpy(buffer_ + record.data_offset + (part.first_lba - first_lba) * sector_size,
                  source.buffer_ + part.data_offset, part.data_length);
    }
    journal::RecordDescriptor& built = table()[i];
    built = record;
    // Only the data mark changes; the checksum kind is kept and used for the new data on the next
    // line.
    built.flags = static_cast<uint8_t>((record.flags & ~journal::kDataMarkMask) | mark);
    built.checksum = journal::Checksum(built.flags, buffer_ + built.data_offset, built.data_length);
  }
  return 0;
}

}  // namespace duplane
