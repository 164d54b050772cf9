// The storage's snapshots as the mirrored device sees them: the list, creation with its
// asynchronous status, deletion, lookups, revert and the metadata that numbers them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/storage_request_buffer.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/storage_tasks.h"
#include "platform/os/clock.h"
#include "platform/os/crypto.h"
#include "platform/os/error.h"
#include "platform/os/uuid.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

constexpr uint32_t kSnapshotAnswerSize = 10240;  // the first answer buffer of a list or diff
constexpr uint32_t kCreateTextsStart = 223;       // where the creation request's texts begin
constexpr uint32_t kRevertBufferSize = 512;
constexpr uint32_t kCreationPollMs = 100;
// A creation status of 0 means done and 1 means still running; CreateSnapshot takes other values
// as a failed creation.
constexpr uint32_t kCreationInProgress = 1;
constexpr uint32_t kWaitForCreation = 1;  // the method that waits for the storage to finish
// The 16 hex digits and their terminator take 17 of these 20 bytes. ReadListAnswer applies the
// same limit to the serial ids it accepts.
constexpr size_t kSerialIdCapacity = 20;

using RequestPairs = std::vector<std::pair<std::string, std::string>>;

bool HoldsFailure(const std::string& value) { return value.find("Failed:") != std::string::npos; }

// The texts' bytes of a request, each with its terminator.
size_t RequestTextBytes(const RequestPairs& request) {
  size_t bytes = 0;
  // {"DeleteSnapshot", "7"} takes 14 + 1 + 2 = 17 bytes, which leaves 1024 - 17 = 1007 for the
  // answer.
  for (const auto& [name, value] : request) bytes += name.size() + value.size() + 2;
  return bytes;
}

// The result borrows the texts of `request`, so it is valid only while the request lives and is
// not changed.
std::vector<ssc::NameValuePair> ToNameValuePairs(const RequestPairs& request) {
  std::vector<ssc::NameValuePair> pairs;
  for (const auto& [name, value] : request) pairs.push_back({name.c_str(), value.c_str()});
  return pairs;
}

// Sends `request` with `room` bytes of answer: 0 with the answer pairs, or the storage's status.
uint32_t AskStorageSnapshots(CLumivaneStorageDevice& storage, const RequestPairs& request,
                             uint32_t room, ssc::Pairs* answer) {
  answer->clear();
  std::vector<ssc::NameValuePair> pairs = ToNameValuePairs(request);
  // This buffer holds the answer alone; `room` is what keeps texts and answer together within the
  // shared size. A room of 0 still sends the request, with no space for an answer.
  std::vector<uint8_t> buffer(room, 0);
  uint32_t size = room;
  const uint32_t status = storage.SendControlRequest(
      pairs.data(), static_cast<uint32_t>(pairs.size()), buffer.data(), &size);
  if (status != 0) return status;
  // The storage may change `size`, so the minimum keeps the read inside the buffer. An answer that
  // cannot be read still returns 0 with `answer` empty; a caller that needs a certain pair has to
  // look for it, as GetAsyncSnapshotCreationStatus does.
  if (auto read = ssc::ReadAnswer(buffer.data(), std::min(size, room))) *answer = std::move(*read);
  return os::kErrorSuccess;
}

// A request's answer room within a shared buffer of `buffer_size`.
uint32_t SharedRoom(const RequestPairs& request, uint32_t buffer_size = kRequestBufferSize) {
  return AnswerRoom(RequestTextBytes(request), buffer_size);
}

// A value that is too long is cut to capacity - 1 bytes and terminated. The capacity must be at
// least 1, or capacity - 1 wraps round.
void CopyField(char* field, size_t capacity, const std::string& value) {
  const size_t length = std::min(value.size(), capacity - 1);
  std::memcpy(field, value.data(), length);
  field[length] = '\0';
}

