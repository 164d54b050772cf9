// The snapshots of one image: copy-on-write, so a snapshot is taken at once and keeps the old
// content of each chunk first written after it.
//
// Beside the image, in the hidden folder ".<image>.snapshots", the store keeps its list ("list", replaced
// atomically, so a snapshot is whole or absent after a crash) and one file per snapshot
// ("<id>.cow") to which the old chunks are appended, each record with its chunk number and its
// MD5, flushed before the write that replaces the chunk goes on. A chunk of a snapshot is read
// from the first snapshot from it on that saved it, else from the image. The image's chunks that
// held data when a snapshot was taken are its allocated chunks.
//
// One store per open image device, used from any thread; every operation holds the store's lock,
// so the first write to a chunk waits for its copy. Failures return the Windows error.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/image_device/disk/image_file.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace image_device {

inline constexpr uint64_t kSnapshotChunkBytes = 64 * 1024;

// The folder of the snapshots of the image at host path `image_path`.
std::string SnapshotFolderOf(const std::string& image_path);
// Removes that folder with what it holds (an image made or removed leaves no snapshots behind).
void RemoveSnapshotFolder(const std::string& image_path);

// One snapshot as the store lists it.
struct SnapshotEntry {
  uint32_t id = 0;          // the store's internal id, from 1 on, never used twice
  uint64_t unique_id = 0;   // the owner's: sync id in the upper half, type in the lower
  uint64_t timestamp = 0;   // seconds since 1970, as the creator gave it
  std::string serial_id, name, description;
};

class SnapshotStore final : public ImageWriteObserver {
 public:
  SnapshotStore() = default;
  ~SnapshotStore() override;
  SnapshotStore(const SnapshotStore&) = delete;
  SnapshotStore& operator=(const SnapshotStore&) = delete;

  // Reads the store of the image at `image_path` (host path) that `file` holds open, dropping
  // the files of snapshots the list does not name and any torn record at a file's end; a store
  // left by another file of that name (removed and made again) is dropped whole. A list that
  // cannot be read or is damaged fails with kErrorFileCorrupt or the read's error, and leaves
  // every file of the store as it was.
  os::ErrorCode Open(const std::string& image_path, const ImageFile* file);

  // Saves the old content of the chunks that [offset, offset + size) touches into the newest
  // snapshot, unless saved there already.
  os::ErrorCode BeforeWrite(uint64_t offset, uint64_t size) override;

  // Takes a snapshot of the image as it is now (the image flushed first).
  os::ErrorCode Create(const SnapshotEntry& entry, uint32_t* id);
  // Deletes the snapshot, handing the chunks its older neighbour needs to that one first.
  os::ErrorCode Delete(uint32_t id);
  // Writes the snapshot's content back into the image; every snapshot stays.
  os::ErrorCode Revert(uint32_t id);
  os::ErrorCode ChangeUniqueId(uint32_t id, uint64_t unique_id);
  std::vector<SnapshotEntry> List() const;
  // Reads the snapshot's content at `offset` (within the image).
  os::ErrorCode ReadAt(uint32_t id, uint64_t offset, void* buffer, size_t size) const;
  // The bytes of the image's chunks when the snapshot was taken (0 for an unknown id): an image
  // grown since then does not grow its snapshots.
  uint64_t ChunkBytesOf(uint32_t id) const;
  // The first sectors (512 bytes) of the chunks changed between the two snapshots, in order: low
  // 0 lists every allocated chunk of `high`; high 0xFFFFFFFF means the image as it is now.
  // kErrorNotFound for an unknown id.
  os::ErrorCode ChangedChunks(uint32_t low, uint32_t high, std::vector<uint64_t>* sectors) const;

 private:
  struct Snapshot {
    SnapshotEntry entry;
    std::vector<uint8_t> allocated;    // one byte per chunk of the image then
    std::map<uint64_t, uint64_t> saved;  // chunk -> offset of its data in the file
    // Where the next record goes: after the last whole one, over what a failed append left.
    uint64_t end = 0;
    os::File file;
  };
  std::string CowPath(uint32_t id) const;
  os::ErrorCode SaveList() const;
  os::ErrorCode LoadCow(Snapshot* snapshot);
  // Appends `data` (one chunk) as the saved `chunk` of `snapshot` and flushes it.
  os::ErrorCode AppendChunk(Snapshot* snapshot, uint64_t chunk, const std::vector<uint8_t>& data);
  os::ErrorCode ReadLiveChunk(uint64_t chunk, std::vector<uint8_t>* data) const;
  // The snapshot's content of `chunk`: from the first snapshot from `index` on that saved it.
  os::ErrorCode ReadChunkAt(size_t index, uint64_t chunk, std::vector<uint8_t>* data) const;
  uint64_t ChunkCount() const;
  std::vector<uint8_t> AllocatedNow() const;
  size_t IndexOf(uint32_t id) const;  // snapshots_.size() when unknown

  mutable std::mutex lock_;
  std::string folder_, image_path_;
  const ImageFile* file_ = nullptr;
  uint32_t next_id_ = 1;
  ImageFileId image_id_;  // the image file's identity the list was written for
  std::vector<Snapshot> snapshots_;  // oldest first
};

}  // namespace image_device
