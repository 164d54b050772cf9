// A device's snapshot requests and the mount of all nodes' targets. A result 997 means started
// and still running, with a command identifier; 1627 failed, with a detail code.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/control/device_request_scan.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/answer_pairs.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

constexpr char kPartnerSide[] =
    "Failed: command was not sent, or command was failed on the partner side.";
constexpr char kUnknownCommandId[] = "Failed: unknown command ID.";
constexpr char kAnotherSnapshotOperation[] = "Failed: another snapshot operation is in progress.";
constexpr uint32_t kSnapshotEntryBytes = 1072;

std::string Pending(uint64_t id) {
  char text[64];
  std::snprintf(text, sizeof text, "Pending: cmdId=%" PRIu64, id);
  return text;
}

std::string CreateFailure(uint32_t detail, bool status_query) {
  switch (detail) {
    case 20: return "Failed: node is inactive or was shutdown during operation execution.";
    case 50: return kNotForThisNode;
    case 170: return status_query ? kPartnerSide : "Failed: some snapshot operation is in progress.";
    case 1127: return "Failed: an attempt to create a local snapshot failed.";
    case 1168: return kUnknownCommandId;
    case 1229: return kPartnerSide;
    case 1460:
      return "Failed: operation can't be completed. Timeout of client traffic blocking has "
             "occurred.";
    case 4351: return "Failed: an attempt to create a partner snapshot failed.";
    case 5023: return "Failed: Creation snapshot is prohibited during synchronization.";
    default: return kInternalError;
  }
}

std::string DeleteFailure(uint32_t detail, bool status_query) {
  switch (detail) {
    case 5:
      return status_query ? "Failed: Snapshot can't be deleted. Snapshot is needed for partner "
                            "synchronization."
                          : kInternalError;
    case 170: return kAnotherSnapshotOperation;
    case 1127: return "Failed: an attempt to delete a local snapshot failed.";
    case 1168: return kUnknownCommandId;
    case 5023: return "Failed: Deletion snapshot is prohibited during synchronization.";
    default: return kInternalError;
  }
}

std::string MountFailure(uint32_t detail, bool status_query) {
  switch (detail) {
    case 21: return "Failed: some node isn't synchronized or connection lost.";
    case 1627: return "Failed: Mount error on the current node side.";
    case 6849: return "Failed: Mount error on the partner node side.";
    case 1168:
      if (status_query) return kUnknownCommandId;
      [[fallthrough]];
    default: return kInternalError;
  }
}

ScanResult CreateSnapshot(DeviceRequestScan& s) {
  s.state.request = "CreateSnapshot";
  // The LUN and the type in C notation (0x hexadecimal, leading 0 octal).
  uint64_t vlun = 0;
  uint64_t type = 0;
  std::string name, description;
  if (!s.Number("VLun", 1, 0, UINT8_MAX, NumberNotation::kC, &vlun) ||
      !s.Number("SnapshotType", 1, 1, UINT32_MAX, NumberNotation::kC, &type) ||
      !s.Text("SnapshotName", 1, &name) || !s.Text("SnapshotDescription", 1, &description)) {
    return {ScanNext::kEnd};
  }
  if (s.count > 1 && type != 1 && type != 16) {
    s.state.text = "Failed: unknown action type.";
    return {ScanNext::kEnd};
  }
  uint64_t id = 0;
  uint32_t detail = 0;
  const uint32_t result = s.device.CreateUserSnapshot(static_cast<uint8_t>(vlun),
                                                      static_cast<uint32_t>(type), name,
                                                      description, &id, &detail);
  if (result == 0) {
    s.state.text = kCompleted;
  } else if (result == 997) {
    char text[64];
    std::snprintf(text, sizeof text, "Pending: cmdId=%" PRId64, static_cast<int64_t>(id));
    s.state.text = text;
  } else {
    s.state.text = result == 1627 ? CreateFailure(detail, false) : kInternalError;
  }
  return {ScanNext::kEnd};
}

