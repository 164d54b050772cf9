// JournalFile: one open journal file (".lvcbt") with its header and the region map of its
// mapping file: created, opened (checked against its owner), sealed, reopened for writing,
// truncated and deleted; its pages are read, rewritten in place and appended at the end. A
// journal that is still open may end in a torn page (a write cut short by a crash): opening cuts
// its logical size to whole pages, so a reader never meets it. The header counts the pages of
// an open journal too (journal::kOpenPageCount), so one cut at a page boundary does not open
// (1392): its lost pages would go unseen.
//
// One owner thread (the tracker's); no lock (the region map's tree has its own). Results are
// Windows error codes, 0 on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mirror_plugin/tracker/journal_format.h"
#include "mirror_plugin/tracker/region_map.h"
#include "platform/os/file.h"

namespace duplane {

class JournalPage;

inline constexpr char kJournalExtension[] = "lvcbt";

class JournalFile {
 public:
  JournalFile() = default;
  virtual ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Creates the journal at host path `path` (80 when it exists; a page size that is 0 or not a
  // multiple of 4096 gives 1462) or opens it: its header must pass the header check with
  // `owner_id` (4321 for another owner, 6603, 6609, 6613, 6614); a sealed journal must measure
  // 4096 + pages x page size (else 1392, or 1638 when its version is not 1.0). 87 without an id
  // or a path. A creation time of 0 is now.
  virtual uint32_t OpenOrCreate(const void* owner_id, size_t owner_id_length, const void* seal_id,
                                size_t seal_id_length, const std::string& path, bool create,
                                uint64_t creation_time, uint32_t flags, uint32_t page_size);
  // Records the page count, the seal time (0: now) and the seal id, after flushing the region
  // map (6640 when that fails); 5023 when closed. A failed write leaves the header as it was.
  virtual uint32_t Seal(uint64_t seal_time, const void* seal_id, size_t seal_id_length);
  // Releases the header, closes the file and the region map (unflushed changes dropped).
  virtual void Close();
  // Cuts the file to nothing, deletes it and its mapping file, and closes: 5023 when closed.
  virtual uint32_t Delete();

  uint64_t PageCount() const;
  bool IsSealed() const;
  // Reads page `index` into `page`: 5023 when closed, 1168 past the end.
  uint32_t ReadPage(uint64_t index, JournalPage& page);
  // Writes `page` at `index`: in place, or at the end (one page more): 1462 for another page
  // size, 1168 past the end, 234 for a buffer smaller than a page, 19 on a sealed journal.
  uint32_t WritePage(uint64_t index, JournalPage& page);
  // Seals `page` (its tag the page size, its record checksums computed; 87 when that fails) and
  // writes it at the end.
  uint32_t AppendPage(JournalPage& page);
  // Searches pages `*start` .. count - 1 for the one where old data (mark 4) turns into new
  // data (mark 2): 0 with the page in `*start` and its boundary time in `*time`; 1168 with
  // `*start` = -1 when there is none; 6642 when closed, 87 for a start past the end.
  uint32_t FindBoundaryPage(int64_t* start, uint64_t* time);
  // Reads `length` bytes at byte `offset` of the file (a region's data): 5023 when closed, 38
  // when the file ends first, else the read's error.
  uint32_t ReadAt(uint64_t offset, void* data, size_t length) const;
  // Cuts the journal to its header: no pages.
  uint32_t Truncate();
  // Makes a sealed journal writable again with `flags` (and `seal_id` when given, 32 bytes),
  // optionally truncated; the creation time becomes now. 6642 when closed.
  uint32_t ReopenForWriting(uint32_t flags, const void* seal_id, bool truncate);

  bool is_open() const { return header_ != nullptr && file_.IsOpen(); }
  const journal::JournalHeader* header() const {
    return reinterpret_cast<const journal::JournalHeader*>(header_);
  }
  uint64_t logical_size() const { return logical_size_; }
  const std::string& path() const { return path_; }
  RegionMap& region_map() { return region_map_; }

 private:
  journal::JournalHeader& mutable_header() {
    return *reinterpret_cast<journal::JournalHeader*>(header_);
  }
  uint32_t WriteHeaderArea();
  // Counts the pages in the header of an open journal that keeps its count.
  uint32_t CountPages();
  uint32_t Fail(uint32_t code);

  std::string path_;
  os::File file_;
  uint8_t* header_ = nullptr;  // the 4096-byte header area
  uint64_t logical_size_ = 0;
  RegionMap region_map_;
};

}  // namespace duplane