// 16 upper-case hex digits: the first 8 bytes of the MD5 of the performance counter in decimal
// followed by a new UUID. Empty when no digest could be made.
std::string GenerateSnapshotSerialId() {
  // The UUID keeps two ids apart even when the clock reads the same for both.
  const std::string seed =
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
      os::Uuid::NewRandom().ToString();
  os::Digest digest(os::DigestKind::kMd5);
  uint8_t md5[os::kMd5Size] = {};
  if (!digest.Update(seed.data(), seed.size()) || !digest.Final(md5)) return {};
  char text[kSerialIdCapacity] = {};
  // Each step writes two digits and a terminator, hence the 3, and the next step overwrites that
  // terminator. The bytes 0x0A 0xFF give "0AFF".
  for (int i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02X", md5[i]);
  return text;
}

// Reads the list answer into records: false (after its log line) when the storage answered
// "Failed:".
bool ReadListAnswer(const char* method, const ssc::Pairs& answer,
                    std::vector<SnapshotInformation>* out) {
  // The answer is a flat run of pairs: an "id" opens a new record, and the pairs after it fill
  // that record until the next "id". The records keep the storage's order, which the backward
  // searches in InitializeSnapshotsMetaData and FindSynchronousSnapshot rely on.
  out->clear();
  for (const auto& pair : answer) {
    const std::string& name = pair.first;
    const std::string& value = pair.second;
    auto is = [&name](const char* key) { return ssc::EqualsNoCase(name, key); };
    if (is("GetSnapshotsList")) {
      if (!HoldsFailure(value)) continue;
      LogAlways("%s: The underlying device has returned an error (%s) to the request!", method,
                value.c_str());
      return false;
    }
    // The value of "id" is not used; the internal id comes from "SnapshotOffset".
    if (is("id")) {
      out->push_back(NewSnapshotInformation());
      continue;
    }
    if (out->empty()) continue;  // what comes before the first snapshot
    SnapshotInformation& record = out->back();
    // The value is the internal id, a colon and the unique id, whose low 32 bits are the type and
    // whose high 32 bits are the sync id. "5:4294967298" gives internal id 5, type 2 and sync id
    // 1, since 4294967298 is 2^32 + 2. Without a colon, type and sync id become 0.
    if (is("SnapshotOffset")) {
      const size_t colon = value.find(':');
      record.internal_id = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      const uint64_t unique_id =
          colon == std::string::npos ? 0 : std::strtoull(value.c_str() + colon + 1, nullptr, 10);
      record.type = static_cast<uint32_t>(unique_id);
      record.sync_id = static_cast<uint32_t>(unique_id >> 32);
    } else if (is("name")) {
      CopyField(record.name, sizeof record.name, value);
    } else if (is("description")) {
      CopyField(record.description, sizeof record.description, value);
    } else if (is("date")) {
      // Passing the date through a number keeps only its leading digits; a text without a number
      // becomes "0".
      CopyField(record.creation_time, sizeof record.creation_time,
                std::to_string(std::strtoull(value.c_str(), nullptr, 10)));
    } else if (is("state")) {
      record.status = static_cast<uint32_t>(std::strtol(value.c_str(), nullptr, 10));
    } else if (is("type")) {
      record.reserved = static_cast<uint32_t>(std::strtol(value.c_str(), nullptr, 10));
    } else if (is("lastErr")) {
      record.error = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (is("Flags")) {
      record.flags |= static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (is("SerialId")) {
      // An id of 20 characters or more is stored as empty rather than cut, because a cut id could
      // not be told from a complete one.
      CopyField(record.serial_id, sizeof record.serial_id,
                value.size() < kSerialIdCapacity ? value : std::string());
    }
  }
  return true;
}

// The answer pair `name` holds "Failed:": logged with `method`'s text.
bool AnswerFailed(const char* method, const ssc::Pairs& answer, const char* name) {
  // Only pairs called `name` count here; a failure text under another key is passed over.
  for (const auto& [key, value] : answer) {
    if (!ssc::EqualsNoCase(key, name) || !HoldsFailure(value)) continue;
    LogAlways("%s: EXITing with failure, SendControlRequest(...)  failed, error msg: '%s'!", method,
              value.c_str());
    return true;
  }
  return false;
}

// Sends a request whose one answer that matters is the pair of its own name: 0, the storage's
// status, or 31 for "Failed:".
uint32_t SendSimpleSnapshotRequest(CLumivaneStorageDevice& storage, const char* method,
                                   const RequestPairs& request) {
  // The first pair of the request must be the command itself, because its name is the one looked
  // up in the answer. The request must not be empty, since front() needs an element.
  ssc::Pairs answer;
  const uint32_t status = AskStorageSnapshots(storage, request, SharedRoom(request), &answer);
  if (status != 0) {
    LogAlways("%s: EXITing with failure, SendControlRequest(...)  failed, error code %d!", method,
              static_cast<int>(status));
    return status;
  }
  return AnswerFailed(method, answer, request.front().first.c_str()) ? os::kErrorGenFailure
                                                                     : os::kErrorSuccess;
}

}  // namespace

// Guards the methods that need numbered snapshots. InitializeSnapshotsMetaData lifts the refusal
// once the numbering is finished; ReadSnapshotsList and ChangeSnapshotMetaData do without this
// check because the initialisation calls them before that point.
uint32_t CHAStorageDevice::RefuseUninitialised(const char* method) const {
  if (GetSnapshotsInitialized()) return os::kErrorSuccess;
  LogAlways("%s: EXITing with failure, storage device snapshots stuff isn't initiazlized!", method);
  return os::kErrorNotReady;
}

void CHAStorageDevice::SetSnapshotsInitialized(bool initialized) {
  LogDetail("%s: Params(p_bInit = %u) ENTERed", "CHAStorageDevice::SetSnapshotsInitialized",
            unsigned{initialized});
  snapshots_initialized_ = initialized ? 1 : 0;
}

bool CHAStorageDevice::GetSnapshotsInitialized() const { return snapshots_initialized_ != 0; }

// Sends the request with an answer buffer of 10240 bytes and, if the storage asks for more, once
// again with the size it named: an asked size of 24000 makes the second buffer 24000 bytes. A
// second "too small" is returned as it is, so there are at most two sends.
uint32_t CHAStorageDevice::AskWithGrowingAnswer(const char* method,
                                                const std::vector<ssc::NameValuePair>& pairs,
                                                const char* too_small_text, ssc::Pairs* answer) {
  answer->clear();
  uint32_t room = kSnapshotAnswerSize;
  for (int attempt = 0;; ++attempt) {
    std::vector<uint8_t> buffer;
    try {
      // The size of the second buffer comes from the storage, so the allocation can fail. It
      // becomes an error code that ReadSnapshotsList and GetSnapshotsDiff recognise and do not log
      // a second time.
      buffer.assign(room, 0);
    } catch (const std::bad_alloc&) {
      LogAlways("%s: Not enough RAM is available to complete this request!", method);
      return os::kErrorOutOfMemory;
    }
    uint32_t size = room;
    const uint32_t status = SendControlRequest(pairs.data(), static_cast<uint32_t>(pairs.size()),
                                               buffer.data(), &size);
    // A retry needs a named size larger than the buffer just tried; without one the status goes
    // back to the caller at once.
    if (status == ssc::kStatusBufferTooSmall && attempt == 0 && size > room) {
      if (too_small_text != nullptr) LogAlways(too_small_text, method, size);
      room = size;
      continue;
    }
    if (status != 0) return status;
    if (auto read = ssc::ReadAnswer(buffer.data(), std::min(size, room))) {
      *answer = std::move(*read);
    }
    return os::kErrorSuccess;
  }
}

// `method` is the caller's name for the log lines. If the request fails, *out keeps its old
// content; once an answer has arrived it is replaced, and after a "Failed:" it may hold part of a
// list.
uint32_t CHAStorageDevice::ReadSnapshotsList(const char* method,
                                             std::vector<SnapshotInformation>* out,
                                             bool internal) {
  const std::vector<ssc::NameValuePair> pairs{{"GetSnapshotsList", ""},
                                              {"ShowFirstSnapshot", "yes"},
                                              {"IsInternal", internal ? "yes" : "no"}};
  ssc::Pairs answer;
  const uint32_t status = AskWithGrowingAnswer(method, pairs, nullptr, &answer);
  if (status == os::kErrorOutOfMemory) return status;
  if (status != 0) {
    LogAlways("%s: The underlying device has returned an error (%d) to the request!", method,
              static_cast<int>(status));
    return status;
  }
  if (!ReadListAnswer(method, answer, out)) return os::kErrorGenFailure;
  for (size_t i = 0; i < out->size(); ++i) {
    const SnapshotInformation& s = (*out)[i];
    LogDetail("%s: Snapshot: index = %u, sync ID = 0x%x, int ID = 0x%x, type = 0x%x, name = '%s', "
              "des = '%s', time = %s, serialId = %.20s, flags = 0x%x",
              method, static_cast<unsigned>(i), s.sync_id, s.internal_id, s.type, s.name,
              s.description, s.creation_time, s.serial_id, s.flags);
  }
  return os::kErrorSuccess;
}

uint32_t CHAStorageDevice::GetSnapshotsList(std::vector<SnapshotInformation>* out, bool internal) {
  static constexpr char kMethod[] = "CHAStorageDevice::GetSnapshotsList";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  return ReadSnapshotsList(kMethod, out, internal);
}

uint32_t CHAStorageDevice::ChangeSnapshotMetaData(uint32_t internal_id, uint32_t sync_id,
                                                  uint32_t type) {
  static constexpr char kMethod[] = "CHAStorageDevice::ChangeSnapshotMetaData";
  FunctionTracer tracer(kMethod);
  return SendSimpleSnapshotRequest(
      *this, kMethod,
      {{"ChangeSnapshotUID", std::to_string(internal_id)},
       {"SnapshotUID", std::to_string(SnapshotUniqueId(sync_id, type))},
       {"VLun", "0"}});
}

// Gives the snapshots that have no unique id the next free sync ids, then opens the other methods
// and clears leftovers. If one change fails, the method returns before the flag is set; numbers
// already written stay, and a later call reads the list afresh.
uint32_t CHAStorageDevice::InitializeSnapshotsMetaData() {
  static constexpr char kMethod[] = "CHAStorageDevice::InitializeSnapshotsMetaData";
  FunctionTracer tracer(kMethod);
  std::vector<SnapshotInformation> list;
  if (const uint32_t read = ReadSnapshotsList(kMethod, &list, true); read != 0) {
    LogAlways("%s: EXITing with failure, GetSnapshotsList(...)  failed, error code 0x%x!", kMethod,
              read);
    return read;
  }
  SnapshotInformation last = NewSnapshotInformation();
  last.type = 0;  // no synchronous snapshot found yet: numbering starts at 1
  // The search runs backwards, so the synchronous snapshot listed last supplies the number to go
  // on from.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (IsSynchronousSnapshotType(it->type)) {
      last = *it;
      break;
    }
  }
  if (!list.empty()) {
    // With 7 as the last sync id, two unnumbered snapshots get 8 and 9 in list order. Snapshots
    // that already have a unique id are skipped and use up no number.
    uint32_t next = last.type == kSnapshotTypeNone ? 0 : last.sync_id;
    for (const SnapshotInformation& snapshot : list) {
      if (SnapshotUniqueId(snapshot.sync_id, snapshot.type) != 0) continue;
      ++next;
      if (const uint32_t changed =
              ChangeSnapshotMetaData(snapshot.internal_id, next, kSnapshotTypeUser);
          changed != 0) {
        LogAlways("%s: EXITing with failure, ChangeSnapshotMetaData(0x%x, 0x%x, %u)  failed, "
                  "error code 0x%x!",
                  kMethod, snapshot.internal_id, next, kSnapshotTypeUser, changed);
        return changed;
      }
    }
  }
  // The flag has to be set before the clean-up, because DeleteSnapshots refuses to run without it.
  // A failed clean-up is only logged and does not undo the initialisation.
  SetSnapshotsInitialized(true);
  // A synchronisation's own snapshots live for its run only: those still here were left by a
  // process that ended mid-run (killed), and nothing reads them again.
  if (const uint32_t cleared = DeleteSnapshots(kSnapshotTypeTemporary, {}); cleared != 0) {
    LogAlways("%s: the temporary snapshots a synchronisation left cannot be deleted (0x%x)",
              kMethod, cleared);
  }
  return os::kErrorSuccess;
}

