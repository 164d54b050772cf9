// JournalPage: one page of a journal file in memory (layout in journal_format.h): records are
// appended to it, it is sealed, verified, read from and written to its place in the file, or
// rebuilt from a header and descriptor table received from a partner and refilled record by
// record. It alternates between appending and refilling. Every descriptor it takes from a file
// or a partner is checked to lie inside the page before its data is touched.
//
// One owner thread (the tracker's); no lock. Results are Windows error codes, 0 on success.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_plugin/tracker/journal_format.h"

namespace os {
class File;
}

namespace duplane {

class JournalDevice;

class JournalPage {
 public:
  JournalPage() = default;
  virtual ~JournalPage();
  JournalPage(const JournalPage&) = delete;
  JournalPage& operator=(const JournalPage&) = delete;

  // Takes `buffer` of `buffer_size` bytes (with `owns`, released with the page), or allocates
  // one when null (then always formatting). With `create` formats an empty page of `page_size`
  // with `flags` and `page_time`; otherwise checks and loads the image in the buffer. 87 for a
  // zero size, 122 for a buffer smaller than the page, 1132 for a page size that is not a
  // multiple of 4096, 14 without memory, 6817 for an image that fails the page check, 6609 for
  // descriptors that do not fit the page.
  virtual uint32_t Attach(uint8_t* buffer, bool owns, bool create, size_t buffer_size,
                          uint32_t page_size, uint32_t flags, uint64_t page_time = 0);
  // Sets the page up from a received header and descriptor table (`image_length` bytes, at
  // least the table space of `page_size`: else 6629) so that the records' data can be filled in.
  virtual uint32_t LoadHeaderImage(const uint8_t* image, size_t image_length, uint32_t page_size);
  // A new owned buffer with an empty page.
  virtual uint32_t Create(uint64_t page_time, uint32_t page_size, uint32_t flags);
  // Fills this page with the data the records of `source` replace on `device` (`forward`: the
  // old data, marked 4) or restore (backward: marked 2), a sector written by an earlier record of
  // the page coming from that record. Records beyond `time_limit` (0: none) are copied as they
  // are. 6642 without pages, 6609 for pages of other sizes or records that do not fit the page
  // or the device, 4306 for a source without records, 6605 where the pass would cross the time
  // limit at a mark that does not allow it, 6639 for a read the device failed.
  virtual uint32_t BuildCounterpart(const JournalPage& source, JournalDevice& device, bool forward,
                                    uint64_t time_limit);
  // Releases an owned buffer and clears the page: 0.
  virtual uint32_t Reset();
  // True when every record's data matches its checksum (by the page's checksum kind); false
  // with the thread's last error 87, the page check's error, 6609 or 6817.
  virtual bool VerifyRecords();
  // Copies the data of the next record whose descriptor is present: 6628 with the last record,
  // 0 before it; 87, 6642 (not refilling), 6817 (no such record or a checksum mismatch), 6609
  // (another length).
  virtual uint32_t FillNextRecord(const void* data, size_t length);
  // Adds a record of `sector_count` sectors from `first_lba`: 87 for no data or 0 or more than
  // 65535 sectors, 6643 while refilling, 6642 without a page, 1804 for a foreign descriptor
  // size, 122 when the data or the descriptor table is full (the page is unchanged). A record
  // time of 0 is now.
  virtual uint32_t AppendRecord(uint64_t first_lba, uint32_t sector_count, const void* data,
                                size_t length, uint8_t descriptor_flags, uint64_t record_time,
                                bool compute_checksum);
  // Writes the whole page image at `file_offset`.
  virtual uint32_t Write(const os::File& file, uint64_t file_offset) const;
  // Copies bytes into a page being refilled: 87, 6642, 6604 past the page.
  virtual uint32_t WriteRaw(const void* data, size_t length, uint32_t page_offset);
  // Completes the header: the seal tag, record checksums when asked, the header checksum.
  virtual uint32_t Seal(uint32_t tag_high, uint32_t tag_low, bool compute_record_checksums);
  // Writes the records' data to `device`, first to last (`forward`, skipping old-data records)
  // or last to first (skipping new-data records); with a `time_limit` the pass stops with 6605
  // at the first record beyond it (forward: later than it; backward: not later). 6642 without a
  // page, 6609 for records that do not fit the page or the device, 6640 for a write the device
  // failed.
  virtual uint32_t ApplyToDevice(JournalDevice& device, bool forward, uint64_t time_limit);
  // Formats an empty page in the buffer the page has (a new one when it has none).
  virtual uint32_t Reformat(uint64_t page_time, uint32_t page_size, uint32_t flags);
  // The data of record `index` and its length; null with the thread's last error 6604 (no such
  // record), 111 (data past the buffer) or 6642.
  virtual const uint8_t* RecordData(uint32_t index, uint32_t* length = nullptr) const;
  // Reads `length` bytes at `file_offset` and loads them as a page: 6639 when the read fails.
  virtual uint32_t Read(const os::File& file, uint64_t file_offset, uint32_t length);

  // The record count, or -1 (last error 6642) without a page.
  int64_t RecordCount() const;
  // The first record with the new-data mark, or null.
  const journal::RecordDescriptor* FirstNewDataRecord(uint32_t* index) const;
  // The time where old data turns into new: the page time when the first record is new data,
  // else the time of the record before the first new one; without new data, the last record's.
  uint64_t BoundaryTime() const;

  const journal::JournalPageHeader* header() const {
    return reinterpret_cast<const journal::JournalPageHeader*>(buffer_);
  }
  const journal::RecordDescriptor* descriptor(uint32_t index) const { return table() + index; }
  uint32_t page_size() const { return page_size_; }
  uint32_t capacity() const { return capacity_; }
  const uint8_t* buffer() const { return buffer_; }
  size_t buffer_size() const { return buffer_size_; }
  bool appending() const { return appending_; }
  uint32_t write_position() const { return write_position_; }

 private:
  journal::JournalPageHeader* mutable_header() {
    return reinterpret_cast<journal::JournalPageHeader*>(buffer_);
  }
  journal::RecordDescriptor* table() const {
    return reinterpret_cast<journal::RecordDescriptor*>(buffer_ + header()->table_offset);
  }
  uint32_t Format(uint64_t page_time, uint32_t flags);
  // Checks the records against the page and against a device of `sectors` sectors of
  // `sector_size` bytes.
  bool RecordsFitDevice(uint64_t sectors, uint32_t sector_size) const;
  uint32_t LoadImage();

  uint32_t page_size_ = 0;
  uint32_t capacity_ = 0;
  uint8_t* buffer_ = nullptr;
  size_t buffer_size_ = 0;
  bool appending_ = false;
  bool owns_ = false;
  uint32_t write_position_ = 0;  // from the buffer's start
};

}  // namespace duplane
