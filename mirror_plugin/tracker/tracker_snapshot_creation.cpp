// Snapshots of the tracker: the journal storage chosen for a new journal, the journal's file
// and header entry, the sealing of the newest journal on the tracker thread, and the frozen or
// mounted point a replica presents.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "mirror_plugin/browser/volume_characteristics.h"
#include "mirror_plugin/header/element_interfaces.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/node_ref_generic.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_names.h"
#include "mirror_plugin/tracker/tracker_storage.h"
#include "platform/os/file_system.h"

namespace duplane {
namespace {

// The least free space a storage must offer before a new journal is placed there.
constexpr uint64_t kJournalFolderFreeSpace = 0x8000000;  // 128 MiB

bool IsAllZero(const uint8_t* bytes, size_t length) {
  return std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; });
}

}  // namespace

// What CreateSnapshot hands to AddJournalCommand. It lives on CreateSnapshot's stack, and the name
// and description are borrowed pointers, so the command must be finished before that call returns.
// A `next` that is null afterwards means that the journal list has taken the file over.
struct CChangedBlockTracker::JournalAddition {
  std::unique_ptr<JournalFile> next;
  uint8_t id[journal::kIdSize] = {};
  const char* name = nullptr;
  const char* description = nullptr;
};

// Finds the header entry that belongs to a journal file. The entry's text may hold the path as
// configured or already as a host path, so both forms are compared. Without a match the returned
// reference is empty.
HeaderNodeRef CChangedBlockTracker::JournalEntry(const std::string& path) {
  HeaderNodeList entries;
  if (Replication().ListServiceSnapshots(entries) != 0) return HeaderNodeRef();
  for (HeaderNodeRef& entry : entries) {
    const std::string text = entry.GetText().c_str();
    if (text == path || VolumeHostPath(text) == path) return std::move(entry);
  }
  return HeaderNodeRef();
}

// Takes the first storage in the header's order that is flagged for snapshots, has a folder, can
// be queried and has enough room. Both outputs are written only on success; kDiskFull covers every
// other outcome, including no storage being configured.
uint32_t CChangedBlockTracker::ChooseJournalStorage(std::string* folder, HeaderNodeRef* storage) {
  HeaderNodeList references;
  if (Replication().ListServiceStorages(references) == 0) {
    for (HeaderNodeRef& reference : references) {
      if (!reference.GetChild("snapshots").GetFlag()) continue;
      HeaderNodeRef related = reference.GetRelated();
      const std::string chosen =
          JournalFolderOf(related.GetText().c_str(), storage_->ImageFolder());
      if (chosen.empty()) continue;
      VolumeCharacteristics volume;
      if (!GetVolumeCharacteristics(chosen.c_str(), &volume)) continue;
      // Multiplied in 64 bits: 1048576 free clusters of 4096 bytes are 4 GiB, which would come out
      // as 0 in 32 bits.
      if (uint64_t{volume.free_clusters} * volume.bytes_per_cluster < kJournalFolderFreeSpace) {
        continue;
      }
      *folder = chosen;
      *storage = std::move(related);
      return 0;
    }
  }
  return tracker_error::kDiskFull;
}

uint32_t CChangedBlockTracker::MakeJournalFolder(const std::string& folder) {
  const std::string host = VolumeHostPath(folder);
  struct stat info;
  if (host.empty() || stat(host.c_str(), &info) == 0) return 0;
  // Removed with the journals it held: those are lost either way (the opening of the journals
  // tells the replica so), and new ones go where the device is configured to keep them.
  LogAlways("%s: the journal folder '%s' is missing: it is made again", device_name_.c_str(),
            folder.c_str());
  return static_cast<uint32_t>(os::MakeFolders(host));
}

// Opens an existing journal or creates a new one, and hands it out only after it opened without
// error. On failure *journal keeps what it held.
uint32_t CChangedBlockTracker::OpenJournal(const std::string& path, uint64_t time, bool create,
                                           std::unique_ptr<JournalFile>* journal) {
  if (path.empty()) return tracker_error::kInvalidParameter;
  const std::string host = VolumeHostPath(path);
  struct stat info;
  // When nothing is to be created, a missing file is reported here, before a JournalFile is made
  // for it.
  if (!create && (host.empty() || stat(host.c_str(), &info) != 0)) {
    return tracker_error::kLogContainerOpenFailed;
  }
  auto opened = std::make_unique<JournalFile>();
  if (const uint32_t error =
          opened->OpenOrCreate(tracker_id_, sizeof tracker_id_, nullptr, 0, host, create, time,
                               journal::kTrackerFlags, kTrackerPageSize);
      error != 0) {
    return error;
  }
  *journal = std::move(opened);
  return 0;
}

