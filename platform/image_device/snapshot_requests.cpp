/*
 * Translates requests made of name/value pairs into calls on the device's snapshot store, and the
 * results back into pairs. Answer picks the handler by the first pair's name, and for "Query" by
 * its value too; the handlers look up their other arguments by name. `lock_` guards the difference
 * cursors, the creation tasks and both counters, while store calls outside Batch run without it. A
 * difference starts in Diff, goes on through DiffNext and ends in Batch with its last part or an
 * error, unless it is cancelled or evicted first.
 */
#include "platform/image_device/snapshot_requests.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image_device/module.h"
#include "platform/storage_service/plugin_api/log_writer.h"

namespace image_device {
namespace {

constexpr size_t kDiffBatch = 512;  // block addresses per answer
// The differences handed out at once: a client that opens more without finishing or
// cancelling them loses its oldest, rather than the device its memory.
constexpr size_t kMostDiffContexts = 1024;
constexpr char kSnapshotCompleted[] = "Completed";

// A missing value and one without digits both read as 0, so callers cannot tell them from a real
// 0. For contexts and tasks this does no harm: their numbering starts at 1, so 0 finds nothing.
uint64_t Number(const ssc::NameValuePair* pairs, uint32_t count, std::string_view name) {
  const char* value = ssc::FindValue(pairs, count, name);
  return value == nullptr ? 0 : std::strtoull(value, nullptr, 10);
}

// The request's snapshot id `name`, 0 when it is absent: none unless its whole value is a
// decimal 32-bit number, so that a longer number never names another snapshot by its low half.
std::optional<uint32_t> SnapshotId(const ssc::NameValuePair* pairs, uint32_t count,
                                   std::string_view name) {
  const char* value = ssc::FindValue(pairs, count, name);
  if (value == nullptr) return 0;
  const std::string_view text(value);
  uint32_t id = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Both tests are needed. `result` reports overflow, as for "4294967297", and a value without
  // digits, such as an empty one; trailing text, as in "7x", shows only in `end` stopping early.
  if (result != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

// Words a store error for the client. An id that is no number gets the not-found text as well,
// since the callers pass kErrorNotFound for it.
std::string Failed(os::ErrorCode error) {
  if (error == os::kErrorNotFound) return "Failed: the snapshot was not found.";
  if (error == os::kErrorSharingViolation) {
    return "Failed: the snapshot is in use: a device shows it (error " + std::to_string(error) +
           ").";
  }
  if (error == os::kErrorFileCorrupt) {
    return "Failed: the snapshot's saved data is missing or damaged (error " +
           std::to_string(error) + ").";
  }
  if (error == os::kErrorTooManyOpenFiles) {
    return "Failed: the service has no room for more open files; a snapshot keeps its files "
           "open (error " + std::to_string(error) + ").";
  }
  return "Failed: operation cannot be completed (error " + std::to_string(error) + ").";
}

}  // namespace

// Needs at least one pair, with a non-null name; a null value counts as empty. When the result is
// false, `reply` has not been touched.
bool SnapshotRequests::Answer(const ssc::NameValuePair* pairs, uint32_t count, ssc::Pairs* reply) {
  const std::string request = pairs[0].name;
  const std::string_view value = pairs[0].value != nullptr ? pairs[0].value : "";
  auto is = [&request](const char* name) { return ssc::EqualsNoCase(request, name); };
  // Answers with a single pair that repeats the request's name in the client's own upper and lower
  // case.
  auto simple = [&](os::ErrorCode error) {
    *reply = {{request, error == os::kErrorSuccess ? kSnapshotCompleted : Failed(error)}};
  };
  if (is("GetSnapshotsList")) {
    *reply = List();
  } else if (is("CreateSnapshot")) {
    *reply = Create(pairs, count);
  } else if (is("DeleteSnapshot")) {
    // The id is the value of the request's own pair, so the request's name serves as the key:
    // "DeleteSnapshot" with value "3" deletes snapshot 3. A malformed id never reaches the store.
    const std::optional<uint32_t> id = SnapshotId(pairs, count, request);
    simple(id ? store_.Delete(*id) : os::kErrorNotFound);
  } else if (is("RevertDeviceToSnapshot")) {
    const std::optional<uint32_t> id = SnapshotId(pairs, count, request);
    simple(id ? store_.Revert(*id) : os::kErrorNotFound);
  } else if (is("ChangeSnapshotUID")) {
    const std::optional<uint32_t> id = SnapshotId(pairs, count, request);
    simple(id ? store_.ChangeUniqueId(*id, Number(pairs, count, "SnapshotUID"))
              : os::kErrorNotFound);
  } else if (is("SnapshotsDiffCancel")) {
    std::lock_guard hold(lock_);
    // A context that has given its last batch, failed or been evicted is gone already, so
    // cancelling it answers as unknown.
    const bool known = diffs_.erase(Number(pairs, count, request)) != 0;
    *reply = {{request, known ? kSnapshotCompleted : "Failed: unknown difference context."}};
  } else if (is("Query") && ssc::EqualsNoCase(value, "SnapshotCreationStatus")) {
    *reply = CreationStatus(pairs, count);
  } else if (is("Query") && ssc::EqualsNoCase(value, "SnapshotsDiff")) {
    *reply = Diff(pairs, count);
  } else if (is("Query") && ssc::EqualsNoCase(value, "SnapshotsDiffNext")) {
    *reply = DiffNext(pairs, count);
  } else if (is("Query") && ssc::EqualsNoCase(value, "SnapshotsDiffStatistic")) {
    *reply = DiffStatistic(pairs, count);
  } else {
    return false;
  }
  return true;
}

ssc::Pairs SnapshotRequests::List() {
  ssc::Pairs reply{{"GetSnapshotsList", kSnapshotCompleted}};
  uint32_t index = 0;
  for (const SnapshotEntry& s : store_.List()) {
    // "id" is only the place in this list; the snapshot's real id comes first in "SnapshotOffset".
    // Snapshot 7 with unique id 42, listed first, gives "id" 0 and "SnapshotOffset" "7:42", and 7
    // is what a delete or revert must name.
    reply.emplace_back("id", std::to_string(index++));
    reply.emplace_back("SnapshotOffset",
                       std::to_string(s.id) + ":" + std::to_string(s.unique_id));
    reply.emplace_back("name", s.name);
    reply.emplace_back("description", s.description);
    reply.emplace_back("date", std::to_string(s.timestamp));
    // A damaged snapshot is listed with its error, so that no one takes it for a whole one.
    const os::ErrorCode damage = store_.DamageOf(s.id);
    reply.emplace_back("state", damage == os::kErrorSuccess ? "0" : "1");
    reply.emplace_back("lastErr", std::to_string(damage));
    reply.emplace_back("type", "0");
    reply.emplace_back("Flags", "0");
    reply.emplace_back("SerialId", s.serial_id);
  }
  return reply;
}

ssc::Pairs SnapshotRequests::Create(const ssc::NameValuePair* pairs, uint32_t count) {
  SnapshotEntry entry;
  // An absent text becomes empty and an absent number 0; neither stops the creation here.
  auto text = [&](const char* name) {
    const char* value = ssc::FindValue(pairs, count, name);
    return std::string(value != nullptr ? value : "");
  };
  entry.name = text("SnapshotName");
  entry.description = text("SnapshotDescription");
  entry.serial_id = text("SerialId");
  entry.unique_id = Number(pairs, count, "SnapshotUID");
  entry.timestamp = Number(pairs, count, "SnapshotTimestamp");
  uint32_t id = 0;
  if (const os::ErrorCode error = store_.Create(entry, &id); error != os::kErrorSuccess) {
    Module().Log(ssc::kLogAlways, "cannot take the snapshot '%s': %s", entry.name.c_str(),
                 os::ErrorText(error).c_str());
    return {{"CreateSnapshot", Failed(error)}};
  }
  // Taken only after the store has finished, so a long creation does not hold up status and
  // difference requests. A failed creation has returned by now and leaves no task behind.
  std::lock_guard hold(lock_);
  const uint64_t task = next_task_++;
  creations_[task] = id;
  return {{"CreateSnapshot", kSnapshotCompleted}, {"asyncTaskId", std::to_string(task)}};
}

ssc::Pairs SnapshotRequests::CreationStatus(const ssc::NameValuePair* pairs, uint32_t count) {
  std::lock_guard hold(lock_);
  // The entry stays after being read, so asking again gives the same answer. "Status" can be
  // constant because a task is recorded only once its snapshot exists.
  auto found = creations_.find(Number(pairs, count, "asyncTaskId"));
  if (found == creations_.end()) return {{"Query", "Failed: unknown creation task."}};
  return {{"Query", kSnapshotCompleted},
          {"Status", "0"},
          {"ResultCode", "0"},
          {"SnapshotOffset", std::to_string(found->second)}};
}

// The caller must hold `lock_` and have made sure that `context` exists: the lookup is used
// untested, and `cursor` refers into the map for as long as the store works.
ssc::Pairs SnapshotRequests::Batch(uint64_t context) {
  auto found = diffs_.find(context);
  DiffCursor& cursor = found->second;
  std::vector<uint64_t> sectors;
  // `cursor.next` is both where this batch starts and where the store leaves the start of the
  // following one, or kDifferenceDone at the end.
  const os::ErrorCode error =
      store_.ChangedChunks(cursor.low, cursor.high, cursor.next, kDiffBatch, &sectors, &cursor.next);
  if (error != os::kErrorSuccess) {
    // A failed difference cannot be resumed: the client has to open a new one.
    diffs_.erase(found);
    return {{"Query", Failed(error)}};
  }
  // Chunks 5, 6 and 9 become "5:6:9"; a batch without changes gives an empty string.
  std::string data;
  for (size_t i = 0; i < sectors.size(); ++i) {
    if (i != 0) data += ':';
    data += std::to_string(sectors[i]);
  }
  // Worked out before the erase, which destroys the entry `cursor` refers to. The client then gets
  // context 0, a number no difference ever has, so nothing is left to cancel.
  const bool last = cursor.next == kDifferenceDone;
  if (last) diffs_.erase(found);
  return {{"Query", kSnapshotCompleted},
          {"SnapshotsDiffCtx", last ? "0" : std::to_string(context)},
          {"SnapshotsBlockSize", std::to_string(kSnapshotChunkBytes)},
          {"SnapshotsDiffData", data},
          {"SnapshotsDiffIsLast", last ? "yes" : "no"}};
}

bool SnapshotRequests::DiffIds(const ssc::NameValuePair* pairs, uint32_t count,
                               DiffCursor* cursor) {
  // An absent id passes as 0 and is left to the store to judge; only a malformed one fails here.
  // The cursor is written when both ids are good, and its `next` is left to the caller.
  const std::optional<uint32_t> low = SnapshotId(pairs, count, "SnapshotLowID");
  const std::optional<uint32_t> high = SnapshotId(pairs, count, "SnapshotHightID");
  if (!low || !high) return false;
  cursor->low = *low;
  cursor->high = *high;
  return true;
}

ssc::Pairs SnapshotRequests::Diff(const ssc::NameValuePair* pairs, uint32_t count) {
  DiffCursor cursor;
  if (!DiffIds(pairs, count, &cursor)) return {{"Query", Failed(os::kErrorNotFound)}};
  // The chunks from the one that holds the start on.
  cursor.next = Number(pairs, count, "StartLBA") / (kSnapshotChunkBytes / kBlockSize);
  std::lock_guard hold(lock_);
  // Contexts are numbered upwards and the map is ordered, so its first entry is the one opened
  // longest ago, even if it was used recently. Evicting before the insertion keeps the limit
  // exact.
  if (diffs_.size() >= kMostDiffContexts) diffs_.erase(diffs_.begin());
  const uint64_t context = next_context_++;
  diffs_[context] = cursor;
  return Batch(context);
}

ssc::Pairs SnapshotRequests::DiffNext(const ssc::NameValuePair* pairs, uint32_t count) {
  // One hold covers both the test and the batch; otherwise a cancel could remove the context
  // between them. Batch must not lock again, as std::mutex is not recursive.
  std::lock_guard hold(lock_);
  const uint64_t context = Number(pairs, count, "SnapshotsDiffCtx");
  if (!diffs_.contains(context)) return {{"Query", "Failed: unknown difference context."}};
  return Batch(context);
}

// Counts the whole difference in one call: it opens no context, needs no lock and ignores any
// StartLBA. The cursor serves only to carry the two ids.
ssc::Pairs SnapshotRequests::DiffStatistic(const ssc::NameValuePair* pairs, uint32_t count) {
  DiffCursor cursor;
  uint64_t chunks = 0;
  const os::ErrorCode error = DiffIds(pairs, count, &cursor)
                                  ? store_.CountChangedChunks(cursor.low, cursor.high, &chunks)
                                  : os::kErrorNotFound;
  if (error != os::kErrorSuccess) return {{"Query", Failed(error)}};
  // In KiB, a 64-bit number: a terabyte's difference does not fit 32 bits of KiB.
  return {{"Query", kSnapshotCompleted},
          {"SnapshotsDiffSize", std::to_string(chunks * (kSnapshotChunkBytes / 1024))}};
}

}  // namespace image_device
