// The tracker's journal queries, carried out on its thread: the sealed journals, a journal's
// path and page count by snapshot id, the snapshots from the replication's position on and the
// newest snapshot; and the count of pages put into storage snapshots.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/tracker_storage.h"

namespace duplane {

CChangedBlockTracker::JournalList::iterator CChangedBlockTracker::FindJournalBySnapshot(
    const uint8_t* id, size_t id_length, uint64_t seal_time, uint32_t* error) {
  if (id == nullptr) {
    *error = tracker_error::kInvalidParameter;
    return snapshots_.end();
  }
  if (!replicator_ && SnapshotJournalCount() == 0) {
    *error = tracker_error::kLogNotEnoughContainers;
    return snapshots_.end();
  }
  uint8_t wanted[journal::kIdSize] = {};
  std::memcpy(wanted, id, std::min(id_length, sizeof wanted));
  const auto found = std::find_if(FirstSnapshotJournal(), snapshots_.end(), [&](const auto& j) {
    return std::memcmp(j->header()->seal_id, wanted, sizeof wanted) == 0 &&
           (seal_time == 0 || j->header()->seal_time == seal_time);
  });
  *error = found == snapshots_.end() ? tracker_error::kNotFound : 0;
  return found;
}

uint32_t CChangedBlockTracker::ListJournalsCommand(std::vector<journal::JournalHeader>* headers) {
  headers->clear();
  for (auto j = FirstSnapshotJournal(); j != snapshots_.end() && (*j)->IsSealed(); ++j) {
    headers->push_back(*(*j)->header());
  }
  return headers->empty() ? tracker_error::kLogNotEnoughContainers : 0;
}

uint32_t CChangedBlockTracker::GetJournalNameCommand(JournalLocationQuery* query) {
  LV_ASSERT(query != nullptr);
  if (query == nullptr) return tracker_error::kInvalidParameter;
  uint32_t error = 0;
  const auto found = FindJournalBySnapshot(query->id, sizeof query->id, 0, &error);
  if (found == snapshots_.end()) return tracker_error::kNotFound;
  // The path as the header names it.
  HeaderNodeRef entry = JournalEntry((*found)->path());
  query->location = entry.empty() ? (*found)->path() : entry.GetText().c_str();
  return 0;
}

uint32_t CChangedBlockTracker::GetPagesCountCommand(JournalPagesQuery* query) {
  LV_ASSERT(query != nullptr);
  if (query == nullptr) return tracker_error::kInvalidParameter;
  if (StorageSnapshotMode()) {
    HeaderNodeRef replication = Replication();
    if (replication.empty()) return tracker_error::kLogContainerReadFailed;
    query->pages = static_cast<uint64_t>(replication.GetChild("pages").GetInt64());
    return 0;
  }
  uint32_t error = 0;
  const auto found = FindJournalBySnapshot(query->id, sizeof query->id, 0, &error);
  if (found == snapshots_.end()) return tracker_error::kNotFound;
  query->pages = (*found)->PageCount();
  return 0;
}

uint32_t CChangedBlockTracker::ListSnapshotsCommand(std::vector<journal::JournalHeader>* headers) {
  if (StorageSnapshotMode()) return ListStorageSnapshotsCommand(headers);
  const bool mapped_replica = mapping_ && !replicator_;
  const auto from = mapped_replica ? mounted_ : cur_snap_;
  headers->clear();
  if (from == snapshots_.end()) {
    if (mapped_replica) return 0;
    const uint32_t listed = ListJournalsCommand(headers);
    return listed == tracker_error::kLogNotEnoughContainers ? 0 : listed;
  }
  for (auto j = from; j != snapshots_.end(); ++j) {
    if ((*j)->IsSealed()) headers->push_back(*(*j)->header());
  }
  return 0;
}

uint32_t CChangedBlockTracker::GetLastSnapshotCommand(journal::JournalHeader* header) {
  const auto first = FirstSnapshotJournal();
  for (auto j = snapshots_.end(); j != first;) {
    --j;
    if ((*j)->IsSealed()) {
      *header = *(*j)->header();
      return 0;
    }
  }
  return tracker_error::kLogNotEnoughContainers;
}

uint32_t CChangedBlockTracker::ClearPagesProgress() {
  HeaderNodeRef replication = Replication();
  if (replication.empty()) return tracker_error::kLogContainerReadFailed;
  errno = 0;
  if (replication.GetChild("pages").empty()) {
    return errno == errno_value::kNoEntry ? 0 : tracker_error::kLogContainerReadFailed;
  }
  return replication.RemoveChild("pages") == 0 ? 0 : tracker_error::kLogMetadataFlushFailed;
}

}  // namespace duplane