// Sealing the current newest journal is what makes the snapshot; the file created here is its
// successor and takes the later writes. File and header entry are prepared first, and the tracker
// thread only has to seal and append. Each failure on the way undoes what was prepared up to then.
uint32_t CChangedBlockTracker::CreateSnapshot(const uint8_t* id, size_t id_length, uint64_t time,
                                              const char* name, const char* description) {
  FunctionTracer trace("CChangedBlockTracker::CreateSnapshot");
  const TrackerState current = state();
  if (current != TrackerState::kTracking && current != TrackerState::kSuspended) {
    return tracker_error::kLogStateInvalid;
  }
  // One time serves both journals: the old one is sealed with it and the new one created with it,
  // so the two meet without a gap.
  if (time == 0) time = Now();
  JournalAddition addition;
  // A shorter id is filled up with zeros and a longer one cut. A 4-byte id thus leaves byte 4
  // onwards at zero.
  if (id != nullptr) std::memcpy(addition.id, id, std::min(id_length, sizeof addition.id));
  addition.name = name;
  addition.description = description;
  if (StorageSnapshotMode()) {
    StorageSnapshotRequest request;
    request.time = time;
    std::memcpy(request.id, addition.id, sizeof request.id);
    if (name != nullptr) request.name = name;
    if (description != nullptr) request.description = description;
    return PostCommand(TrackerCommand::kCreateStorageSnapshot, time, &request, false);
  }
  std::string folder;
  HeaderNodeRef journal_storage;
  if (const uint32_t chosen = ChooseJournalStorage(&folder, &journal_storage); chosen != 0) {
    return chosen;
  }
  if (const uint32_t made = MakeJournalFolder(folder); made != 0) return made;
  std::string device_name;
  header_->GetDeviceName(&device_name);
  std::string path;
  if (const uint32_t named = MakeJournalName(folder, device_name, &path); named != 0) {
    return named;
  }
  const std::time_t seconds = static_cast<std::time_t>(time);
  BrokenDownTime date{};
  gmtime_r(&seconds, &date);
  HeaderNodeRef entry = Replication().AddSnapshot(journal_storage, path.c_str(), &date);
  if (entry.empty()) return tracker_error::kFunctionFailed;
  // The entry is already in the header at this point, so it has to be taken out again if the file
  // cannot be created.
  if (const uint32_t created = OpenJournal(path, time, true, &addition.next); created != 0) {
    entry.Remove();
    return created;
  }
  // Only a replica with mapping gives its journals a region map, kept in a file of its own whose
  // path is stored in the entry.
  if (mapping_ && !replicator_) {
    const uint32_t sector_size = header_->GetStorageByLun(0, true).GetGeometry().sector_size;
    const std::string map_path = MappingPathOf(path);
    HeaderNodeRef mapping = entry.GetOrAddChild("mapping");
    mapping.SetValueText(map_path.c_str());
    // The text is read back because the entry must name exactly the map file that is opened here;
    // a restart finds the map through it.
    if (mapping.GetValueText() != map_path ||
        addition.next->region_map().Open(VolumeHostPath(map_path), sector_size, true, 0) != 0 ||
        addition.next->region_map().Flush() != 0) {
      addition.next->Delete();
      entry.Remove();
      return tracker_error::kFunctionFailed;
    }
    // The empty map is on disk, so that a restart before the first page finds it.
    entry.GetOrAddChild("entry_point").SetInt64(addition.next->region_map().RootPosition());
  }
  const uint32_t added = PostCommand(TrackerCommand::kAddJournal, time, &addition, false);
  if (added != 0) {
    // The entry goes first and the file only if that worked, so the header does not name a file
    // that was deleted here. The test of `next` spares a journal that the list already owns.
    if (entry.Remove() == 0 && addition.next) addition.next->Delete();
    return added;
  }
  return 0;
}