// A result of 0 says that the task's Init and Run both returned 0; whether the snapshots can be
// used is told by GetSnapshotsInitialized.
uint32_t CHAStorageDevice::InitializeSnapshotsMetaDataAsync() {
  static constexpr char kMethod[] = "CHAStorageDevice::InitializeSnapshotsMetaDataAsync";
  FunctionTracer tracer(kMethod);
  // The task is created once and kept in async_init_, so later calls set up and run the same
  // object again.
  if (!async_init_) {
    auto* task = new (std::nothrow) CAsyncTaskSnapshotsMetaData();
    if (task == nullptr) {
      LogAlways("%s: new(std::nothrow) CAsyncTaskSnapshotsMetaData(..) failed!", kMethod);
      return os::kErrorNotEnoughMemory;
    }
    async_init_.reset(task);
  }
  // The cast is unchecked, so async_init_ must never hold another kind of task.
  auto* task = static_cast<CAsyncTaskSnapshotsMetaData*>(async_init_.get());
  if (const uint32_t init = task->Init(this); init != 0) {
    LogAlways("%s: EXITing with failure, m_AsyncInit.Init()  failed, error code 0x%x!", kMethod,
              init);
    return init;
  }
  if (const uint32_t run = task->Run(); run != 0) {
    LogAlways("%s: EXITing with failure, m_AsyncInit.Run()  failed, error code 0x%x!", kMethod,
              run);
    return run;
  }
  return os::kErrorSuccess;
}

