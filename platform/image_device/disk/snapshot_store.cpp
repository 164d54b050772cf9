#include "platform/image_device/disk/snapshot_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <queue>
#include <set>

#include "platform/image_device/scsi/disk_description.h"
#include "platform/os/open_file_limit.h"

namespace image_device {
namespace {

// A folder's identity on its file system, as ImageFile::FileId gives a file's; `id` stays as it
// was when the folder cannot be read.
void FolderId(const std::string& path, ImageFileId* id) {
  struct statx info {};
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &info) != 0) return;
  id->inode = info.stx_ino;
  id->birth_ns = (info.stx_mask & STATX_BTIME) == 0
                     ? 0
                     : static_cast<uint64_t>(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec;
}

bool SameId(const ImageFileId& a, const ImageFileId& b) {
  return a.inode == b.inode && a.birth_ns == b.birth_ns;
}

constexpr char kListName[] = "list";
// How many chunks a revert takes in at once before it writes them back one by one.
constexpr size_t kRevertBatch = 4096;
// How much of the image one look for data spans.
constexpr uint64_t kDataWindow = uint64_t{1} << 30;

// Each snapshot keeps its two files open. The descriptors left below the process's limit when
// the snapshots' are taken: the service's sockets, settings and other devices need them, so a
// snapshot that would leave fewer is refused (and a store that would is not opened) rather than
// have the node run out of descriptors and, restarted, fail to start.
constexpr size_t kSpareDescriptors = 256;
constexpr size_t kSnapshotDescriptors = 2;

bool AllZero(const std::vector<uint8_t>& data) {
  return std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; });
}

// The pages of entries of a map of `chunks` chunks.
uint64_t PagesOf(uint64_t chunks) {
  return (chunks + ChunkMap::kEntriesPerPage - 1) / ChunkMap::kEntriesPerPage;
}

// Whether every record the map covers is named by one entry and by no other: an entry cleared
// or changed by damage would have the chunk read through newer data (at last the live image's)
// as if it were the snapshot's, and a write save the chunk's newer content as the snapshot's.
// Notes the pages that name records on the way.
os::ErrorCode NamesEachCoveredRecordOnce(const ChunkMap& map, bool* once, PageSet* saved_pages) {
  *once = false;
  saved_pages->Reset(PagesOf(map.chunks()));
  std::vector<bool> named(map.covered(), false);
  uint64_t count = 0;
  std::vector<uint32_t> entries(ChunkMap::kEntriesPerPage);
  for (uint64_t first = 0; first < map.chunks(); first += ChunkMap::kEntriesPerPage) {
    if (const os::ErrorCode error = map.NextPage(first, &first); error != os::kErrorSuccess) {
      return error;
    }
    if (first >= map.chunks()) break;
    if (const os::ErrorCode error = map.PageEntries(first, entries.data());
        error != os::kErrorSuccess) {
      return error;
    }
    for (const uint32_t entry : entries) {
      // Entries of records past the covered ones are entered again from the records.
      const uint32_t record = entry & ChunkMap::kRecordMask;
      if (record != 0) saved_pages->Add(first / ChunkMap::kEntriesPerPage);
      if (record == 0 || record > map.covered()) continue;
      if (named[record - 1]) return os::kErrorSuccess;
      named[record - 1] = true;
      ++count;
    }
  }
  *once = count == map.covered();
  return os::kErrorSuccess;
}

}  // namespace

std::string SnapshotFolderOf(const std::string& image_path) {
  const std::filesystem::path path(image_path);
  return (path.parent_path() / ("." + path.filename().string() + ".snapshots")).string();
}

void RemoveSnapshotFolder(const std::string& image_path) {
  std::error_code ignored;
  std::filesystem::remove_all(SnapshotFolderOf(image_path), ignored);
}

SnapshotStore::~SnapshotStore() {
  // The maps say which records they cover, so that the next open enters no record again.
  for (Snapshot& s : snapshots_) {
    if (s.damage == os::kErrorSuccess && s.map->IsOpen() && s.map->covered() != s.records) {
      s.map->Commit(s.records);
    }
  }
}

std::string SnapshotStore::CowPath(uint32_t id) const {
  return folder_ + "/" + std::to_string(id) + ".cow";
}

std::string SnapshotStore::MapPath(uint32_t id) const {
  return folder_ + "/" + std::to_string(id) + ".map";
}

