// The snapshots of one image: copy-on-write, so a snapshot is taken at once and keeps the old
// content of each chunk first written after it.
//
// Beside the image, in the hidden folder ".<image>.snapshots", the store keeps its list ("list",
// changed in place: snapshot_list_file.h), and per snapshot a copy-on-write file ("<id>.cow") to
// which the old chunks are appended as records (cow_record.h), flushed before the write that
// replaces the chunk goes on, and a map ("<id>.map": chunk_map.h) of which chunks held data when
// it was taken and which record holds each saved one. The maps stay on disk; the pages in use
// are held in the process's MapPageCache, so memory does not grow with the image or the number
// of snapshots. A chunk of a snapshot is read from the first snapshot from it on that saved it,
// else from the image. A chunk that is a hole in the image is saved as a record whose data is a
// hole of the file too, so that freeing or first writing empty space copies nothing.
//
// A listed snapshot whose files are missing or damaged stays listed, reads (and reads through
// it) fail with kErrorFileCorrupt, and the damage is reported once through the damage report;
// never does it read as other data.
//
// One store per open image device, used from any thread; every operation holds the store's lock,
// so the first write to a chunk waits for its copy. Failures return the Windows error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/image_device/disk/chunk_map.h"
#include "platform/image_device/disk/cow_record.h"
#include "platform/image_device/disk/image_file.h"
#include "platform/image_device/disk/page_set.h"
#include "platform/image_device/disk/snapshot_list_file.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace image_device {

// The folder of the snapshots of the image at host path `image_path`.
std::string SnapshotFolderOf(const std::string& image_path);
// Removes that folder with what it holds (an image made or removed leaves no snapshots behind).
void RemoveSnapshotFolder(const std::string& image_path);

// The high id that names the image as it is now.
inline constexpr uint32_t kCurrentData = 0xFFFFFFFFu;
// A difference's cursor once its last chunk was handed out.
inline constexpr uint64_t kDifferenceDone = UINT64_MAX;

class SnapshotStore final : public ImageWriteObserver {
 public:
  // Told of a snapshot found damaged (its id and what is wrong), once per snapshot and open.
  using DamageReport = std::function<void(uint32_t id, const std::string& what)>;

  SnapshotStore() = default;
  ~SnapshotStore() override;
  SnapshotStore(const SnapshotStore&) = delete;
  SnapshotStore& operator=(const SnapshotStore&) = delete;

  // Set before Open; none by default.
  void SetDamageReport(DamageReport report) { report_ = std::move(report); }

  // Reads the store of the image at `image_path` (host path) that `file` holds open, dropping
  // the files of snapshots the list does not name and any torn record at a file's end; a store
  // left by another file of that name (removed and made again) is dropped whole. A list that
  // cannot be read or is damaged fails with kErrorFileCorrupt or the read's error, and leaves
  // every file of the store as it was; so does one whose snapshots' files the process has no
  // room to keep open (kErrorTooManyOpenFiles). A list of the first stores is written anew.
  os::ErrorCode Open(const std::string& image_path, const ImageFile* file);

  // Saves the old content of the chunks that [offset, offset + size) touches into the newest
  // snapshot, unless saved there already.
  os::ErrorCode BeforeWrite(uint64_t offset, uint64_t size) override;
  // Whether a write may have old content to save now: false only when the store holds no
  // snapshot. Never waits: true while another thread holds the store. A hint of where a write
  // is best run (its BeforeWrite decides all the same).
  bool MaySaveOnWrite() const;

  // Takes a snapshot of the image as it is now (the image flushed first); kErrorTooManyOpenFiles
  // when the process has no room for its files to stay open.
  os::ErrorCode Create(const SnapshotEntry& entry, uint32_t* id);
  // Deletes the snapshot, handing the chunks its older neighbour needs to that one first.
  // kErrorSharingViolation while a device shows it (Hold).
  os::ErrorCode Delete(uint32_t id);
  // Writes the snapshot's content back into the image; every snapshot stays.
  os::ErrorCode Revert(uint32_t id);
  os::ErrorCode ChangeUniqueId(uint32_t id, uint64_t unique_id);
  std::vector<SnapshotEntry> List() const;
  // The error a damaged snapshot reads with (kErrorFileCorrupt), else 0 (also for an unknown id).
  os::ErrorCode DamageOf(uint32_t id) const;
  // Reads the snapshot's content at `offset` (within the image).
  os::ErrorCode ReadAt(uint32_t id, uint64_t offset, void* buffer, size_t size) const;
  // The bytes of the image's chunks when the snapshot was taken (0 for an unknown id): an image
  // grown since then does not grow its snapshots.
  uint64_t ChunkBytesOf(uint32_t id) const;

