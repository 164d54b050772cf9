/*
 * Keeps a file-backed table of one 32-bit entry per chunk, with a checksummed header in page 0 and
 * the entries from page 1 on. Entries are read and changed through the shared page cache, so a
 * change counts as durable only after Commit. Commit also records in the header how many records
 * the entries on disk account for. Scans go from NextPage to PageEntries, which lets them pass
 * over the holes of a sparse file.
 */
#include "platform/image_device/disk/chunk_map.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/image_device/disk/map_page_cache.h"
#include "platform/os/crypto.h"

namespace image_device {
namespace {

constexpr uint32_t kMapMagic = 0x4D53564C;  // "LVSM"
constexpr uint32_t kMapVersion = 1;
// Magic (4), version (4), chunk count (8) and covered count (8) make the 24 bytes the MD5 covers;
// the digest follows them directly.
constexpr size_t kMapHeaderSigned = 24;
constexpr size_t kMapHeaderBytes = kMapHeaderSigned + os::kMd5Size;
constexpr uint64_t kPage = MapPageCache::kPageBytes;
constexpr uint64_t kEntriesPerPage = ChunkMap::kEntriesPerPage;
static_assert(kEntriesPerPage * sizeof(uint32_t) == kPage);

bool Md5Of(const uint8_t* data, size_t size, uint8_t* md5) {
  os::Digest digest(os::DigestKind::kMd5);
  return digest.Update(data, size) && digest.Final(md5);
}

// The file page of a chunk's entry, and the entry's place in it.
uint64_t PageOf(uint64_t chunk) { return 1 + chunk / kEntriesPerPage; }
size_t PlaceOf(uint64_t chunk) { return (chunk % kEntriesPerPage) * sizeof(uint32_t); }

}  // namespace

ChunkMap::~ChunkMap() { Close(); }

os::ErrorCode ChunkMap::Create(const std::string& path, uint64_t chunks) {
  Close();
  os::ErrorCode error = file_.Open(path, os::kAccessReadWrite, os::kShareNone,
                                   os::FileDisposition::kCreateAlways);
  if (error != os::kErrorSuccess) return error;
  chunks_ = chunks;
  covered_ = 0;
  // Extending the new file leaves the entries as a hole that reads as zeros, so every chunk starts
  // with entry 0.
  if ((error = file_.SetEnd(kPage + chunks * sizeof(uint32_t))) != os::kErrorSuccess) return error;
  return WriteHeader();
}

os::ErrorCode ChunkMap::Open(const std::string& path) {
  Close();
  os::ErrorCode error = file_.Open(path, os::kAccessReadWrite, os::kShareNone,
                                   os::FileDisposition::kOpenExisting);
  if (error == os::kErrorPathNotFound) error = os::kErrorFileNotFound;
  if (error != os::kErrorSuccess) return error;
  uint8_t header[kMapHeaderBytes] = {};
  uint8_t md5[os::kMd5Size] = {};
  size_t done = 0;
  uint32_t magic = 0, version = 0;
  error = file_.ReadAt(0, header, sizeof header, &done);
  std::memcpy(&magic, header, 4);
  std::memcpy(&version, header + 4, 4);
  std::memcpy(&chunks_, header + 8, 8);
  std::memcpy(&covered_, header + 16, 8);
  if (error != os::kErrorSuccess || done != sizeof header || magic != kMapMagic ||
      version != kMapVersion || !Md5Of(header, kMapHeaderSigned, md5) ||
      std::memcmp(md5, header + kMapHeaderSigned, sizeof md5) != 0) {
    file_.Close();
    // A short header, a wrong magic or version and a digest mismatch all count as corruption;
    // other read errors are passed on as they are.
    return error != os::kErrorSuccess && error != os::kErrorHandleEof ? error
                                                                        : os::kErrorFileCorrupt;
  }
  return os::kErrorSuccess;
}

os::ErrorCode ChunkMap::Close() {
  if (!file_.IsOpen()) return os::kErrorSuccess;
  // The cache is told while the file is still open, since it is addressed by that file; its error
  // is returned, but the file is closed either way.
  const os::ErrorCode error = MapPageCache::Shared().Forget(file_);
  file_.Close();
  return error;
}

os::ErrorCode ChunkMap::WriteHeader() {
  uint8_t header[kMapHeaderBytes] = {};
  std::memcpy(header, &kMapMagic, 4);
  std::memcpy(header + 4, &kMapVersion, 4);
  std::memcpy(header + 8, &chunks_, 8);
  std::memcpy(header + 16, &covered_, 8);
  if (!Md5Of(header, kMapHeaderSigned, header + kMapHeaderSigned)) return os::kErrorFunctionFailed;
  os::ErrorCode error = file_.WriteAt(0, header, sizeof header);
  if (error == os::kErrorSuccess) error = file_.Flush();
  return error;
}

os::ErrorCode ChunkMap::Get(uint64_t chunk, uint32_t* entry) const {
  *entry = 0;
  // A chunk past the end reads as 0 without an error, whereas Set refuses it.
  if (chunk >= chunks_) return os::kErrorSuccess;
  return MapPageCache::Shared().Read(file_, PageOf(chunk), PlaceOf(chunk), entry, sizeof *entry);
}

os::ErrorCode ChunkMap::Set(uint64_t chunk, uint32_t entry) {
  if (chunk >= chunks_) return os::kErrorInvalidParameter;
  return MapPageCache::Shared().Write(file_, PageOf(chunk), PlaceOf(chunk), &entry, sizeof entry);
}

// The order matters: entries are written and flushed before the header claims them, so a crash in
// between leaves the older, smaller claim on disk.
os::ErrorCode ChunkMap::Commit(uint64_t records) {
  os::ErrorCode error = MapPageCache::Shared().WriteBack(file_);
  if (error == os::kErrorSuccess) error = file_.Flush();
  if (error != os::kErrorSuccess) return error;
  covered_ = records;
  return WriteHeader();
}

os::ErrorCode ChunkMap::NextPage(uint64_t from, uint64_t* first) const {
  *first = chunks_;
  if (from >= chunks_) return os::kErrorSuccess;
  // Pages still only in memory are written first, so that the file's holes are the pages
  // whose entries are all 0.
  if (const os::ErrorCode error = MapPageCache::Shared().WriteBack(file_);
      error != os::kErrorSuccess) {
    return error;
  }
  // The search starts at page 1 or later, so the header page is never found. With 1024 entries to
  // a page, from 1500 starts at page 2; data found in page 4 gives first = 3072. If the page of
  // `from` itself has data, the result is that page's first chunk, which may lie before `from`.
  const off_t data =
      lseek(file_.native_handle(), static_cast<off_t>(PageOf(from) * kPage), SEEK_DATA);
  // ENXIO means no data follows, and `first` stays at the chunk count to end the scan.
  if (data < 0) return errno == ENXIO ? os::kErrorSuccess : os::kErrorGenFailure;
  *first = std::min(chunks_, (static_cast<uint64_t>(data) / kPage - 1) * kEntriesPerPage);
  return os::kErrorSuccess;
}

// `first` must be the first chunk of a page, as NextPage gives it, and `entries` must hold a whole
// page.
os::ErrorCode ChunkMap::PageEntries(uint64_t first, uint32_t* entries) const {
  const os::ErrorCode error =
      MapPageCache::Shared().Read(file_, PageOf(first), 0, entries, kPage);
  if (error != os::kErrorSuccess) return error;
  // Places past the last chunk are cleared: with 5000 chunks and first = 4096, places 904 to 1023
  // become 0.
  for (uint64_t c = std::max(first, chunks_); c < first + kEntriesPerPage; ++c) {
    entries[c - first] = 0;
  }
  return os::kErrorSuccess;
}

}  // namespace image_device