uint64_t SnapshotStore::ChunkCount() const {
  return (file_->blocks() * kBlockSize + kSnapshotChunkBytes - 1) / kSnapshotChunkBytes;
}

size_t SnapshotStore::IndexOf(uint32_t id) const {
  for (size_t i = 0; i < snapshots_.size(); ++i) {
    if (snapshots_[i].entry.id == id) return i;
  }
  return snapshots_.size();
}

SnapshotListContent SnapshotStore::ListContent() const {
  SnapshotListContent content;
  content.next_id = next_id_;
  content.listed_for = image_id_;
  content.born = true;
  content.folder = folder_id_;
  for (const Snapshot& s : snapshots_) content.snapshots.push_back({s.entry, s.chunks, {}});
  return content;
}

void SnapshotStore::Damaged(const Snapshot& snapshot, const std::string& what) const {
  if (snapshot.damage != os::kErrorSuccess) return;
  snapshot.damage = os::kErrorFileCorrupt;
  if (report_) report_(snapshot.entry.id, what);
}

void SnapshotStore::LoadSnapshot(const ListedSnapshot& listed, Snapshot* snapshot) {
  const uint32_t id = listed.entry.id;
  snapshot->entry = listed.entry;
  snapshot->chunks = listed.chunks;
  snapshot->map = std::make_unique<ChunkMap>();
  const std::string cow_name = std::to_string(id) + ".cow";
  os::ErrorCode error = snapshot->file.Open(CowPath(id), os::kAccessReadWrite, os::kShareNone,
                                            os::FileDisposition::kOpenExisting);
  if (error == os::kErrorFileNotFound || error == os::kErrorPathNotFound) {
    return Damaged(*snapshot, "its saved data (" + cow_name + ") is missing");
  }
  if (error != os::kErrorSuccess) {
    return Damaged(*snapshot, cow_name + " cannot be opened: " + os::ErrorText(error));
  }
  if (!listed.first_form_map.empty() || listed.chunks == 0) {
    // A snapshot of the first stores: its map is made from the list, every record entered.
    error = snapshot->map->Create(MapPath(id), listed.chunks);
    for (uint64_t c = 0; error == os::kErrorSuccess && c < listed.first_form_map.size(); ++c) {
      if (listed.first_form_map[c] != 0) error = snapshot->map->Set(c, ChunkMap::kAllocated);
    }
    if (error != os::kErrorSuccess) {
      return Damaged(*snapshot, "its map cannot be made: " + os::ErrorText(error));
    }
  } else if ((error = snapshot->map->Open(MapPath(id))) != os::kErrorSuccess) {
    return Damaged(*snapshot, error == os::kErrorFileNotFound
                                  ? "its map (" + std::to_string(id) + ".map) is missing"
                                  : "its map cannot be read: " + os::ErrorText(error));
  }
  if (snapshot->map->chunks() != listed.chunks) {
    return Damaged(*snapshot, "its map is not the one of its list entry");
  }
  uint64_t size = 0;
  if ((error = snapshot->file.Size(&size)) != os::kErrorSuccess) {
    return Damaged(*snapshot, cow_name + " cannot be read: " + os::ErrorText(error));
  }
  snapshot->records = size / kCowRecordBytes;
  if (snapshot->map->covered() > snapshot->records) {
    return Damaged(*snapshot, cow_name + " is shorter than its map says");
  }
  bool once = false;
  if ((error = NamesEachCoveredRecordOnce(*snapshot->map, &once, &snapshot->saved_pages)) !=
      os::kErrorSuccess) {
    return Damaged(*snapshot, "its map cannot be read: " + os::ErrorText(error));
  }
  if (!once) return Damaged(*snapshot, "its map does not name each of its saved chunks once");
  // The records after the covered ones: entered again; only the last may be one a crash cut
  // (its write never went on), anything else wrong is damage.
  std::vector<uint8_t> record(kCowRecordBytes);
  for (uint64_t n = snapshot->map->covered(); n < snapshot->records; ++n) {
    size_t done = 0;
    uint64_t chunk = 0;
    uint32_t entry = 0;
    error = snapshot->file.ReadAt(n * kCowRecordBytes, record.data(), record.size(), &done);
    const bool whole = error == os::kErrorSuccess && done == record.size() &&
                       DecodeCowRecord(record.data(), &chunk) && chunk < snapshot->chunks;
    if (!whole && n + 1 == snapshot->records) {
      snapshot->records = n;
      break;
    }
    if (!whole) return Damaged(*snapshot, cow_name + " holds a damaged record");
    if ((error = snapshot->map->Get(chunk, &entry)) != os::kErrorSuccess ||
        (error = snapshot->map->Set(chunk, (entry & ChunkMap::kAllocated) |
                                               static_cast<uint32_t>(n + 1))) != os::kErrorSuccess) {
      return Damaged(*snapshot, "its map cannot be written: " + os::ErrorText(error));
    }
    snapshot->saved_pages.Add(chunk / ChunkMap::kEntriesPerPage);
  }
  // What a crash left after the whole records is cut, so that the next record follows them.
  if (size != snapshot->records * kCowRecordBytes) snapshot->file.SetEnd(snapshot->records * kCowRecordBytes);
  if ((error = snapshot->map->Commit(snapshot->records)) != os::kErrorSuccess) {
    Damaged(*snapshot, "its map cannot be written: " + os::ErrorText(error));
  }
}