  // A device shows the snapshot from Hold to its Release; false for an unknown id.
  bool Hold(uint32_t id) const;
  void Release(uint32_t id) const;

  // The chunks changed between the two snapshots, as the first sectors (512 bytes) of the
  // chunks, in order: low 0 lists every allocated chunk of `high`; high kCurrentData means the
  // image as it is now. Hands out at most `most` of them from chunk `from` on and sets `next` to
  // the chunk to go on from, kDifferenceDone after the last. kErrorNotFound for an unknown id,
  // kErrorFileCorrupt when a snapshot it needs is damaged.
  os::ErrorCode ChangedChunks(uint32_t low, uint32_t high, uint64_t from, size_t most,
                              std::vector<uint64_t>* sectors, uint64_t* next) const;
  // How many chunks that difference holds.
  os::ErrorCode CountChangedChunks(uint32_t low, uint32_t high, uint64_t* chunks) const;

 private:
  struct Snapshot {
    SnapshotEntry entry;
    uint64_t chunks = 0;               // the image's chunks when it was taken
    std::unique_ptr<ChunkMap> map;     // its address names its pages: never moved
    os::File file;                     // the copy-on-write records
    uint64_t records = 0;              // whole records in the file
    PageSet saved_pages;               // the pages of its map that name a record
    mutable os::ErrorCode damage = os::kErrorSuccess;
    mutable int holders = 0;
  };
  // Which chunks a difference takes: the allocated chunks of one snapshot (or the image), or
  // those saved in snapshots [low, high) with, when `high` is the image, the ones past the
  // smallest of them.
  struct Difference {
    bool allocated = false;
    size_t low = 0, high = 0;  // indexes; high == snapshots_.size() for the image
  };

  std::string CowPath(uint32_t id) const;
  std::string MapPath(uint32_t id) const;
  SnapshotListContent ListContent() const;
  // Marks the snapshot damaged with `what` reported; its reads fail from now on.
  void Damaged(const Snapshot& snapshot, const std::string& what) const;
  // Opens the files of a listed snapshot and enters the records its map does not cover.
  void LoadSnapshot(const ListedSnapshot& listed, Snapshot* snapshot);
  // Appends `data` (one chunk) as the saved `chunk` of `snapshot` and flushes it.
  os::ErrorCode AppendChunk(Snapshot* snapshot, uint64_t chunk, const std::vector<uint8_t>& data);
  // Reads record `number` of the snapshot, checked to be `chunk`'s.
  os::ErrorCode ReadRecord(const Snapshot& snapshot, uint64_t number, uint64_t chunk,
                           std::vector<uint8_t>* data) const;
  os::ErrorCode ReadLiveChunk(uint64_t chunk, std::vector<uint8_t>* data) const;
  // The snapshot's content of `chunk`: from the first snapshot from `index` on that saved it.
  os::ErrorCode ReadChunkAt(size_t index, uint64_t chunk, std::vector<uint8_t>* data) const;
  // Finds the difference of the ids; kErrorNotFound or kErrorFileCorrupt as ChangedChunks.
  os::ErrorCode DifferenceOf(uint32_t low, uint32_t high, Difference* difference) const;
  // Calls `take` with each chunk of the difference from `from` on, in order, until it returns
  // false.
  os::ErrorCode ForEachChunk(const Difference& difference, uint64_t from,
                             const std::function<bool(uint64_t)>& take) const;
  // The same for the chunks saved in snapshots [low, high) alone.
  os::ErrorCode ForEachSavedChunk(size_t low, size_t high, uint64_t from,
                                  const std::function<bool(uint64_t)>& take) const;
  // The same for the chunks that held data when the snapshot was taken.
  os::ErrorCode ForEachAllocatedChunk(const Snapshot& snapshot, uint64_t from,
                                      const std::function<bool(uint64_t)>& take) const;
  os::ErrorCode ForEachLiveDataChunk(uint64_t from,
                                     const std::function<bool(uint64_t)>& take) const;
  uint64_t ChunkCount() const;
  size_t IndexOf(uint32_t id) const;  // snapshots_.size() when unknown

  mutable std::mutex lock_;
  std::string folder_, image_path_;
  const ImageFile* file_ = nullptr;
  // The parties of the image's flushes before a snapshot is taken and after one is written back.
  SharedFlush::WholeFlushReader creation_flushes_, revert_flushes_;
  DamageReport report_;
  uint32_t next_id_ = 1;
  ImageFileId image_id_;  // the image file's identity the list was written for
  ImageFileId folder_id_;  // the snapshot folder's
  SnapshotListFile list_;
  std::vector<Snapshot> snapshots_;  // oldest first
};

}  // namespace image_device