// Seals the newest journal, if it is still open, with the snapshot's id and time, and then appends
// the new one. When the list has no snapshot journal yet, or the newest is sealed already, the new
// one is just appended.
uint32_t CChangedBlockTracker::AddJournalCommand(JournalAddition& addition, uint64_t time) {
  LV_ASSERT(addition.next);
  if (SnapshotJournalCount() > 0 && !snapshots_.back()->IsSealed()) {
    // An all-zero seal id stands for an open journal, so a snapshot must not be sealed with one.
    LV_ASSERT(!IsAllZero(addition.id, sizeof addition.id));
    JournalFile& newest = *snapshots_.back();
    if (addition.name != nullptr || addition.description != nullptr) {
      HeaderNodeRef entry = JournalEntry(newest.path());
      uint32_t number = 0;
      // The entry's number is the first word of the id, the part that holds the sync id.
      std::memcpy(&number, addition.id, sizeof number);
      entry.GetOrAddChild("number").SetNumber(number);
      if (addition.name != nullptr) {
        entry.SetTextValue<SnapshotElement>(addition.name, &SnapshotElement::GetTitle,
                                            &SnapshotElement::SetTitle);
      }
      if (addition.description != nullptr) {
        entry.SetTextValue<SnapshotElement>(addition.description,
                                            &SnapshotElement::GetDescription,
                                            &SnapshotElement::SetDescription);
      }
    }
    JournalFile* reopened_base = nullptr;
    // The base journal's seal id names the journal the replica's update applies: it is set
    // when the first snapshot is sealed, and later only by the update itself.
    if (!replicator_ && (!mapping_ || snapshots_.size() == 2) &&
        IsAllZero(snapshots_.front()->header()->seal_id, journal::kIdSize)) {
      JournalFile& base = *snapshots_.front();
      if (const uint32_t reopened = base.ReopenForWriting(base.header()->flags, addition.id, false);
          reopened != 0) {
        return reopened;
      }
      reopened_base = &base;
    }
    if (const uint32_t sealed = newest.Seal(time, addition.id, sizeof addition.id); sealed != 0) {
      if (reopened_base != nullptr) {
        const uint8_t none[journal::kIdSize] = {};
        LV_ASSERT(reopened_base->ReopenForWriting(reopened_base->header()->flags, none, false) ==
                  0);
      }
      return sealed;
    }
  }
  // Reached only when nothing failed before. After an error `next` is still in the addition, and
  // CreateSnapshot deletes its file.
  snapshots_.push_back(std::move(addition.next));
  if (replicator_) ++pending_;
  return 0;
}

// Sets the point a replica presents, in one of two ways. With mapping and no restoring, the
// journal sealed at `time` is marked as mounted; otherwise the time itself is stored as the frozen
// point. The header's lock is held throughout, so the mark or time in the header and the field in
// memory change together.
uint32_t CChangedBlockTracker::Mount(uint64_t time, bool restoring) {
  FunctionTracer trace("CChangedBlockTracker::Mount");
  CountingCriticalSectionGuard header(&header_->lock());
  HeaderNodeRef replication = Replication();
  if (replication.empty()) return tracker_error::kUnidentifiedError;
  if (!replicator_ && mapping_ && !restoring) {
    auto found = std::find_if(FirstSnapshotJournal(), snapshots_.end(), [time](const auto& j) {
      // The time must match a seal time exactly; a moment between two snapshots is refused with
      // kInvalidParameter.
      return j->IsSealed() && j->header()->seal_time == time;
    });
    if (found == snapshots_.end()) return tracker_error::kInvalidParameter;
    HeaderNodeRef entry = JournalEntry((*found)->path());
    if (entry.empty()) return tracker_error::kFunctionFailed;
    // The old mark is removed before the new one is set, so that two journals are not marked at
    // once.
    if (mounted_ != snapshots_.end()) JournalEntry((*mounted_)->path()).RemoveMounted();
    if (entry.GetOrAddChild("mounted").SetFlag(true) != 0) return tracker_error::kFunctionFailed;
    mounted_ = found;
    return 0;
  }
  // The header is written first and frozen_time_ follows only on success, so memory never shows a
  // point that the header refused. IsFrozenCommand takes a time of 0 as not frozen.
  if (replication.GetOrAddChild("freezed").SetInt64(static_cast<int64_t>(time)) != 0) {
    return tracker_error::kFunctionFailed;
  }
  frozen_time_ = time;
  return 0;
}

}  // namespace duplane