ScanResult TaskStatus(DeviceRequestScan& s, const char* request, bool create) {
  s.state.request = request;
  uint64_t id = 0;
  if (!s.Number64("CmdId", 1, 0, &id)) return {ScanNext::kEnd};
  uint32_t detail = 0;
  const uint32_t result = s.device.GetAsyncTaskStatus(id, &detail);
  if (result == 0) {
    s.state.text = kCompleted;
  } else if (result == 997) {
    s.state.text = Pending(id);
  } else if (result == 1627) {
    s.state.text = create ? CreateFailure(detail, true) : DeleteFailure(detail, true);
  } else {
    s.state.text = kInternalError;
  }
  return {ScanNext::kEnd};
}

// The growth rule of list answers: 64, doubled up to 65536, then steps of 65536; the first
// step above `needed`.
uint32_t GrownLength(uint64_t needed) {
  uint64_t length = 64;
  while (length <= needed && length < 65536) length *= 2;
  while (length <= needed) length += 65536;
  return static_cast<uint32_t>(length);
}

ScanResult GetSnapshotsList(DeviceRequestScan& s) {
  s.state.request = "GetSnapshotsList";
  const char* include = s.Find("IncludeHASnapshots", 1);
  const char* local = s.Find("Local", 1);
  const bool include_mirror =
      include != nullptr && (ssc::EqualsNoCase(include, "yes") || ssc::EqualsNoCase(include, "1"));
  const bool local_only = local != nullptr && ssc::EqualsNoCase(local, "yes");
  std::vector<SnapshotRecord> list;
  if (s.device.GetUserSnapshotsList(&list, include_mirror, local_only) != 0) {
    s.state.text = kInternalError;
    return {ScanNext::kEnd};
  }
  const uint64_t needed = uint64_t{kSnapshotEntryBytes} * list.size() + 16;
  if (s.answer == nullptr || *s.length < needed) {
    *s.length = GrownLength(needed);
    LvTrace(kTraceDetailLevel, kTraceHaLeave, kControlRequest, "return (0x%x)\r\n",
            ssc::kStatusBufferTooSmall);
    return {ScanNext::kAnswered, ssc::kStatusBufferTooSmall};
  }
  AnswerCursor cursor = StartAnswer(s.answer, *s.length, 9 * static_cast<uint32_t>(list.size()) + 1);
  const uint32_t node_bit = s.device.OwnNodeBit();
  bool ok = true;
  for (const SnapshotRecord& r : list) {
    ok = ok && AddAnswerPair(cursor, "id", 0, "%u", r.id) &&
         AddAnswerPair(cursor, "name", 0, "%s", r.name.c_str()) &&
         AddAnswerPair(cursor, "description", 0, "%s", r.description.c_str()) &&
         AddAnswerPair(cursor, "date", 0, "%llu", std::strtoull(r.date.c_str(), nullptr, 10)) &&
         AddAnswerPair(cursor, "Flags", 0, "%u", r.flags) &&
         AddAnswerPair(cursor, "Location", 0, "%s", (r.location & node_bit) != 0 ? "local" : "remote");
    if (ok && r.last_error != 0) ok = AddAnswerPair(cursor, "lastErr", 0, "%u", r.last_error);
    if (ok && r.state != 0) ok = AddAnswerPair(cursor, "state", 0, "%i", r.state);
    if (ok && r.type != 0) ok = AddAnswerPair(cursor, "type", 0, "%i", r.type);
    if (ok && r.progress != 0xFF) ok = AddAnswerPair(cursor, "Progress", 0, "%d", r.progress);
  }
  if (!ok) {
    *s.length = GrownLength(needed * 2);
    return {ScanNext::kAnswered, ssc::kStatusBufferTooSmall};
  }
  return {ScanNext::kAnswered, ssc::kStatusSuccess};
}

