#include "platform/image_device/disk/snapshot_store.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "platform/image_device/scsi/disk_description.h"
#include "platform/os/crypto.h"
#include "platform/os/file_system.h"

namespace image_device {
namespace {

constexpr char kListName[] = "list";
constexpr uint32_t kRecordMagic = 0x57434C53;  // "SLCW"
constexpr size_t kRecordHeader = 32;            // magic, reserved, chunk, MD5 of the data
constexpr size_t kRecordBytes = kRecordHeader + kSnapshotChunkBytes;
constexpr uint32_t kCurrentData = 0xFFFFFFFFu;

std::string Hex(const void* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = static_cast<const uint8_t*>(data)[i];
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

int HexDigit(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// The bytes of a list field ("x" and their hex digits): false when the field is not that.
bool Unhex(const std::string& field, std::string* bytes) {
  if (field.empty() || field[0] != 'x' || field.size() % 2 == 0) return false;
  bytes->clear();
  for (size_t i = 1; i < field.size(); i += 2) {
    const int high = HexDigit(field[i]);
    const int low = HexDigit(field[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high << 4 | low);
  }
  return true;
}

bool Md5Of(const uint8_t* data, size_t size, uint8_t* md5) {
  os::Digest digest(os::DigestKind::kMd5);
  return digest.Update(data, size) && digest.Final(md5);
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

SnapshotStore::~SnapshotStore() = default;

std::string SnapshotStore::CowPath(uint32_t id) const {
  return folder_ + "/" + std::to_string(id) + ".cow";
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

// One line per snapshot: id, unique id, time stamp, then serial id, name, description and the
// allocated chunks in hex; the first line is the next id and the image file's identity (its
// inode number and birth time; lists of the first stores hold the inode number alone).
os::ErrorCode SnapshotStore::SaveList() const {
  std::ostringstream out;
  out << next_id_ << " " << image_id_.inode << " " << image_id_.birth_ns << "\n";
  for (const Snapshot& s : snapshots_) {
    out << s.entry.id << " " << s.entry.unique_id << " " << s.entry.timestamp << " x"
        << Hex(s.entry.serial_id.data(), s.entry.serial_id.size()) << " x"
        << Hex(s.entry.name.data(), s.entry.name.size()) << " x"
        << Hex(s.entry.description.data(), s.entry.description.size()) << " x"
        << Hex(s.allocated.data(), s.allocated.size()) << "\n";
  }
  return os::ReplaceFileContent(folder_ + "/" + kListName, out.str());
}

os::ErrorCode SnapshotStore::LoadCow(Snapshot* snapshot) {
  os::ErrorCode error = snapshot->file.Open(CowPath(snapshot->entry.id), os::kAccessReadWrite,
                                            os::kShareNone, os::FileDisposition::kOpenAlways);
  if (error != os::kErrorSuccess) return error;
  uint64_t size = 0;
  if ((error = snapshot->file.Size(&size)) != os::kErrorSuccess) return error;
  std::vector<uint8_t> record(kRecordBytes);
  uint64_t at = 0;
  for (; at + kRecordBytes <= size; at += kRecordBytes) {
    size_t done = 0;
    if (snapshot->file.ReadAt(at, record.data(), kRecordBytes, &done) != os::kErrorSuccess ||
        done != kRecordBytes) {
      break;
    }
    uint32_t magic = 0;
    uint64_t chunk = 0;
    uint8_t md5[os::kMd5Size] = {};
    std::memcpy(&magic, record.data(), 4);
    std::memcpy(&chunk, record.data() + 8, 8);
    if (magic != kRecordMagic || !Md5Of(record.data() + kRecordHeader, kSnapshotChunkBytes, md5) ||
        std::memcmp(md5, record.data() + 16, os::kMd5Size) != 0) {
      break;
    }
    snapshot->saved.emplace(chunk, at + kRecordHeader);
  }
  // A record cut by a crash never let its write go on: it is dropped.
  snapshot->end = at;
  return at == size ? os::kErrorSuccess : snapshot->file.SetEnd(at);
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
  // Only a list that is not there means no snapshots: one that cannot be read or is damaged
  // fails the open rather than have its snapshots' files taken for leftovers and removed.
  // (A folder that could not be made, for a name too long, holds no list either.)
  std::string text;
  const std::string list_path = folder_ + "/" + kListName;
  const bool listed = std::filesystem::exists(list_path, ignored);
  if (listed) {
    os::File list;
    uint64_t size = 0;
    os::ErrorCode error =
        list.Open(list_path, os::kAccessRead, os::kShareRead, os::FileDisposition::kOpenExisting);
    if (error == os::kErrorSuccess) error = list.Size(&size);
    text.resize(size);
    size_t done = 0;
    if (error == os::kErrorSuccess) error = list.ReadAt(0, text.data(), text.size(), &done);
    if (error != os::kErrorSuccess) return error;
    text.resize(done);
  }
  std::istringstream in(text);
  std::string line;
  if (listed) {
    std::getline(in, line);
    std::istringstream header(line);
    ImageFileId listed_for;
    if (!(header >> next_id_ >> listed_for.inode) || next_id_ == 0) return os::kErrorFileCorrupt;
    const bool born = static_cast<bool>(header >> listed_for.birth_ns);
    // A list of an earlier file of this name, even one whose inode number the image got: its
    // snapshots are not this image's.
    if (listed_for.inode != image_id_.inode ||
        (born && listed_for.birth_ns != image_id_.birth_ns)) {
      next_id_ = 1;
      in.setstate(std::ios::failbit);
    }
  }
  std::set<std::string> named;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Snapshot snapshot;
    std::string serial, name, description, allocated, bits;
    if (!(fields >> snapshot.entry.id >> snapshot.entry.unique_id >> snapshot.entry.timestamp >>
          serial >> name >> description >> allocated) ||
        !(fields >> std::ws).eof() || !Unhex(serial, &snapshot.entry.serial_id) ||
        !Unhex(name, &snapshot.entry.name) || !Unhex(description, &snapshot.entry.description) ||
        !Unhex(allocated, &bits)) {
      return os::kErrorFileCorrupt;
    }
    snapshot.allocated.assign(bits.begin(), bits.end());
    named.insert(std::to_string(snapshot.entry.id) + ".cow");
    snapshots_.push_back(std::move(snapshot));
    if (const os::ErrorCode error = LoadCow(&snapshots_.back()); error != os::kErrorSuccess) {
      return error;
    }
  }
  // A snapshot whose creation did not reach the list left its file alone.
  for (const auto& item : std::filesystem::directory_iterator(folder_, ignored)) {
    const std::string leaf = item.path().filename().string();
    if (leaf.size() > 4 && leaf.ends_with(".cow") && !named.contains(leaf)) {
      std::filesystem::remove(item.path(), ignored);
    }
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

os::ErrorCode SnapshotStore::ReadChunkAt(size_t index, uint64_t chunk,
                                         std::vector<uint8_t>* data) const {
  for (size_t i = index; i < snapshots_.size(); ++i) {
    auto found = snapshots_[i].saved.find(chunk);
    if (found == snapshots_[i].saved.end()) continue;
    data->assign(kSnapshotChunkBytes, 0);
    size_t done = 0;
    const os::ErrorCode error =
        snapshots_[i].file.ReadAt(found->second, data->data(), kSnapshotChunkBytes, &done);
    if (error != os::kErrorSuccess) return error;
    return done == kSnapshotChunkBytes ? os::kErrorSuccess : os::kErrorHandleEof;
  }
  return ReadLiveChunk(chunk, data);
}

os::ErrorCode SnapshotStore::AppendChunk(Snapshot* snapshot, uint64_t chunk,
                                         const std::vector<uint8_t>& data) {
  std::vector<uint8_t> record(kRecordHeader, 0);
  std::memcpy(record.data(), &kRecordMagic, 4);
  std::memcpy(record.data() + 8, &chunk, 8);
  if (!Md5Of(data.data(), data.size(), record.data() + 16)) return os::kErrorFunctionFailed;
  record.insert(record.end(), data.begin(), data.end());
  // A failed append (a full disk) may have left part of its record: the next one goes over it,
  // so that no whole record ever follows a torn one, which the next open would drop with it.
  const uint64_t at = snapshot->end;
  os::ErrorCode error = snapshot->file.WriteAt(at, record.data(), record.size());
  if (error == os::kErrorSuccess) error = snapshot->file.Flush();
  if (error != os::kErrorSuccess) return error;
  snapshot->saved.emplace(chunk, at + kRecordHeader);
  snapshot->end = at + record.size();
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::BeforeWrite(uint64_t offset, uint64_t size) {
  if (size == 0) return os::kErrorSuccess;
  std::lock_guard hold(lock_);
  if (snapshots_.empty()) return os::kErrorSuccess;
  Snapshot& newest = snapshots_.back();
  std::vector<uint8_t> data;
  for (uint64_t chunk = offset / kSnapshotChunkBytes;
       chunk <= (offset + size - 1) / kSnapshotChunkBytes; ++chunk) {
    if (newest.saved.contains(chunk)) continue;
    os::ErrorCode error = ReadLiveChunk(chunk, &data);
    if (error == os::kErrorSuccess) error = AppendChunk(&newest, chunk, data);
    if (error != os::kErrorSuccess) return error;
  }
  return os::kErrorSuccess;
}

std::vector<uint8_t> SnapshotStore::AllocatedNow() const {
  std::vector<uint8_t> allocated(ChunkCount(), 0);
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  file_->DataRanges(0, file_->blocks() * kBlockSize, &ranges);
  for (const auto& [start, length] : ranges) {
    for (uint64_t chunk = start / kSnapshotChunkBytes;
         chunk < allocated.size() && chunk * kSnapshotChunkBytes < start + length; ++chunk) {
      allocated[chunk] = 1;
    }
  }
  return allocated;
}

os::ErrorCode SnapshotStore::Create(const SnapshotEntry& entry, uint32_t* id) {
  std::lock_guard hold(lock_);
  if (const os::ErrorCode flushed = file_->Flush(); flushed != os::kErrorSuccess) return flushed;
  Snapshot snapshot;
  snapshot.entry = entry;
  snapshot.entry.id = next_id_;
  snapshot.allocated = AllocatedNow();
  // The file first, then the list that names it: a crash between leaves no snapshot.
  os::ErrorCode error = snapshot.file.Open(CowPath(snapshot.entry.id), os::kAccessReadWrite,
                                           os::kShareNone, os::FileDisposition::kCreateAlways);
  if (error != os::kErrorSuccess) return error;
  ++next_id_;
  snapshots_.push_back(std::move(snapshot));
  if ((error = SaveList()) != os::kErrorSuccess) {
    snapshots_.pop_back();
    std::error_code ignored;
    std::filesystem::remove(CowPath(next_id_ - 1), ignored);
    return error;
  }
  *id = snapshots_.back().entry.id;
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::Delete(uint32_t id) {
  std::lock_guard hold(lock_);
  const size_t index = IndexOf(id);
  if (index == snapshots_.size()) return os::kErrorNotFound;
  Snapshot& gone = snapshots_[index];
  if (index > 0) {
    // The older neighbour read these chunks through this snapshot; it keeps them itself now.
    Snapshot& older = snapshots_[index - 1];
    std::vector<uint8_t> data;
    for (const auto& [chunk, at] : gone.saved) {
      if (older.saved.contains(chunk)) continue;
      data.assign(kSnapshotChunkBytes, 0);
      size_t done = 0;
      os::ErrorCode error = gone.file.ReadAt(at, data.data(), data.size(), &done);
      if (error == os::kErrorSuccess) error = AppendChunk(&older, chunk, data);
      if (error != os::kErrorSuccess) return error;
    }
  }
  Snapshot removed = std::move(gone);
  snapshots_.erase(snapshots_.begin() + static_cast<ptrdiff_t>(index));
  if (const os::ErrorCode error = SaveList(); error != os::kErrorSuccess) {
    snapshots_.insert(snapshots_.begin() + static_cast<ptrdiff_t>(index), std::move(removed));
    return error;
  }
  removed.file.Close();
  std::error_code ignored;
  std::filesystem::remove(CowPath(id), ignored);
  return os::kErrorSuccess;
}

os::ErrorCode SnapshotStore::Revert(uint32_t id) {
  std::vector<uint64_t> changed;
  {
    std::lock_guard hold(lock_);
    const size_t index = IndexOf(id);
    if (index == snapshots_.size()) return os::kErrorNotFound;
    for (size_t i = index; i < snapshots_.size(); ++i) {
      for (const auto& [chunk, at] : snapshots_[i].saved) changed.push_back(chunk);
    }
  }
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  // One chunk at a time, whatever the revert changes in all. Written as any write is, so that
  // the newer snapshots keep what the revert replaces; that saves only the chunk written, so
  // the snapshot's content of the chunks still to come stays as it was.
  const uint64_t image_bytes = file_->blocks() * kBlockSize;
  std::vector<uint8_t> data;
  for (const uint64_t chunk : changed) {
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
    if (const os::ErrorCode error =
            file_->Write(offset, data.data(), std::min(kSnapshotChunkBytes, image_bytes - offset));
        error != os::kErrorSuccess) {
      return error;
    }
  }
  return file_->Flush();
}

os::ErrorCode SnapshotStore::ChangeUniqueId(uint32_t id, uint64_t unique_id) {
  std::lock_guard hold(lock_);
  const size_t index = IndexOf(id);
  if (index == snapshots_.size()) return os::kErrorNotFound;
  const uint64_t old = snapshots_[index].entry.unique_id;
  snapshots_[index].entry.unique_id = unique_id;
  const os::ErrorCode error = SaveList();
  if (error != os::kErrorSuccess) snapshots_[index].entry.unique_id = old;
  return error;
}

std::vector<SnapshotEntry> SnapshotStore::List() const {
  std::lock_guard hold(lock_);
  std::vector<SnapshotEntry> list;
  for (const Snapshot& s : snapshots_) list.push_back(s.entry);
  return list;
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
  return index == snapshots_.size() ? 0 : snapshots_[index].allocated.size() * kSnapshotChunkBytes;
}

os::ErrorCode SnapshotStore::ChangedChunks(uint32_t low, uint32_t high,
                                           std::vector<uint64_t>* sectors) const {
  std::lock_guard hold(lock_);
  sectors->clear();
  const size_t high_index = high == kCurrentData ? snapshots_.size() : IndexOf(high);
  if (high != kCurrentData && high_index == snapshots_.size()) return os::kErrorNotFound;
  std::set<uint64_t> chunks;
  if (low == 0) {
    const std::vector<uint8_t> allocated =
        high == kCurrentData ? AllocatedNow() : snapshots_[high_index].allocated;
    for (uint64_t chunk = 0; chunk < allocated.size(); ++chunk) {
      if (allocated[chunk] != 0) chunks.insert(chunk);
    }
  } else {
    const size_t low_index = IndexOf(low);
    if (low_index == snapshots_.size() || low_index > high_index) return os::kErrorNotFound;
    // What was written after `low` and before `high` was saved in one of the snapshots between.
    for (size_t i = low_index; i < high_index; ++i) {
      for (const auto& [chunk, at] : snapshots_[i].saved) chunks.insert(chunk);
    }
  }
  for (const uint64_t chunk : chunks) sectors->push_back(chunk * (kSnapshotChunkBytes / kBlockSize));
  return os::kErrorSuccess;
}

}  // namespace image_device