// Sends the creation as an asynchronous request, takes the task number from the answer and, if
// `method` is 1, polls that task until it ends or the wait limit passes. With another `method` it
// returns 0 as soon as the storage has accepted the request, and *out is not written. `out` may be
// null.
uint32_t CHAStorageDevice::CreateSnapshot(uint8_t lun, uint32_t method, const std::string& name,
                                          const std::string& description, uint32_t sync_id,
                                          uint32_t type, uint32_t vss_implicit, uint32_t* out,
                                          uint64_t creation_time, uint32_t vss_sync_id,
                                          uint32_t vss_commit, uint32_t vss_only,
                                          uint32_t ignore_vss) {
  static constexpr char kMethod[] = "CHAStorageDevice::CreateSnapshot";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  const std::string serial_id = GenerateSnapshotSerialId();
  if (serial_id.empty()) {
    LogAlways("%s: EXITing with failure, unable to generate a serial Id for snapshot!", kMethod);
    return os::kErrorGenFailure;
  }
  // A nonzero value is sent as "1", so 5 and 1 tell the storage the same.
  auto flag = [](uint32_t value) { return std::string(value != 0 ? "1" : "0"); };
  RequestPairs request{
      {"CreateSnapshot", ""},
      {"VLun", std::to_string(lun)},
      {"SnapshotName", name},
      {"SnapshotDescription", description},
      {"SnapshotUID", std::to_string(SnapshotUniqueId(sync_id, type))},
      {"VssSnapshotID", std::to_string(vss_sync_id != 0 ? vss_sync_id : sync_id)},
      {"SnapshotCreateAsync", "yes"},
      {"SerialId", serial_id},
      {"SnapshotTimestamp", std::to_string(creation_time)},
      {"ForceCreateAsVSS", flag(vss_implicit)},
      {"VssSnapshotCommit", flag(vss_commit)},
      {"OnlyWithVSS", flag(vss_only)},
      {"IgroneVSS", flag(ignore_vss)}};
  if (IsCopiedSnapshotType(type)) {
    request.emplace_back("asyncTaskId", std::to_string(sync_id));
  }
  ssc::Pairs answer;
  // The creation request counts 223 bytes ahead of its texts as used. Texts of 400 bytes leave
  // 1024 - 623 = 401 for the answer, and from 801 bytes on the room is 0, so a long name or
  // description costs answer space.
  const uint32_t status = AskStorageSnapshots(
      *this, request, AnswerRoom(kCreateTextsStart + RequestTextBytes(request)), &answer);
  if (status == os::kErrorBusy) {
    LogAlways("%s: Storage is busy, can't complete request now.", kMethod);
    return status;
  }
  if (status != 0) {
    LogAlways("%s: EXITing with failure, unable to send the 'Create Snapshot' control (%d)!",
              kMethod, static_cast<int>(status));
    return status;
  }
  uint32_t task_id = 0;
  for (const auto& [key, value] : answer) {
    if (ssc::EqualsNoCase(key, "CreateSnapshot") && HoldsFailure(value)) {
      LogAlways("%s: EXITing with failure, 'Create snapshot' request has failed: '%s'!", kMethod,
                value.c_str());
      return os::kErrorGenFailure;
    }
    if (ssc::EqualsNoCase(key, "asyncTaskId")) {
      task_id = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    }
  }
  if (method != kWaitForCreation) return os::kErrorSuccess;
  // A creation the storage keeps reporting as running must not hold its caller for ever.
  const uint64_t deadline = os::MonotonicMilliseconds() + creation_wait_limit_ms_;
  // The status is asked before the time is checked, so even a limit of 0 allows one poll, and a
  // creation found finished counts as done although the limit has passed. With a limit of 250 ms
  // and instant answers, polls come at 0, 100, 200 and 300 ms, and the last one leads to the
  // timeout.
  for (;;) {
    uint32_t creation = 0;
    uint32_t internal_id = 0;
    if (const uint32_t polled = GetAsyncSnapshotCreationStatus(task_id, &creation, &internal_id);
        polled != 0) {
      LogAlways("%s: EXITing with failure, unable to get snapshot creation status, error code "
                "0x%x!",
                kMethod, polled);
      return polled;
    }
    if (creation == 0) {
      if (out != nullptr) *out = internal_id;
      return os::kErrorSuccess;
    }
    if (creation != kCreationInProgress) {
      LogAlways("%s: EXITing with failure,  unable to create snapshot, creation status is 0x%x!",
                kMethod, creation);
      return os::kErrorUnidentifiedError;
    }
    // The timeout ends only the wait: no request to stop the task is sent, so the snapshot may
    // still appear later.
    if (os::MonotonicMilliseconds() >= deadline) {
      LogAlways("%s: EXITing with failure, the snapshot creation task %u is still running after "
                "%u ms!",
                kMethod, task_id, creation_wait_limit_ms_.load());
      return os::kErrorTimeout;
    }
    os::Sleep(kCreationPollMs);
  }
}

