#include "mirror_plugin/tracker/journal_page.h"

#include <cstring>

#include "mirror_plugin/runtime/page_memory.h"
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

uint32_t JournalPage::Format(uint64_t page_time, uint32_t flags) {
  const uint32_t space = journal::DescriptorTableSpace(page_size_);
  std::memset(buffer_, 0, space);
  *mutable_header() = JournalPageHeader{0, journal::kPageHeaderSize, 0, 0, flags, 0, page_time};
  capacity_ = space / journal::kDescriptorSize - 1;
  write_position_ = space;
  appending_ = true;
  return 0;
}

uint32_t JournalPage::LoadImage() {
  if (!journal::CheckJournalPage(buffer_, page_size_))
    return os::SetThreadError(os::kErrorLogCorruptionDetected);
  if (!journal::CheckJournalRecords(buffer_, page_size_, 0))
    return os::SetThreadError(os::kErrorLogBlockInvalid);
  const JournalPageHeader& h = *header();
  if (h.record_count != 0) {
    const RecordDescriptor& first = table()[0];
    const RecordDescriptor& last = table()[h.record_count - 1];
    capacity_ = (first.data_offset - h.table_offset) / first.descriptor_size;
    write_position_ = last.data_offset + last.data_length;
  } else {
    const uint32_t space = journal::DescriptorTableSpace(page_size_, h.table_offset);
    if (space > page_size_ || space < h.table_offset + journal::kDescriptorSize) {
      return os::SetThreadError(os::kErrorLogBlockInvalid);
    }
    capacity_ = space / journal::kDescriptorSize - 1;
    write_position_ = space;
  }
  appending_ = true;
  return 0;
}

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

uint32_t JournalPage::Reformat(uint64_t page_time, uint32_t page_size, uint32_t flags) {
  if (buffer_ == nullptr || buffer_size_ < page_size) return Create(page_time, page_size, flags);
  return Attach(buffer_, owns_, true, buffer_size_, page_size, flags, page_time);
}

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
  if (h.record_count != 0 && table()[0].descriptor_size != journal::kDescriptorSize) {
    return os::SetThreadError(kBadDescriptorSize);
  }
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
  if (compute_checksum) record.checksum = journal::Checksum(descriptor_flags, data, length);
  table()[h.record_count] = record;
  std::memcpy(buffer_ + write_position_, data, length);
  if (h.page_time == 0) h.page_time = record_time;
  ++h.record_count;
  write_position_ += static_cast<uint32_t>(length);
  return 0;
}

uint32_t JournalPage::Seal(uint32_t tag_high, uint32_t tag_low, bool compute_record_checksums) {
  if (buffer_ == nullptr) return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  JournalPageHeader& h = *mutable_header();
  if (compute_record_checksums) {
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
  if (uint64_t{record.data_offset} + record.data_length > buffer_size_) {
    os::SetThreadError(os::kErrorBufferOverflow);
    return nullptr;
  }
  if (length != nullptr) *length = record.data_length;
  return buffer_ + record.data_offset;
}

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
  appending_ = false;
  write_position_ = static_cast<uint32_t>(copied);
  return 0;
}

uint32_t JournalPage::FillNextRecord(const void* data, size_t length) {
  if (data == nullptr || length == 0) return os::SetThreadError(os::kErrorInvalidParameter);
  if (buffer_ == nullptr || appending_)
    return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  const uint32_t count = header()->record_count;
  for (uint32_t i = 0; i < count; ++i) {
    const RecordDescriptor& record = table()[i];
    if (record.data_offset != write_position_) continue;
    if (record.data_length != length) return os::SetThreadError(os::kErrorLogBlockInvalid);
    if (journal::Checksum(record.flags, data, length) != record.checksum) {
      return os::SetThreadError(os::kErrorLogCorruptionDetected);
    }
    std::memcpy(buffer_ + write_position_, data, length);
    write_position_ += record.data_length;
    return i + 1 == count ? os::SetThreadError(os::kErrorLogFull) : 0;
  }
  return os::SetThreadError(os::kErrorLogCorruptionDetected);
}

uint32_t JournalPage::WriteRaw(const void* data, size_t length, uint32_t page_offset) {
  if (data == nullptr || length == 0) return os::SetThreadError(os::kErrorInvalidParameter);
  if (buffer_ == nullptr || appending_)
    return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  if (uint64_t{page_offset} + length > page_size_)
    return os::SetThreadError(os::kErrorLogInvalidRange);
  std::memcpy(buffer_ + page_offset, data, length);
  return 0;
}

uint32_t JournalPage::Read(const os::File& file, uint64_t file_offset, uint32_t length) {
  if (length == 0) return os::SetThreadError(os::kErrorInvalidParameter);
  if (buffer_ == nullptr || buffer_size_ < length) {
    const uint32_t created = Create(0, length, journal::kTrackerFlags);
    if (created != 0) return created;
  }
  size_t done = 0;
  if (file.ReadAt(file_offset, buffer_, length, &done) != os::kErrorSuccess || done != length) {
    return os::SetThreadError(os::kErrorLogContainerReadFailed);
  }
  return Attach(buffer_, owns_, false, buffer_size_, length, 0);
}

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

uint64_t JournalPage::BoundaryTime() const {
  if (buffer_ == nullptr || header()->record_count == 0) return 0;
  uint32_t index = 0;
  if (FirstNewDataRecord(&index) == nullptr) return table()[header()->record_count - 1].record_time;
  return index == 0 ? header()->page_time : table()[index - 1].record_time;
}

}  // namespace duplane
