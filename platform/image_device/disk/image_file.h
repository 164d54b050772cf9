// One image file as a run of 512-byte blocks: the file's data after its inner header (a legacy
// header area that stays untouched), read and written in place.
//
// The file is opened through the system's cache. With write-back on, writes stay there until
// Flush (or a durable write of their own range); with it off, each write is on the disk when it
// returns: copied into the cache, then covered by a flush of the file's data that began after
// the copy, which the writes meanwhile share (SharedFlush), so that many writers at once cost
// the disk one trip, not one each. Either may be chosen at the open and switched at any time by
// SetWriteBack. A few such flushes run side by side, each through a descriptor of its own: the
// system reports a failed writeback once to each descriptor, so a flush beside another still
// learns of it. Read, Write, Zero, Flush, SetWriteBack and blocks() may be called from any
// number of threads at once; Extend must not overlap a Write that runs past the old end.
// Failures return the Windows error of the layer.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/image_device/disk/shared_flush.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace image_device {

// Told of every write before it reaches the image (the snapshots keep what it replaces): a
// failure refuses the write.
class ImageWriteObserver {
 public:
  virtual ~ImageWriteObserver() = default;
  virtual os::ErrorCode BeforeWrite(uint64_t offset, uint64_t size) = 0;
};

// Where the data a device reads comes from: its image, or one snapshot of it.
class BlockReader {
 public:
  virtual ~BlockReader() = default;
  // `size` bytes at byte `offset` of the blocks; the range must lie within blocks().
  virtual os::ErrorCode Read(uint64_t offset, void* buffer, size_t size) const = 0;
  // How many 512-byte blocks there are to read.
  virtual uint64_t blocks() const = 0;
};

// A file's identity on its file system: its inode number and, where the file system keeps it,
// its birth time (else 0), which a later file given the same inode number does not share.
struct ImageFileId {
  uint64_t inode = 0;
  uint64_t birth_ns = 0;
};

struct ImageFileOptions {
  std::string host_path;
  uint64_t header_bytes = 0;  // where the blocks begin
  bool read_only = false;
  bool write_back = false;  // write-back from the open on (until SetWriteBack switches it)
};