// *status starts at 0xFFFFFFFF, neither done nor running, so a failed send cannot be read as
// either. *internal_id is written only if the answer has a "SnapshotOffset", so the caller sets it
// first, as CreateSnapshot does with 0. The result code is only logged.
uint32_t CHAStorageDevice::GetAsyncSnapshotCreationStatus(uint32_t task_id, uint32_t* status,
                                                          uint32_t* internal_id) {
  static constexpr char kMethod[] = "CHAStorageDevice::GetAsyncSnapshotCreationStatus";
  *status = 0xFFFFFFFFu;
  const RequestPairs request{{"Query", "SnapshotCreationStatus"},
                             {"asyncTaskId", std::to_string(task_id)}};
  ssc::Pairs answer;
  const uint32_t sent = AskStorageSnapshots(*this, request, SharedRoom(request), &answer);
  if (sent != 0) {
    LogAlways("%s: EXITing with failure, SendControlRequest(...)  failed, error code %d!", kMethod,
              static_cast<int>(sent));
    return sent;
  }
  if (AnswerFailed(kMethod, answer, "Query")) return os::kErrorGenFailure;
  bool found = false;
  uint32_t result_code = 0;
  for (const auto& [key, value] : answer) {
    const uint32_t number = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    if (ssc::EqualsNoCase(key, "Status")) {
      *status = number;
      found = true;
    } else if (ssc::EqualsNoCase(key, "ResultCode")) {
      result_code = number;
    } else if (ssc::EqualsNoCase(key, "SnapshotOffset") && internal_id != nullptr) {
      *internal_id = number;
    }
  }
  // Without a "Status" pair the answer says nothing about the creation, so this is a failure
  // although the request itself succeeded.
  if (!found) {
    LogAlways("%s: Parameter '%s' was not found in the response!", kMethod, "Status");
    return os::kErrorGenFailure;
  }
  LogDetail("%s: p_CreationStatus = 0x%x, ulResultCode = 0x%x", kMethod, *status, result_code);
  return os::kErrorSuccess;
}