os::ErrorCode SnapshotStore::Open(const std::string& image_path, const ImageFile* file) {
  std::lock_guard hold(lock_);
  image_path_ = image_path;
  folder_ = SnapshotFolderOf(image_path);
  file_ = file;
  snapshots_.clear();
  next_id_ = 1;
  std::error_code ignored;
  if (const os::ErrorCode error = file->FileId(&image_id_); error != os::kErrorSuccess) {
    return error;
  }
  std::filesystem::create_directories(folder_, ignored);
  // A folder that could not be made (its name too long) holds no list either: the image opens
  // without snapshots, as below.
  folder_id_ = ImageFileId{};
  FolderId(folder_, &folder_id_);
  // Only a list that is not there means no snapshots: one that cannot be read or is damaged
  // fails the open rather than have its snapshots' files taken for leftovers and removed.
  bool listed = false;
  SnapshotListContent content;
  if (const os::ErrorCode error = list_.Read(folder_ + "/" + kListName, &listed, &content);
      error != os::kErrorSuccess) {
    return error;
  }
  // A list of an earlier file of this name, even one whose inode number the image got: its
  // snapshots are not this image's. A copy keeps neither file's identity: where the image and
  // its snapshot folder are both other files than the list was written for, both were copied
  // together (a data folder restored from a copy), and the snapshots are the image's. A new
  // image made under the old name meets the old folder, whose identity is unchanged.
  const bool same_image = listed && content.listed_for.inode == image_id_.inode &&
                          (!content.born || content.listed_for.birth_ns == image_id_.birth_ns);
  const bool copied_with_folder = listed && !same_image && content.folder && !SameId(*content.folder, folder_id_);
  const bool ours = same_image || copied_with_folder;
  std::set<std::string> named;
  if (ours) {
    next_id_ = content.next_id;
    // Without room for every snapshot's files the store does not open, and changes nothing: a
    // snapshot left out would no longer save what writes replace, and read wrong once back.
    if (os::OpenFileRoom(kSpareDescriptors) / kSnapshotDescriptors < content.snapshots.size()) {
      return os::kErrorTooManyOpenFiles;
    }
    snapshots_.reserve(content.snapshots.size());
    for (const ListedSnapshot& s : content.snapshots) {
      next_id_ = std::max(next_id_, s.entry.id + 1);
      named.insert(std::to_string(s.entry.id) + ".cow");
      named.insert(std::to_string(s.entry.id) + ".map");
      snapshots_.emplace_back();
      LoadSnapshot(s, &snapshots_.back());
    }
  }
  // A snapshot whose creation did not reach the list left its files alone.
  for (const auto& item : std::filesystem::directory_iterator(folder_, ignored)) {
    const std::string leaf = item.path().filename().string();
    if (leaf.size() > 4 && (leaf.ends_with(".cow") || leaf.ends_with(".map")) &&
        !named.contains(leaf)) {
      std::filesystem::remove(item.path(), ignored);
    }
  }
  // A copy's list is written anew for the files it now lies beside; a list without the
  // folder's identity gets it, so that a restore of a later copy keeps its snapshots too.
  if (listed && (!ours || content.first_form || !same_image || !content.folder ||
                 !SameId(*content.folder, folder_id_))) {
    return list_.Rewrite(folder_ + "/" + kListName, ListContent());
  }
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::ReadLiveChunk(uint64_t chunk, std::vector<uint8_t>* data) const {
  data->assign(kSnapshotChunkBytes, 0);
  const uint64_t image_bytes = file_->blocks() * kBlockSize;
  const uint64_t offset = chunk * kSnapshotChunkBytes;
  if (offset >= image_bytes) return os::kErrorSuccess;
  return file_->Read(offset, data->data(), std::min(kSnapshotChunkBytes, image_bytes - offset));
}

os::ErrorCode SnapshotStore::ReadRecord(const Snapshot& snapshot, uint64_t number, uint64_t chunk,
                                        std::vector<uint8_t>* data) const {
  std::vector<uint8_t> record(kCowRecordBytes);
  size_t done = 0;
  const os::ErrorCode error =
      snapshot.file.ReadAt(number * kCowRecordBytes, record.data(), record.size(), &done);
  if (error != os::kErrorSuccess) return error;
  uint64_t named = 0;
  if (done != record.size() || !DecodeCowRecord(record.data(), &named) || named != chunk) {
    Damaged(snapshot, "the record of chunk " + std::to_string(chunk) + " in " +
                          std::to_string(snapshot.entry.id) + ".cow is damaged");
    return os::kErrorFileCorrupt;
  }
  data->assign(record.begin() + kCowRecordHeader, record.end());
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::ReadChunkAt(size_t index, uint64_t chunk,
                                         std::vector<uint8_t>* data) const {
  for (size_t i = index; i < snapshots_.size(); ++i) {
    const Snapshot& s = snapshots_[i];
    // A damaged snapshot cannot tell whether it saved the chunk: nothing newer is its content.
    if (s.damage != os::kErrorSuccess) return s.damage;
    uint32_t entry = 0;
    if (const os::ErrorCode error = s.map->Get(chunk, &entry); error != os::kErrorSuccess) {
      return error;
    }
    if ((entry & ChunkMap::kRecordMask) != 0) {
      return ReadRecord(s, (entry & ChunkMap::kRecordMask) - 1, chunk, data);
    }
  }
  return ReadLiveChunk(chunk, data);
}

os::ErrorCode SnapshotStore::AppendChunk(Snapshot* snapshot, uint64_t chunk,
                                         const std::vector<uint8_t>& data) {
  std::vector<uint8_t> record = EncodeCowRecord(chunk, data);
  if (record.empty()) return os::kErrorFunctionFailed;
  // A failed append (a full disk) may have left part of its record: it is cut, so that no
  // whole record ever follows a torn one. A chunk of zeros keeps its data as a hole.
  const uint64_t at = snapshot->records * kCowRecordBytes;
  const bool zeros = AllZero(data);
  os::ErrorCode error = snapshot->file.SetEnd(at);
  if (error == os::kErrorSuccess) {
    error = snapshot->file.WriteAt(at, record.data(), zeros ? kCowRecordHeader : record.size());
  }
  if (error == os::kErrorSuccess && zeros) error = snapshot->file.SetEnd(at + kCowRecordBytes);
  if (error == os::kErrorSuccess) error = snapshot->file.Flush();
  uint32_t entry = 0;
  if (error == os::kErrorSuccess) error = snapshot->map->Get(chunk, &entry);
  if (error == os::kErrorSuccess) {
    error = snapshot->map->Set(chunk, (entry & ChunkMap::kAllocated) |
                                          static_cast<uint32_t>(snapshot->records + 1));
  }
  if (error != os::kErrorSuccess) {
    snapshot->file.SetEnd(at);
    return error;
  }
  ++snapshot->records;
  snapshot->saved_pages.Add(chunk / ChunkMap::kEntriesPerPage);
  return os::kErrorSuccess;
}

bool SnapshotStore::MaySaveOnWrite() const {
  std::unique_lock hold(lock_, std::try_to_lock);
  return !hold.owns_lock() || !snapshots_.empty();
}

os::ErrorCode SnapshotStore::BeforeWrite(uint64_t offset, uint64_t size) {
  if (size == 0) return os::kErrorSuccess;
  std::lock_guard hold(lock_);
  if (snapshots_.empty()) return os::kErrorSuccess;
  Snapshot& newest = snapshots_.back();
  // A damaged snapshot reads as an error whatever is saved in it now (and so does any read
  // through it): writes go on.
  if (newest.damage != os::kErrorSuccess) return os::kErrorSuccess;
  std::vector<uint8_t> data;
  const uint64_t last = std::min((offset + size - 1) / kSnapshotChunkBytes + 1, newest.chunks);
  for (uint64_t chunk = offset / kSnapshotChunkBytes; chunk < last; ++chunk) {
    uint32_t entry = 0;
    os::ErrorCode error = newest.map->Get(chunk, &entry);
    if (error != os::kErrorSuccess) return error;
    if ((entry & ChunkMap::kRecordMask) != 0) continue;
    // A chunk that is all hole reads as zeros: nothing to read.
    const uint64_t data_at = file_->NextData(chunk * kSnapshotChunkBytes);
    if (data_at >= (chunk + 1) * kSnapshotChunkBytes) {
      data.assign(kSnapshotChunkBytes, 0);
    } else if ((error = ReadLiveChunk(chunk, &data)) != os::kErrorSuccess) {
      return error;
    }
    if ((error = AppendChunk(&newest, chunk, data)) != os::kErrorSuccess) return error;
  }
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::ForEachLiveDataChunk(uint64_t from,
                                                  const std::function<bool(uint64_t)>& take) const {
  const uint64_t image_bytes = file_->blocks() * kBlockSize;
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  uint64_t chunk = from;
  for (uint64_t window = from * kSnapshotChunkBytes; window < image_bytes; window += kDataWindow) {
    const uint64_t length = std::min(kDataWindow, image_bytes - window);
    if (const os::ErrorCode error = file_->DataRanges(window, length, &ranges);
        error != os::kErrorSuccess) {
      return error;
    }
    for (const auto& [start, bytes] : ranges) {
      chunk = std::max(chunk, start / kSnapshotChunkBytes);
      for (; chunk * kSnapshotChunkBytes < start + bytes; ++chunk) {
        if (!take(chunk)) return os::kErrorSuccess;
      }
    }
  }
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::ForEachChunk(const Difference& d, uint64_t from,
                                          const std::function<bool(uint64_t)>& take) const {
  if (d.allocated && d.high == snapshots_.size()) return ForEachLiveDataChunk(from, take);
  if (d.allocated) return ForEachAllocatedChunk(snapshots_[d.high], from, take);
  bool went_on = true;
  if (const os::ErrorCode error = ForEachSavedChunk(d.low, d.high, from, [&](uint64_t chunk) {
        return went_on = take(chunk);
      });
      error != os::kErrorSuccess || !went_on) {
    return error;
  }
  // Chunks past the smallest snapshot of the range were no part of it: written since, they
  // are part of the difference to the image.
  if (d.high == snapshots_.size() && d.low < d.high) {
    uint64_t smallest = UINT64_MAX;
    for (size_t i = d.low; i < d.high; ++i) smallest = std::min(smallest, snapshots_[i].chunks);
    return ForEachLiveDataChunk(std::max(from, smallest), take);
  }
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::ForEachSavedChunk(size_t low, size_t high, uint64_t from,
                                               const std::function<bool(uint64_t)>& take) const {
  // The snapshots' pages that name records are walked together, the nearest first: a page
  // costs only the maps that save chunks in it, so the difference costs the pages the range
  // saved in (times the log of the number of snapshots), whatever else the maps hold.
  using Next = std::pair<uint64_t, size_t>;  // a snapshot's next page of records, the snapshot
  std::priority_queue<Next, std::vector<Next>, std::greater<>> nearest;
  const auto enter = [&](size_t i, uint64_t page) {
    const uint64_t next = snapshots_[i].saved_pages.NextFrom(page);
    if (next != PageSet::kNone) nearest.emplace(next, i);
  };
  for (size_t i = low; i < high; ++i) enter(i, from / ChunkMap::kEntriesPerPage);
  std::vector<uint32_t> entries(ChunkMap::kEntriesPerPage), merged(ChunkMap::kEntriesPerPage);
  while (!nearest.empty()) {
    const uint64_t page = nearest.top().first;
    const uint64_t first = page * ChunkMap::kEntriesPerPage;
    std::fill(merged.begin(), merged.end(), 0);
    while (!nearest.empty() && nearest.top().first == page) {
      const size_t i = nearest.top().second;
      nearest.pop();
      if (const os::ErrorCode error = snapshots_[i].map->PageEntries(first, entries.data());
          error != os::kErrorSuccess) {
        return error;
      }
      for (size_t e = 0; e < entries.size(); ++e) merged[e] |= entries[e] & ChunkMap::kRecordMask;
      enter(i, page + 1);
    }
    for (size_t e = 0; e < merged.size(); ++e) {
      if (merged[e] != 0 && first + e >= from && !take(first + e)) return os::kErrorSuccess;
    }
  }
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::ForEachAllocatedChunk(const Snapshot& snapshot, uint64_t from,
                                                   const std::function<bool(uint64_t)>& take) const {
  const ChunkMap& map = *snapshot.map;
  std::vector<uint32_t> entries(ChunkMap::kEntriesPerPage);
  for (uint64_t at = from - from % ChunkMap::kEntriesPerPage; at < map.chunks();
       at += ChunkMap::kEntriesPerPage) {
    if (const os::ErrorCode error = map.NextPage(at, &at); error != os::kErrorSuccess) return error;
    if (at >= map.chunks()) break;
    if (const os::ErrorCode error = map.PageEntries(at, entries.data()); error != os::kErrorSuccess) {
      return error;
    }
    for (size_t e = 0; e < entries.size(); ++e) {
      if ((entries[e] & ChunkMap::kAllocated) != 0 && at + e >= from && !take(at + e)) {
        return os::kErrorSuccess;
      }
    }
  }
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::DifferenceOf(uint32_t low, uint32_t high, Difference* d) const {
  d->high = high == kCurrentData ? snapshots_.size() : IndexOf(high);
  if (high != kCurrentData && d->high == snapshots_.size()) return os::kErrorNotFound;
  d->allocated = low == 0;
  if (d->allocated) {
    d->low = d->high;
    if (d->high < snapshots_.size() && snapshots_[d->high].damage != os::kErrorSuccess) {
      return snapshots_[d->high].damage;
    }
    return os::kErrorSuccess;
  }
  d->low = IndexOf(low);
  if (d->low == snapshots_.size() || d->low > d->high) return os::kErrorNotFound;
  // What was written after `low` and before `high` was saved in one of the snapshots between.
  for (size_t i = d->low; i < d->high; ++i) {
    if (snapshots_[i].damage != os::kErrorSuccess) return snapshots_[i].damage;
  }
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::Create(const SnapshotEntry& entry, uint32_t* id) {
  std::lock_guard hold(lock_);
  if (os::OpenFileRoom(kSpareDescriptors) < kSnapshotDescriptors) return os::kErrorTooManyOpenFiles;
  if (const os::ErrorCode flushed = file_->Flush(creation_flushes_); flushed != os::kErrorSuccess) {
    return flushed;
  }
  Snapshot snapshot;
  snapshot.entry = entry;
  snapshot.entry.id = next_id_;
  snapshot.chunks = ChunkCount();
  snapshot.map = std::make_unique<ChunkMap>();
  snapshot.saved_pages.Reset(PagesOf(snapshot.chunks));
  const uint32_t made = next_id_;
  auto undo = [&](os::ErrorCode error) {
    snapshot.map->Close();
    snapshot.file.Close();
    std::error_code ignored;
    std::filesystem::remove(CowPath(made), ignored);
    std::filesystem::remove(MapPath(made), ignored);
    return error;
  };
  // The files first, then the list that names them: a crash between leaves no snapshot.
  os::ErrorCode error = snapshot.file.Open(CowPath(made), os::kAccessReadWrite, os::kShareNone,
                                           os::FileDisposition::kCreateAlways);
  if (error == os::kErrorSuccess) error = snapshot.map->Create(MapPath(made), snapshot.chunks);
  if (error == os::kErrorSuccess) {
    error = ForEachLiveDataChunk(0, [&](uint64_t chunk) {
      error = snapshot.map->Set(chunk, ChunkMap::kAllocated);
      return error == os::kErrorSuccess;
    });
  }
  if (error == os::kErrorSuccess) error = snapshot.map->Commit(0);
  if (error != os::kErrorSuccess) return undo(error);
  ++next_id_;
  snapshots_.push_back(std::move(snapshot));
  if ((error = list_.Added({snapshots_.back().entry, snapshots_.back().chunks, {}},
                           ListContent())) != os::kErrorSuccess) {
    snapshot = std::move(snapshots_.back());
    snapshots_.pop_back();
    return undo(error);
  }
  *id = made;
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::Delete(uint32_t id) {
  std::lock_guard hold(lock_);
  const size_t index = IndexOf(id);
  if (index == snapshots_.size()) return os::kErrorNotFound;
  if (snapshots_[index].holders > 0) return os::kErrorSharingViolation;
  Snapshot& gone = snapshots_[index];
  if (index > 0 && snapshots_[index - 1].damage == os::kErrorSuccess) {
    // The older neighbour read these chunks through this snapshot; it keeps them itself now. A
    // damaged one (either) has nothing to hand or keep: its reads fail as they did.
    Snapshot& older = snapshots_[index - 1];
    if (gone.damage != os::kErrorSuccess) {
      Damaged(older, "a newer snapshot it reads through was damaged when deleted");
    } else {
      Difference saved;
      saved.low = index;
      saved.high = index + 1;
      std::vector<uint8_t> data;
      os::ErrorCode failed = os::kErrorSuccess;
      const os::ErrorCode error = ForEachChunk(saved, 0, [&](uint64_t chunk) {
        uint32_t entry = 0, kept = 0;
        failed = gone.map->Get(chunk, &entry);
        if (failed == os::kErrorSuccess) failed = older.map->Get(chunk, &kept);
        if (failed != os::kErrorSuccess || (kept & ChunkMap::kRecordMask) != 0 ||
            chunk >= older.chunks) {
          return failed == os::kErrorSuccess;
        }
        failed = ReadRecord(gone, (entry & ChunkMap::kRecordMask) - 1, chunk, &data);
        if (failed == os::kErrorSuccess) failed = AppendChunk(&older, chunk, data);
        return failed == os::kErrorSuccess;
      });
      if (error != os::kErrorSuccess) return error;
      if (failed != os::kErrorSuccess) return failed;
    }
  }
  Snapshot removed = std::move(gone);
  snapshots_.erase(snapshots_.begin() + static_cast<ptrdiff_t>(index));
  if (const os::ErrorCode error = list_.Deleted(id, ListContent()); error != os::kErrorSuccess) {
    snapshots_.insert(snapshots_.begin() + static_cast<ptrdiff_t>(index), std::move(removed));
    return error;
  }
  removed.map->Close();
  removed.file.Close();
  std::error_code ignored;
  std::filesystem::remove(CowPath(id), ignored);
  std::filesystem::remove(MapPath(id), ignored);
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::Revert(uint32_t id) {
  // In batches of chunks, each chunk written as any write is, so that the newer snapshots keep
  // what the revert replaces; that saves only the chunk written, so the snapshot's content of
  // the chunks still to come stays as it was. The chunks to write are those saved from the
  // snapshot on: the revert's own writes save only chunks of that set.
  std::vector<uint8_t> data;
  uint64_t from = 0;
  while (from != kDifferenceDone) {
    std::vector<uint64_t> batch;
    {
      std::lock_guard hold(lock_);
      Difference saved;
      saved.low = IndexOf(id);
      saved.high = snapshots_.size();
      if (saved.low == snapshots_.size()) return os::kErrorNotFound;
      for (size_t i = saved.low; i < saved.high; ++i) {
        if (snapshots_[i].damage != os::kErrorSuccess) return snapshots_[i].damage;
      }
      // Only chunks of the snapshot's size: the image's growth since is not reverted.
      const uint64_t chunks = snapshots_[saved.low].chunks;
      const os::ErrorCode error = ForEachChunk(saved, from, [&](uint64_t chunk) {
        if (chunk >= chunks) return false;
        batch.push_back(chunk);
        return batch.size() < kRevertBatch;
      });
      if (error != os::kErrorSuccess) return error;
    }
    from = batch.size() < kRevertBatch ? kDifferenceDone : batch.back() + 1;
    const uint64_t image_bytes = file_->blocks() * kBlockSize;
    for (const uint64_t chunk : batch) {
      const uint64_t offset = chunk * kSnapshotChunkBytes;
      if (offset >= image_bytes) continue;
      {
        std::lock_guard hold(lock_);
        const size_t index = IndexOf(id);
        if (index == snapshots_.size()) return os::kErrorNotFound;
        if (const os::ErrorCode error = ReadChunkAt(index, chunk, &data);
            error != os::kErrorSuccess) {
          return error;
        }
      }
      if (const os::ErrorCode error = file_->Write(
              offset, data.data(), std::min(kSnapshotChunkBytes, image_bytes - offset));
          error != os::kErrorSuccess) {
        return error;
      }
    }
  }
  return file_->Flush(revert_flushes_);
}

os::ErrorCode SnapshotStore::ChangeUniqueId(uint32_t id, uint64_t unique_id) {
  std::lock_guard hold(lock_);
  const size_t index = IndexOf(id);
  if (index == snapshots_.size()) return os::kErrorNotFound;
  const uint64_t old = snapshots_[index].entry.unique_id;
  snapshots_[index].entry.unique_id = unique_id;
  const os::ErrorCode error = list_.UniqueIdChanged(id, unique_id, ListContent());
  if (error != os::kErrorSuccess) snapshots_[index].entry.unique_id = old;
  return error;
}

std::vector<SnapshotEntry> SnapshotStore::List() const {
  std::lock_guard hold(lock_);
  std::vector<SnapshotEntry> list;
  for (const Snapshot& s : snapshots_) list.push_back(s.entry);
  return list;
}

os::ErrorCode SnapshotStore::DamageOf(uint32_t id) const {
  std::lock_guard hold(lock_);
  const size_t index = IndexOf(id);
  return index == snapshots_.size() ? os::kErrorSuccess : snapshots_[index].damage;
}

os::ErrorCode SnapshotStore::ReadAt(uint32_t id, uint64_t offset, void* buffer,
                                    size_t size) const {
  std::lock_guard hold(lock_);
  const size_t index = IndexOf(id);
  if (index == snapshots_.size()) return os::kErrorNotFound;
  std::vector<uint8_t> data;
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const uint64_t chunk = offset / kSnapshotChunkBytes;
    const size_t within = static_cast<size_t>(offset % kSnapshotChunkBytes);
    const size_t part = std::min<size_t>(size, kSnapshotChunkBytes - within);
    if (const os::ErrorCode error = ReadChunkAt(index, chunk, &data); error != os::kErrorSuccess) {
      return error;
    }
    std::memcpy(out, data.data() + within, part);
    out += part;
    offset += part;
    size -= part;
  }
  return os::kErrorSuccess;
}

uint64_t SnapshotStore::ChunkBytesOf(uint32_t id) const {
  std::lock_guard hold(lock_);
  const size_t index = IndexOf(id);
  return index == snapshots_.size() ? 0 : snapshots_[index].chunks * kSnapshotChunkBytes;
}

bool SnapshotStore::Hold(uint32_t id) const {
  std::lock_guard hold(lock_);
  const size_t index = IndexOf(id);
  if (index == snapshots_.size()) return false;
  ++snapshots_[index].holders;
  return true;
}

void SnapshotStore::Release(uint32_t id) const {
  std::lock_guard hold(lock_);
  const size_t index = IndexOf(id);
  if (index != snapshots_.size() && snapshots_[index].holders > 0) --snapshots_[index].holders;
}

os::ErrorCode SnapshotStore::ChangedChunks(uint32_t low, uint32_t high, uint64_t from, size_t most,
                                           std::vector<uint64_t>* sectors, uint64_t* next) const {
  std::lock_guard hold(lock_);
  sectors->clear();
  *next = kDifferenceDone;
  Difference d;
  if (const os::ErrorCode error = DifferenceOf(low, high, &d); error != os::kErrorSuccess) {
    return error;
  }
  if (from == kDifferenceDone) return os::kErrorSuccess;
  return ForEachChunk(d, from, [&](uint64_t chunk) {
    if (sectors->size() == most) {
      *next = chunk;
      return false;
    }
    sectors->push_back(chunk * (kSnapshotChunkBytes / kBlockSize));
    return true;
  });
}

os::ErrorCode SnapshotStore::CountChangedChunks(uint32_t low, uint32_t high,
                                                uint64_t* chunks) const {
  std::lock_guard hold(lock_);
  *chunks = 0;
  Difference d;
  if (const os::ErrorCode error = DifferenceOf(low, high, &d); error != os::kErrorSuccess) {
    return error;
  }
  return ForEachChunk(d, 0, [&](uint64_t) {
    ++*chunks;
    return true;
  });
}

}  // namespace image_device