class ImageFile final : public BlockReader {
 public:
  ImageFile() = default;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Opens the file, shared for reading only (so that no other writer changes it beneath the
  // device). kErrorFileInvalid when it holds no whole block after its header.
  os::ErrorCode Open(const ImageFileOptions& options);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  uint64_t blocks() const override { return blocks_.load(std::memory_order_acquire); }
  const ImageFileOptions& options() const { return options_; }

  // `size` bytes at byte `offset` of the blocks (0 is the first block's first byte); the range
  // must lie within blocks().
  os::ErrorCode Read(uint64_t offset, void* buffer, size_t size) const override;
  // Read as far as the system's cache holds the range, without waiting for the disk: false
  // (the buffer's content undefined) when any of it would have to be read from the disk.
  bool ReadCached(uint64_t offset, void* buffer, size_t size) const;
  // `durable`: on stable storage when it returns whatever the cache does (FUA). With write-back
  // on, synchronised on its own range and failing on any failure a flush or another such write
  // was told of meanwhile, its own counted where whole flushes learn of it
  // (SharedFlush::EndDurableWrite).
  os::ErrorCode Write(uint64_t offset, const void* data, size_t size, bool durable = false) const;
  // Into the system's cache only, whatever write-back says: the caller takes MarkBeforeCopy
  // first and flushes with that mark (Flush(mark) or JoinFlush) before it reports the write
  // done, so that a failed writeback of its pages that another flush was told of fails it too.
  // A write of several pieces so costs one flush.
  os::ErrorCode WriteToCache(uint64_t offset, const void* data, size_t size) const;
  // Everything cached so far to the disk, vouched to `reader` alone (SharedFlush::AwaitWhole):
  // fails on a failure reported since the file was opened that the party has not been told of,
  // which may have cost cached writes it vouches for. Each user of such flushes is a party of
  // its own, so that none uses up another's report: each initiator's SYNCHRONIZE CACHE
  // (SessionFlushes), the write-back switch, a snapshot's creation and its write-back, the
  // flush before a snapshot of the storage beneath.
  os::ErrorCode Flush(SharedFlush::WholeFlushReader& reader) const;
  // The same for writes copied after `mark` was taken: fails too when a flush failed since (the
  // flush itself shared with other callers).
  os::ErrorCode Flush(SharedFlush::Mark mark) const;
  // Taken before a WriteToCache that JoinFlush then covers (SharedFlush::MarkBeforeCopy).
  SharedFlush::Mark MarkBeforeCopy() const { return shared_flush_.MarkBeforeCopy(); }
  // Flush without waiting: done(owner, item, result) runs once a flush that began after the call
  // has ended, on the thread that ran it, never on the calling one (SharedFlush::Join).
  void JoinFlush(SharedFlush::Mark mark, SharedFlush::Done done, void* owner, void* item) const {
    shared_flush_.Join(mark, done, owner, item);
  }
  // Where the flushes that only joined writers await run; set before the first JoinFlush.
  void SetFlushRunner(SharedFlush::Runner runner) { shared_flush_.SetRunner(std::move(runner)); }
  // Makes `size` bytes at `offset` read back as zeros and frees their space where the file
  // system holds holes.
  os::ErrorCode Zero(uint64_t offset, uint64_t size) const;
  // The same for several ranges (an UNMAP's descriptors), in order, stopping at the first
  // failure: when writes are not cached, one flush after the last range rather than one per
  // range, so a list of many short ranges costs one trip to the disk.
  struct ByteRange {
    uint64_t offset = 0;
    uint64_t size = 0;
  };
  os::ErrorCode Zero(std::span<const ByteRange> ranges) const;

  // Whether writes may stay in the system's cache until Flush.
  bool write_back() const { return write_back_.load(std::memory_order_acquire); }
  // How often the file's data has been put on stable storage since it was opened: each flush
  // of the whole file's data (fdatasync; shared by the writes while write-back is off, Flush and
  // the write-through Zero) and each durable write with write-back on (synchronised on its own
  // range).
  uint64_t flushes() const { return flushes_.load(std::memory_order_relaxed); }
  // Switches the file between write-back and write-through; turning write-back off flushes what
  // the cache holds. kErrorNotSupported for a file opened read-only.
  os::ErrorCode SetWriteBack(bool on);

  // Grows the file by `bytes` (rounded down to whole blocks): a sparse file as a hole; a flat
  // one (every byte of it on the disk) stays flat, its new part allocated, and growth the file
  // system has no room for is refused with kErrorDiskFull, the file left as it was. A flat file
  // grown as a hole would take writes the disk cannot hold.
  os::ErrorCode Extend(uint64_t bytes);

  // Set once, before the device takes commands; null for none.
  void SetWriteObserver(ImageWriteObserver* observer) { observer_ = observer; }
  // The file's identity on its file system.
  os::ErrorCode FileId(ImageFileId* id) const;
  // The bytes of [offset, offset + size) that hold data (not holes), as ranges.
  os::ErrorCode DataRanges(uint64_t offset, uint64_t size,
                           std::vector<std::pair<uint64_t, uint64_t>>* ranges) const;
  // The first byte from `offset` on that holds data (not a hole), or UINT64_MAX when none does.
  uint64_t NextData(uint64_t offset) const;

 private:
  ImageFileOptions options_;
  os::File file_;
  std::atomic<uint64_t> blocks_{0};
  std::atomic<bool> write_back_{false};
  ImageWriteObserver* observer_ = nullptr;
  mutable std::atomic<uint64_t> flushes_{0};
  // How many flushes of the file's data run at once at most. Two let a writer that arrives while
  // one runs start its own at once rather than wait for it to end (most of the gain at 8 writers
  // in flight); more add trips to the disk that each cover fewer writes.
  static constexpr size_t kFlushSlots = 2;
  // One descriptor of the file per flush slot (none for a read-only file, which never flushes).
  std::array<os::File, kFlushSlots> flush_files_;
  mutable SharedFlush shared_flush_{[this](size_t slot) { return FlushData(slot); }, kFlushSlots};
  // The party of the flushes that turning write-back off makes.
  SharedFlush::WholeFlushReader switch_flushes_;

  // The system's cache keeps the pages a write brings in folios as large as the write allows
  // (2 MiB on x86-64), and a later 4 KiB write into such a folio walks the buffers of all its
  // blocks (ext4): 13-16 us a write at random places into the folios of 1 MiB writes against
  // 3-5 us into those of 128 KiB ones, and on a mirror that write is on the one thread that
  // takes a connection's writes, on both nodes. A cached write so goes to the cache in pieces
  // that end on these boundaries: a 1 MiB write costs 8 system calls and a tenth more time than
  // one (pieces of 32 KiB or less would save another 1-2 us a small write, but make a 1 MiB
  // write take twice as long). A
  // durable write stays whole: each of its pieces would wait for the disk.
  static constexpr uint64_t kCachePieceBytes = 128 * 1024;
  os::ErrorCode CopyInPieces(uint64_t at, const void* data, size_t size) const;
  // One flush of the file's data through slot `slot`'s descriptor, run by the shared flush.
  os::ErrorCode FlushData(size_t slot) const;
  // Opens the flush slots' descriptors of the open file.
  os::ErrorCode OpenFlushFiles();
};

}  // namespace image_device
