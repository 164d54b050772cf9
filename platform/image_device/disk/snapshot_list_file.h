// The list of an image's snapshots ("list" in the snapshot folder), changed in place: each
// change is one line appended and flushed, so that a change costs the same with 1 or 100
// snapshots on an image of any size. The list is written anew (replaced atomically) only to
// drop the lines of snapshots gone, once they outnumber the live ones.
//
// Text: the first line is the next id, the image file's identity (inode number, birth time), the
// form, "3", and the snapshot folder's identity (inode number, birth time); the form "2" has no
// folder identity and is read, and written anew in the current form. Then per change, each line ending in the first 8 hex digits of the MD5 of what
// precedes them on the line:
//   "+ <id> <unique id> <time stamp> <chunks> x<serial id> x<name> x<description> <sum>"
//   "u <id> <unique id> <sum>"   (a new unique id)
//   "- <id> <sum>"               (deleted)
// A last line cut short (without its end) is a change a crash stopped, which never returned: it
// is dropped; any whole line that is wrong makes the list damaged. Lists of the first form (a header without the form; one line per snapshot with
// its allocated chunks, one hex byte each) are read, and written anew in the current form.
//
// Used under its owner's lock; copying is off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/image_device/disk/image_file.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace image_device {

// One snapshot as the store lists it.
struct SnapshotEntry {
  uint32_t id = 0;          // the store's internal id, from 1 on, never used twice
  uint64_t unique_id = 0;   // the owner's: sync id in the upper half, type in the lower
  uint64_t timestamp = 0;   // seconds since 1970, as the creator gave it
  std::string serial_id, name, description;
};

struct ListedSnapshot {
  SnapshotEntry entry;
  uint64_t chunks = 0;                  // the image's chunks when it was taken
  std::vector<uint8_t> first_form_map;  // a first-form list's allocated chunks, one byte each
};

struct SnapshotListContent {
  uint32_t next_id = 1;
  ImageFileId listed_for;
  bool born = false;        // the header holds the birth time
  // The snapshot folder's identity when the list was written: a copy of the image made with its
  // folder (a data folder restored from a copy) renews both, a new image of the old name only
  // its own.
  std::optional<ImageFileId> folder;
  bool first_form = false;  // written by the first stores: to be written anew
  std::vector<ListedSnapshot> snapshots;  // oldest first
};

class SnapshotListFile {
 public:
  SnapshotListFile() = default;
  SnapshotListFile(const SnapshotListFile&) = delete;
  SnapshotListFile& operator=(const SnapshotListFile&) = delete;

  // Reads the list at `path`: false in `*exists` (and success) when there is none;
  // kErrorFileCorrupt for a list that is damaged, or the read's error. A dropped last line is cut
  // off the file.
  os::ErrorCode Read(const std::string& path, bool* exists, SnapshotListContent* content);
  // Writes the whole list anew (atomically) in the current form.
  os::ErrorCode Rewrite(const std::string& path, const SnapshotListContent& content);

  // Appends one change and flushes it; the list is rewritten from `now` instead when the lines
  // of snapshots gone outnumber the live ones.
  os::ErrorCode Added(const ListedSnapshot& added, const SnapshotListContent& now);
  os::ErrorCode UniqueIdChanged(uint32_t id, uint64_t unique_id, const SnapshotListContent& now);
  os::ErrorCode Deleted(uint32_t id, const SnapshotListContent& now);

 private:
  os::ErrorCode Append(const std::string& line, const SnapshotListContent& now);

  std::string path_;
  os::File file_;
  uint64_t end_ = 0;     // where the next line goes
  size_t lines_ = 0;     // change lines in the file
};

}  // namespace image_device
