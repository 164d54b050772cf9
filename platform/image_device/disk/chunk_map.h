// One snapshot's map, kept on disk in its own file: a 32-bit entry per chunk of the image as it
// was when the snapshot was taken, saying whether the chunk held data then and which record of
// the snapshot's copy-on-write file holds its old content, if any. Only the pages in use are in
// memory (MapPageCache); the file is sparse, so the map of a mostly empty image takes little disk.
//
// File: page 0 the header (bytes 0-3 "LVSM", 4-7 version 1, 8-15 the chunk count, 16-23 the
// records of the copy-on-write file that the entries on disk cover, 24-39 the MD5 of bytes
// 0-23), then the entries from byte 4096 on, little-endian. The entries of records after the
// covered ones may be missing after a crash: the owner enters them again from the records.
//
// Used under its owner's lock; copying is off.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/error.h"
#include "platform/os/file.h"

namespace image_device {

class ChunkMap {
 public:
  static constexpr uint32_t kAllocated = 0x80000000u;  // the chunk held data when taken
  static constexpr uint32_t kRecordMask = 0x7FFFFFFFu;  // the saved record's number + 1, or 0
  static constexpr uint64_t kEntriesPerPage = 1024;     // the chunks of one page of entries

  ChunkMap() = default;
  ~ChunkMap();
  ChunkMap(const ChunkMap&) = delete;
  ChunkMap& operator=(const ChunkMap&) = delete;

  // Makes the file anew for `chunks` chunks, every entry 0, covering no record.
  os::ErrorCode Create(const std::string& path, uint64_t chunks);
  // Opens an existing file: kErrorFileNotFound when missing, kErrorFileCorrupt for a header that
  // is not a map's.
  os::ErrorCode Open(const std::string& path);
  // Writes the changed pages back and closes the file; the error of a failed write-back.
  os::ErrorCode Close();
  bool IsOpen() const { return file_.IsOpen(); }

  uint64_t chunks() const { return chunks_; }
  uint64_t covered() const { return covered_; }

  // The entry of `chunk` (0 past the last chunk).
  os::ErrorCode Get(uint64_t chunk, uint32_t* entry) const;
  // Sets it; a chunk past the last one is refused (kErrorInvalidParameter).
  os::ErrorCode Set(uint64_t chunk, uint32_t entry);
  // Puts the changed pages on the disk, then the header saying that the entries cover the first
  // `records` records.
  os::ErrorCode Commit(uint64_t records);
  // The first chunk of the first page of entries, from the one of `from` on, that may hold an
  // entry other than 0 (a page that is no hole of the file), or chunks() when none does.
  os::ErrorCode NextPage(uint64_t from, uint64_t* first) const;
  // The kEntriesPerPage entries from `first` on (a multiple of kEntriesPerPage); those past the
  // last chunk are 0.
  os::ErrorCode PageEntries(uint64_t first, uint32_t* entries) const;

 private:
  os::ErrorCode WriteHeader();

  os::File file_;
  uint64_t chunks_ = 0;
  uint64_t covered_ = 0;
};

}  // namespace image_device