uint32_t CHAStorageDevice::DeleteSnapshot(uint32_t internal_id) {
  static constexpr char kMethod[] = "CHAStorageDevice::DeleteSnapshot";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  return SendSimpleSnapshotRequest(*this, kMethod,
                                   {{"DeleteSnapshot", std::to_string(internal_id)}});
}

uint32_t CHAStorageDevice::DeleteSnapshotBySyncId(uint32_t sync_id) {
  static constexpr char kMethod[] = "CHAStorageDevice::DeleteSnapshotBySyncId";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  std::vector<SnapshotInformation> list;
  if (const uint32_t read = ReadSnapshotsList(kMethod, &list, true); read != 0) {
    LogAlways("%s: EXITing with failure, GetSnapshotsList()  failed, error code %d!", kMethod,
              static_cast<int>(read));
    return read;
  }
  uint32_t internal_id = 0;
  // The loop does not stop at a match, so of several snapshots with this sync id the one listed
  // last is deleted. An internal id of 0 stands for "not found".
  for (const SnapshotInformation& snapshot : list) {
    if (snapshot.sync_id == sync_id) internal_id = snapshot.internal_id;
  }
  if (internal_id == 0) {
    LogAlways("%s: EXITing with failure, snapshot with p_ulSnapshotSyncId(0x%x) wasn't found!",
              kMethod, sync_id);
    return os::kErrorNotFound;
  }
  if (const uint32_t deleted = DeleteSnapshot(internal_id); deleted != 0) {
    LogAlways("%s: EXITing with failure, DeleteSnapshot(0x%x)  failed, error code %d!", kMethod,
              internal_id, static_cast<int>(deleted));
    return deleted;
  }
  return os::kErrorSuccess;
}

