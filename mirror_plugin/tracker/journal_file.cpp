/*
 * Keeps one journal file as two pieces of state, the header area in page memory and the logical
 * size, and derives each page's position from them. OpenOrCreate fills both, and Close drops both.
 * While the journal is unsealed its page count comes from the logical size; once sealed, the count
 * stored in the header rules. A new page travels from AppendPage through WritePage to CountPages,
 * so the header is updated after the page itself. Changes to header fields must end with
 * SealJournalHeader and then WriteHeaderArea, or the next open fails its checksum.
 */
#include "mirror_plugin/tracker/journal_file.h"

#include <algorithm>
#include <cstring>

#include "mirror_plugin/runtime/page_memory.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "platform/os/error.h"
#include "platform/os/file_system.h"

namespace duplane {
namespace {

using journal::JournalHeader;

constexpr uint32_t kInvalidPageSize = 1462;  // a page size the journal does not take
constexpr uint32_t kSealedSizeOtherVersion = 1638;

}  // namespace

// A virtual call in a destructor runs this class's Close, so a derived class must release its own
// state in its own destructor.
JournalFile::~JournalFile() { Close(); }

// The code is set after Close, so nothing done while closing can replace it as the thread's error.
uint32_t JournalFile::Fail(uint32_t code) {
  Close();
  return os::SetThreadError(code);
}

// Writes the header as it stands in memory; the caller must have renewed the checksum first.
uint32_t JournalFile::WriteHeaderArea() {
  return file_.WriteAt(0, header_, journal::kHeaderAreaSize);
}

uint32_t JournalFile::OpenOrCreate(const void* owner_id, size_t owner_id_length,
                                   const void* seal_id, size_t seal_id_length,
                                   const std::string& path, bool create, uint64_t creation_time,
                                   uint32_t flags, uint32_t page_size) {
  if (owner_id == nullptr || owner_id_length == 0 || path.empty()) {
    return os::SetThreadError(os::kErrorInvalidParameter);
  }
  Close();
  path_ = path;
  // Creating never replaces a file: kCreateNew fails when the path exists. Up to here only path_
  // needs undoing, so a failed open clears it without going through Fail.
  const os::ErrorCode opened =
      file_.Open(path, os::kAccessReadWrite | os::kAccessDelete, os::kShareRead,
                 create ? os::FileDisposition::kCreateNew : os::FileDisposition::kOpenExisting,
                 os::kFileWriteThrough);
  if (opened != os::kErrorSuccess) {
    path_.clear();
    return opened;
  }
  header_ = AllocatePageMemory(journal::kHeaderAreaSize);
  if (header_ == nullptr) return Fail(os::kErrorOutOfMemory);
  JournalHeader& h = mutable_header();
  if (create) {
    if (page_size == 0 || page_size % journal::kIoUnit != 0 ||
        page_size >= journal::kPageSizeLimit) {
      return Fail(kInvalidPageSize);
    }
    h.header_size = journal::kJournalHeaderSize;
    h.version_major = 1;
    h.version_minor = 0;
    // The flag is forced on, so every journal made here keeps its page count while open and can be
    // checked for lost pages later.
    h.flags = flags | journal::kOpenPageCount;
    h.data_offset = journal::kHeaderAreaSize;
    h.page_size = page_size;
    h.creation_time = creation_time != 0 ? creation_time : journal::JournalTimeNow();
    std::memcpy(h.signature, journal::kSignature, sizeof journal::kSignature);
    std::memcpy(h.owner_id, owner_id, std::min(owner_id_length, journal::kIdSize));
    if (seal_id != nullptr)
      std::memcpy(h.seal_id, seal_id, std::min(seal_id_length, journal::kIdSize));
    // Comes last because the checksum covers the fields set above, and the flags choose its kind.
    journal::SealJournalHeader(h);
    logical_size_ = journal::kHeaderAreaSize;
    const uint32_t written = WriteHeaderArea();
    if (written != 0) {
      Close();
      return os::SetThreadError(written);
    }
    return 0;
  }
  size_t done = 0;
  // A file shorter than the header area is no error yet: the check gets the number of bytes really
  // read and decides whether the header is whole.
  const os::ErrorCode read = file_.ReadAt(0, header_, journal::kHeaderAreaSize, &done);
  if (read != os::kErrorSuccess) return Fail(read);
  uint32_t length = static_cast<uint32_t>(done);
  if (!journal::CheckJournalHeader(header_, &length, static_cast<const uint8_t*>(owner_id),
                                   owner_id_length)) {
    return Fail(os::ThreadError());
  }
  // Pages begin at the end of the header area: a header cannot be larger, nor put them elsewhere.
  if (h.header_size > journal::kHeaderAreaSize || h.data_offset != journal::kHeaderAreaSize) {
    return Fail(os::kErrorLogBlockInvalid);
  }
  uint64_t size = 0;
  const os::ErrorCode sized = file_.Size(&size);
  if (sized != os::kErrorSuccess) return Fail(sized);
  if (h.seal_time != 0) {
    // The division comes first so that a huge page count cannot overflow the product and match by
    // accident. With 3 pages of 65536 bytes the file must measure 4096 + 196608 = 200704 bytes.
    // The page size is not zero, as CheckJournalHeader refuses that.
    const bool whole = h.page_count <= (UINT64_MAX - h.data_offset) / h.page_size &&
                       size == h.data_offset + h.page_count * h.page_size;
    if (!whole) {
      const bool version_1_0 = h.version_major == 1 && h.version_minor == 0;
      return Fail(version_1_0 ? os::kErrorFileCorrupt : kSealedSizeOtherVersion);
    }
    logical_size_ = size;
  } else {
    // A torn last page is left out; so is a header area cut short (its header is whole). A
    // journal that keeps its page count has at least that many pages: fewer were lost.
    const uint64_t pages = size > h.data_offset ? (size - h.data_offset) / h.page_size : 0;
    // More pages than counted are accepted: an append writes the page before the count, so a crash
    // between the two leaves the file one page ahead.
    if ((h.flags & journal::kOpenPageCount) != 0 && pages < h.page_count) {
      return Fail(os::kErrorFileCorrupt);
    }
    // With pages of 65536 bytes, a file of 136168 bytes holds 2 whole pages and 1000 torn bytes.
    // The logical size becomes 135168, and the next append overwrites the torn part.
    logical_size_ = h.data_offset + pages * h.page_size;
  }
  return 0;
}

// Runs in any state: before an open, halfway through a failed one, and from Delete. A null header_
// is what marks the journal closed.
void JournalFile::Close() {
  FreePageMemory(header_);
  header_ = nullptr;
  file_.Close();
  region_map_.Close();
  path_.clear();
  logical_size_ = 0;
}

// The file is closed before it is removed, and path_ must last until then, so the full Close comes
// at the end. The result is that of removing the journal file.
uint32_t JournalFile::Delete() {
  if (!file_.IsOpen()) return os::SetThreadError(os::kErrorInvalidState);
  file_.SetEnd(0);
  file_.Close();
  const os::ErrorCode removed = os::RemoveFile(path_);
  if (region_map_.is_open()) region_map_.DeleteFile();
  Close();
  return removed;
}

uint64_t JournalFile::PageCount() const {
  if (header_ == nullptr) return 0;
  const JournalHeader& h = *header();
  if (h.seal_time != 0) return h.page_count;
  return logical_size_ < h.data_offset ? 0 : (logical_size_ - h.data_offset) / h.page_size;
}

bool JournalFile::IsSealed() const { return header_ != nullptr && header()->seal_time != 0; }

uint32_t JournalFile::Seal(uint64_t seal_time, const void* seal_id, size_t seal_id_length) {
  if (!is_open()) return os::SetThreadError(os::kErrorInvalidState);
  // The map goes to disk before the header is sealed, so a failed flush leaves the journal
  // unsealed.
  if (region_map_.is_open() && region_map_.Flush() != 0) {
    return os::SetThreadError(os::kErrorLogContainerWriteFailed);
  }
  JournalHeader& h = mutable_header();
  const JournalHeader before = h;
  // Clearing first keeps the tail of an earlier, longer id from surviving behind a shorter one.
  std::memset(h.seal_id, 0, sizeof h.seal_id);
  if (seal_id != nullptr)
    std::memcpy(h.seal_id, seal_id, std::min(seal_id_length, journal::kIdSize));
  // Must precede the seal time: once that is set, PageCount returns the header's own field instead
  // of counting from the logical size.
  h.page_count = PageCount();
  h.seal_time = seal_time != 0 ? seal_time : journal::JournalTimeNow();
  journal::SealJournalHeader(h);
  const uint32_t written = WriteHeaderArea();
  if (written != 0) {
    h = before;
    return os::SetThreadError(written);
  }
  return 0;
}

uint32_t JournalFile::ReopenForWriting(uint32_t flags, const void* seal_id, bool truncate) {
  if (!is_open()) return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  JournalHeader& h = mutable_header();
  if (truncate) {
    const os::ErrorCode cut = file_.SetEnd(journal::kHeaderAreaSize);
    if (cut != os::kErrorSuccess) return cut;
    h.page_count = 0;
    logical_size_ = journal::kHeaderAreaSize;
  }
  h.creation_time = journal::JournalTimeNow();
  // Cleared before PageCount is called below, so that the count is taken from the logical size.
  h.seal_time = 0;
  h.flags = flags | journal::kOpenPageCount;
  h.page_count = PageCount();
  // Copies kIdSize bytes whatever the caller's id measures, so the buffer must hold that many.
  // Without an id the old one stays.
  if (seal_id != nullptr) std::memcpy(h.seal_id, seal_id, journal::kIdSize);
  journal::SealJournalHeader(h);
  return WriteHeaderArea();
}

// The seal time is left alone. A sealed journal stays sealed, with 0 pages and a file of just the
// header area, which is the size the open check expects.
uint32_t JournalFile::Truncate() {
  if (!is_open()) return os::SetThreadError(os::kErrorInvalidState);
  const os::ErrorCode cut = file_.SetEnd(journal::kHeaderAreaSize);
  if (cut != os::kErrorSuccess) return cut;
  JournalHeader& h = mutable_header();
  h.page_count = 0;
  logical_size_ = journal::kHeaderAreaSize;
  journal::SealJournalHeader(h);
  return WriteHeaderArea();
}

uint32_t JournalFile::ReadPage(uint64_t index, JournalPage& page) {
  if (!is_open()) return os::SetThreadError(os::kErrorInvalidState);
  const JournalHeader& h = *header();
  if (index >= PageCount()) return os::SetThreadError(os::kErrorNotFound);
  return page.Read(file_, h.data_offset + index * h.page_size, h.page_size);
}

uint32_t JournalFile::WritePage(uint64_t index, JournalPage& page) {
  if (!is_open()) return os::SetThreadError(os::kErrorInvalidState);
  const JournalHeader& h = *header();
  if (page.page_size() != h.page_size) return os::SetThreadError(kInvalidPageSize);
  if (index > PageCount()) return os::SetThreadError(os::kErrorNotFound);
  const uint64_t offset = h.data_offset + index * h.page_size;
  // Index equal to the page count means an append. Only that path is refused on a sealed journal;
  // an existing page can still be rewritten in place.
  if (offset == logical_size_) {
    if (page.buffer_size() < h.page_size) return os::SetThreadError(os::kErrorMoreData);
    if (IsSealed()) return os::SetThreadError(os::kErrorWriteProtect);
    const uint32_t written = page.Write(file_, offset);
    // The journal grows only by a page that reached the file; then its header counts it.
    if (written != 0) return written;
    logical_size_ += h.page_size;
    return CountPages();
  }
  return page.Write(file_, offset);
}

// Does nothing for a journal whose header lacks the flag, nor for a sealed one, whose count is
// final.
uint32_t JournalFile::CountPages() {
  JournalHeader& h = mutable_header();
  if ((h.flags & journal::kOpenPageCount) == 0 || IsSealed()) return 0;
  h.page_count = PageCount();
  journal::SealJournalHeader(h);
  return WriteHeaderArea();
}

// The logical size is always the header area plus whole pages, so index PageCount() lands exactly
// on it and WritePage takes the append path.
uint32_t JournalFile::AppendPage(JournalPage& page) {
  if (!is_open()) return os::SetThreadError(os::kErrorInvalidState);
  const uint32_t page_size = header()->page_size;
  if (page.Seal(page_size, page_size, true) != 0)
    return os::SetThreadError(os::kErrorInvalidParameter);
  return WritePage(PageCount(), page);
}

// A binary search that relies on page order: old pages first, then new ones, perhaps with a mixed
// page between. With pages 0-4 old and 5-7 new, it reads 3 (old), 5 (new) and 4 (old), and ends on
// 5.
uint32_t JournalFile::FindBoundaryPage(int64_t* start, uint64_t* time) {
  if (header_ == nullptr) return os::SetThreadError(os::kErrorLogContainerStateInvalid);
  const uint64_t count = PageCount();
  // An empty journal refuses every start here, so count - 1 below cannot wrap.
  if (*start < 0 || static_cast<uint64_t>(*start) >= count)
    return os::SetThreadError(os::kErrorInvalidParameter);
  JournalPage page;
  // Tells the mark of the page read last, so it is meaningful only after a successful ReadPage.
  const auto mark = [&page] { return page.header()->flags & journal::kDataMarkMask; };
  uint64_t low = static_cast<uint64_t>(*start);
  uint64_t high = count - 1;
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    const uint32_t read = ReadPage(middle, page);
    if (read != 0) return read;
    if (mark() == journal::kNewData) {
      high = middle;  // the boundary is here or to the left
    } else if (mark() == journal::kOldData) {
      low = middle + 1;
    } else {
      *start = static_cast<int64_t>(middle);
      *time = page.BoundaryTime();
      return 0;
    }
  }
  // Here low equals high: either a page already seen as new, or the last page, which the loop has
  // not read.
  const uint32_t read = ReadPage(low, page);
  if (read != 0) return read;
  *time = page.BoundaryTime();
  if ((mark() & journal::kNewData) != 0) {
    *start = static_cast<int64_t>(low);
    return 0;
  }
  if (low + 1 < count) {
    const uint32_t next = ReadPage(low + 1, page);
    if (next != 0) return next;
    if (mark() == journal::kNewData || mark() == journal::kMixedData) {
      if (mark() == journal::kMixedData) *time = page.BoundaryTime();
      *start = static_cast<int64_t>(low + 1);
      return 0;
    }
  }
  *start = -1;
  return os::SetThreadError(os::kErrorNotFound);
}

// Takes a byte offset in the file, not a page index. Unlike the page calls, it returns its errors
// without setting the thread's error.
uint32_t JournalFile::ReadAt(uint64_t offset, void* data, size_t length) const {
  if (!is_open()) return os::kErrorInvalidState;
  size_t done = 0;
  if (const os::ErrorCode read = file_.ReadAt(offset, data, length, &done);
      read != os::kErrorSuccess) {
    return read;
  }
  return done == length ? 0 : os::kErrorHandleEof;
}

}  // namespace duplane