ScanResult DeleteSnapshot(DeviceRequestScan& s) {
  s.state.request = "DeleteSnapshot";
  const std::string own = s.Own();
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest, "Delete snapshot sync id = %s.\n", own.c_str());
  uint32_t id = 0;
  if (!s.OwnNumber(&id)) return {};
  const char* hide = s.Find("Hide", 1);
  if (hide != nullptr && ssc::EqualsNoCase(hide, "yes")) {
    const uint32_t result = s.device.MarkSnapshotForDeletion(id);
    s.state.text = result == 0 ? kCompleted : DeleteFailure(result, false);
    return {};
  }
  uint64_t command = 0;
  uint32_t detail = 0;
  const uint32_t result = s.device.DeleteUserSnapshot(id, &command, &detail);
  s.state.text = result == 0      ? std::string(kCompleted)
                 : result == 997  ? Pending(command)
                 : result == 1627 ? DeleteFailure(detail, false)
                                  : std::string(kInternalError);
  return {};
}

ScanResult MountSnapshot(DeviceRequestScan& s) {
  s.state.request = "MountSnapshot";
  const std::string own = s.Own();
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest, "Mount snapshot sync id = %s.\n", own.c_str());
  uint32_t id = 0;
  if (!s.OwnNumber(&id)) return {};
  std::string target;
  if (!s.Text("TargetName", 1, &target)) return {ScanNext::kEnd};
  char text[96];
  switch (s.device.MountUserSnapshot(id, target)) {
    case 0: s.state.text = kCompleted; break;
    case 170: s.state.text = kAnotherSnapshotOperation; break;
    case 1168:
      std::snprintf(text, sizeof text, "Failed: Snapshot id 0x%x wasn't found.", id);
      s.state.text = text;
      break;
    case 1627:
      std::snprintf(text, sizeof text, "Failed: Mount snapshot (id 0x%x) failed.", id);
      s.state.text = text;
      break;
    default: s.state.text = kInternalError; break;
  }
  return {ScanNext::kEnd};
}

// The "Status" answer of the mount requests, in the room the request needs.
ScanResult MountStatus(DeviceRequestScan& s, uint32_t result, uint32_t detail, uint64_t id,
                       bool status_query) {
  ssc::Pairs pairs;
  uint32_t needed = 49;
  if (result == 0) {
    pairs = {{"Status", kCompleted}};
  } else if (result == 997) {
    pairs = {{"Status", "Pending"}};
    if (!status_query) pairs.emplace_back("CmdId", std::to_string(id));
    needed = 89;
  } else {
    pairs = {{"Status", result == 1627 ? MountFailure(detail, status_query) : kInternalError}};
    needed = 300;
  }
  if (s.answer == nullptr || *s.length < needed) {
    *s.length = needed;
    return {ScanNext::kAnswered, ssc::kStatusBufferTooSmall};
  }
  return {ScanNext::kAnswered, ssc::WriteAnswer(pairs, s.answer, s.length)};
}

}  // namespace

ScanResult SnapshotRequest(DeviceRequestScan& s, const char* name, bool* handled) {
  auto is = [&](const char* request) { return ssc::EqualsNoCase(name, request); };
  *handled = true;
  if (is("CreateSnapshot")) return CreateSnapshot(s);
  if (is("GetCreateSnapshotCmdStatus")) return TaskStatus(s, "GetCreateSnapshotCmdStatus", true);
  if (is("GetSnapshotsList")) return GetSnapshotsList(s);
  if (is("DeleteSnapshot")) return DeleteSnapshot(s);
  if (is("GetDeleteSnapshotCmdStatus")) return TaskStatus(s, "GetDeleteSnapshotCmdStatus", false);
  if (is("MountSnapshot")) return MountSnapshot(s);
  if (is("KestrinMountAll")) {
    s.state.request = "KestrinMountAll";
    LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest, "Received Kestrin Mount All command\n");
    uint64_t id = 0;
    uint32_t detail = 0;
    const uint32_t result = s.device.KestrinMountAll(&id, &detail);
    return MountStatus(s, result, detail, id, false);
  }
  if (is("GetKestrinMountAllCmdStatus")) {
    s.state.request = "GetKestrinMountAllCmdStatus";
    uint64_t id = 0;
    if (!s.Number64("CmdId", 1, 0, &id)) return {ScanNext::kEnd};
    uint32_t detail = 0;
    const uint32_t result = s.device.GetAsyncTaskStatus(id, &detail);
    return MountStatus(s, result, detail, id, true);
  }
  *handled = false;
  return {};
}

}  // namespace duplane