// Deletes the snapshots of `type` that have no flag set and whose sync id is not in `keep`. The
// result covers the check and the reading of the list: a delete that fails is logged by
// DeleteSnapshot, and the loop goes on with the next snapshot.
uint32_t CHAStorageDevice::DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep) {
  static constexpr char kMethod[] = "CHAStorageDevice::DeleteSnapshots";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  std::vector<SnapshotInformation> list;
  const uint32_t read = ReadSnapshotsList(kMethod, &list, true);
  if (read != 0) return read;
  for (const SnapshotInformation& snapshot : list) {
    if (snapshot.type != type || snapshot.flags != 0 ||
        std::find(keep.begin(), keep.end(), uint32_t{snapshot.sync_id}) != keep.end()) {  // packed: by value
      continue;
    }
    DeleteSnapshot(snapshot.internal_id);
  }
  return read;
}

// Finds the synchronous snapshot listed last or, when `sync_id` is given, the last one with that
// id. If none matches, it still returns 0 and leaves *out alone, so the caller has to preset *out
// to tell the two cases apart.
uint32_t CHAStorageDevice::FindSynchronousSnapshot(const char* method, const uint32_t* sync_id,
                                                   SnapshotInformation* out) {
  FunctionTracer tracer(method);
  if (const uint32_t refused = RefuseUninitialised(method); refused != 0) return refused;
  std::vector<SnapshotInformation> list;
  if (const uint32_t read = ReadSnapshotsList(method, &list, true); read != 0) {
    LogAlways("%s: EXITing with failure, error code 0x%x!", method, read);
    return read;
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!IsSynchronousSnapshotType(it->type) || (sync_id != nullptr && it->sync_id != *sync_id)) {
      continue;
    }
    *out = *it;
    break;
  }
  return os::kErrorSuccess;
}

uint32_t CHAStorageDevice::GetLastSynchronousSnapshotInfo(SnapshotInformation* out) {
  return FindSynchronousSnapshot("CHAStorageDevice::GetLastSynchronousSnapshotInfo", nullptr, out);
}

uint32_t CHAStorageDevice::GetSnapshotInfoBySyncId(uint32_t sync_id, SnapshotInformation* out) {
  return FindSynchronousSnapshot("CHAStorageDevice::GetSnapshotInfoBySyncId", &sync_id, out);
}

uint32_t CHAStorageDevice::Revert(uint32_t sync_id) {
  static constexpr char kMethod[] = "CHAStorageDevice::Revert";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  std::vector<SnapshotInformation> list;
  if (const uint32_t read = ReadSnapshotsList(kMethod, &list, true); read != 0) return read;
  const SnapshotInformation* target = nullptr;
  // The first snapshot with the sync id is taken. `target` points into `list`, which therefore
  // must not change until the request is built.
  for (const SnapshotInformation& snapshot : list) {
    if (snapshot.sync_id != sync_id) continue;
    target = &snapshot;
    break;
  }
  if (target == nullptr) {
    LogAlways("%s: EXITing with failure, snapshot with sync id 0x%x wasn't found!", kMethod,
              sync_id);
    return os::kErrorNotFound;
  }
  // For internal id 7 the texts take 22 + 1 + 2 = 25 bytes, which leaves 512 - 25 = 487 for the
  // answer.
  const RequestPairs request{{"RevertDeviceToSnapshot", std::to_string(target->internal_id)}};
  ssc::Pairs answer;
  const uint32_t status =
      AskStorageSnapshots(*this, request, SharedRoom(request, kRevertBufferSize), &answer);
  if (status != 0) {
    LogAlways("%s: EXITing with failure, SendControlRequest(...)  failed, error code %d!", kMethod,
              static_cast<int>(status));
    return status;
  }
  // Unlike in SendSimpleSnapshotRequest, a "Failed:" under any key fails the revert, and with a
  // different error code.
  for (const auto& [key, value] : answer) {
    if (!HoldsFailure(value)) continue;
    LogAlways("%s: EXITing with failure, the revert has failed: '%s'!", kMethod, value.c_str());
    return os::kErrorFunctionFailed;
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
