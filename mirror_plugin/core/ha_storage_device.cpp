/*
 * Questions and controls the storage device beneath the mirror, by name and value control requests
 * and by SCSI commands. AskForResult sends a control request and picks out the pair that repeats
 * the request's name; the cache switches and the snapshot preparation compare that text with fixed
 * words. The cache methods share writes_back_, which records whether writes are held in a
 * write-back cache. Most methods return an error code; IsReadOnly and HasCache return a bool, and
 * HasCache leaves the reason in the thread's error.
 */
#include "mirror_plugin/core/ha_storage_device.h"

#include <cstdlib>
#include <cstring>

#include "mirror_plugin/core/storage_request_buffer.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"
#include "platform/wire/vss/vss_command.h"

namespace duplane {
namespace {

// Result texts the device answers with; they are compared without regard to case.
constexpr char kCompleted[] = "Completed";
constexpr char kPending[] = "Pending";
constexpr char kCannotComplete[] = "Failed: operation cannot be completed.";

}  // namespace

CHAStorageDevice::CHAStorageDevice() : creation_wait_limit_ms_(kDefaultAsyncTaskWaitLimitMs) {}
CHAStorageDevice::~CHAStorageDevice() = default;

uint32_t CHAStorageDevice::Close(uint32_t flags) {
  FunctionTracer tracer("CHAStorageDevice::Close");
  // Released first, while the base device has not yet been closed.
  async_init_.reset();
  return CLumivaneStorageDevice::Close(flags);
}

// Ends in one of three ways: `found` set and 0, the request's own error, or kErrorGenFailure when
// the request went through but no pair bears its name. Callers therefore look at `found` before
// the status.
uint32_t CHAStorageDevice::AskForResult(const char* method, const char* name, const char* key,
                                        const char* value, std::string* result, bool* found) {
  *found = false;
  std::vector<ssc::NameValuePair> pairs{{name, key != nullptr ? "" : nullptr}};
  // Counts the texts with their terminators, the 2 being those of key and value.
  // PrepareBeforeSnapshot with VssCmd set to yes takes 22 + 11 = 33 bytes.
  size_t request_bytes = std::strlen(name) + 1;
  if (key != nullptr) {
    pairs.push_back({key, value});
    request_bytes += std::strlen(key) + std::strlen(value) + 2;
  }
  const uint32_t room = AnswerRoom(request_bytes);
  std::vector<uint8_t> answer(room, 0);
  uint32_t size = room;
  const uint32_t status = SendControlRequest(pairs.data(), static_cast<uint32_t>(pairs.size()),
                                             answer.data(), &size);
  if (status != 0) {
    LogAlways("%s: EXITing with failure, ControlRequest(...)  failed, error code %d!", method,
              static_cast<int>(status));
    return status;
  }
  // `size` goes in as the room and comes back as the device's figure, so it is capped before it is
  // used as the length to read.
  auto read = ssc::ReadAnswer(answer.data(), std::min(size, room));
  if (read) {
    for (const auto& [answer_name, answer_value] : *read) {
      // Other pairs in the answer are passed over, and the first match wins.
      if (!ssc::EqualsNoCase(answer_name, name)) continue;
      *result = answer_value;
      *found = true;
      return os::kErrorSuccess;
    }
  }
  return os::kErrorGenFailure;
}

uint32_t CHAStorageDevice::UpdateFeaturesInfo() {
  static constexpr char kMethod[] = "CHAStorageDevice::UpdateFeaturesInfo";
  FunctionTracer tracer(kMethod);
  // Cleared first, so a failed request, or an answer that lacks a pair, leaves that feature off.
  features_ = {};
  std::vector<uint8_t> answer(AnswerRoom(sizeof "StorageFeaturesInfo"), 0);
  uint32_t size = static_cast<uint32_t>(answer.size());
  const ssc::NameValuePair pair{"StorageFeaturesInfo", nullptr};
  const uint32_t status = SendControlRequest(&pair, 1, answer.data(), &size);
  // A device that does not implement the request is no error: it succeeds with both features off.
  if (status == ssc::kStatusNotImplemented) return os::kErrorSuccess;
  if (status != 0) {
    LogAlways("%s: EXITing with failure, ControlRequest(...)  failed, error code %d!", kMethod,
              static_cast<int>(status));
    return status;
  }
  if (auto read = ssc::ReadAnswer(answer.data(), std::min<size_t>(size, answer.size()))) {
    for (const auto& [name, value] : *read) {
      if (ssc::EqualsNoCase(name, "StorageIsExtendSupported")) {
        // The value is compared exactly, unlike the name: "Yes" turns the feature on, "yes" does
        // not.
        features_.bIsExtendSupported = value == "Yes";
      } else if (ssc::EqualsNoCase(name, "StorageIsSnapshotSupported")) {
        features_.bIsSnapshotSupported = value == "Yes";
      }
    }
  }
  LogDetail("%s: m_FeaturesInfo.bIsExtendSupported = %u", kMethod, features_.bIsExtendSupported);
  LogDetail("%s: m_FeaturesInfo.bIsSnapshotSupported = %u", kMethod,
            features_.bIsSnapshotSupported);
  return os::kErrorSuccess;
}

// A device that cannot be asked, or answers with a bad status, counts as read-only. Otherwise the
// top bit of byte 2 decides: 0x90 gives true, 0x10 gives false.
bool CHAStorageDevice::IsReadOnly() {
  FunctionTracer tracer("CHAStorageDevice::IsReadOnly");
  uint8_t header[4] = {};
  uint8_t status = 0;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  if (SendModeSenseScsiCommand(0, 0, 0, header, sizeof header, &status, sense) != 0 ||
      status != ssc::kScsiGood) {
    return true;
  }
  return (header[2] & 0x80) != 0;  // WP, in byte 2 of the mode parameter header
}

// "Completed" is the one result taken as success. A "Pending" is a failure here, while
// PrepareBeforeSnapshot accepts it.
uint32_t CHAStorageDevice::SwitchCache(const char* method, const char* request) {
  FunctionTracer tracer(method);
  std::string result;
  bool found = false;
  const uint32_t status = AskForResult(method, request, nullptr, nullptr, &result, &found);
  if (!found) {
    if (status == os::kErrorGenFailure) {
      LogAlways("%s: EXITing with failure, ControlRequest(...) not return result parameter!",
                method);
    }
    return status;
  }
  if (ssc::EqualsNoCase(result, kCompleted)) return os::kErrorSuccess;
  LogAlways("%s: EXITing with failure, ControlRequest(...) return not success result '%s'!",
            method, result.c_str());
  return os::kErrorGenFailure;
}

uint32_t CHAStorageDevice::EnableCache() {
  const uint32_t status = SwitchCache("CHAStorageDevice::EnableCache", "StorageEnableCache");
  // Changed only after the device has confirmed the switch; after a failure the flag keeps its
  // former value.
  if (status == os::kErrorSuccess) writes_back_ = true;
  return status;
}

uint32_t CHAStorageDevice::DisableCache() {
  // Counted written through before the switch: a write that reads it meanwhile is taken where
  // a durable one would be.
  writes_back_ = false;
  const uint32_t status = SwitchCache("CHAStorageDevice::DisableCache", "StorageDisableCache");
  // After a failed switch the flag set above may be wrong, so HasCache asks the device and sets it
  // again. Its own result is dropped, and the caller gets the error of the switch.
  if (status != os::kErrorSuccess) HasCache();
  return status;
}

// Each output pointer may be null, and its value is then parsed into `scratch`. An output whose
// pair is missing from the answer is not written, so the caller sets it beforehand, as HasCache
// does with a mode of 0. Text that is not a number is stored as 0.
uint32_t CHAStorageDevice::GetCacheSettings(uint32_t level, uint32_t* mode, uint32_t* size,
                                            uint32_t* expiry, uint32_t* current_size_mb) {
  static constexpr char kMethod[] = "CHAStorageDevice::GetCacheSettings";
  FunctionTracer tracer(kMethod);
  // The pairs take a 512-byte area and their texts a 480-byte one; the rest is the answer's.
  constexpr uint32_t kPairArea = 512;
  constexpr uint32_t kTextArea = 480;
  const std::string level_text = std::to_string(level);
  const ssc::NameValuePair pairs[] = {{"StorageGetCacheSettings", ""},
                                      {"CacheLevel", level_text.c_str()}};
  // Terminators are counted and the lone 1 is the empty value of the first pair: a one-digit level
  // makes 24 + 11 + 1 + 2 = 38 bytes.
  const uint32_t texts = sizeof "StorageGetCacheSettings" + sizeof "CacheLevel" + 1 +
                         static_cast<uint32_t>(level_text.size() + 1);
  const uint32_t room = kRequestBufferSize - kPairArea - texts;
  static_assert(kPairArea + kTextArea < kRequestBufferSize);
  std::vector<uint8_t> answer(room, 0);
  uint32_t answer_size = room;
  const uint32_t status = SendControlRequest(pairs, 2, answer.data(), &answer_size);
  // An empty answer is a failure even when the status is 0, and is then returned as
  // kErrorGenFailure so that the caller does not take it for success.
  if (status != 0 || answer_size == 0) {
    LogAlways("%s: EXITing with failure, unable to send a control (error code = %d, response "
              "size = %d)!", kMethod, static_cast<int>(status), static_cast<int>(answer_size));
    return status != 0 ? status : os::kErrorGenFailure;
  }
  uint32_t scratch = 0;
  std::string result;
  if (auto read = ssc::ReadAnswer(answer.data(), std::min(answer_size, room))) {
    for (const auto& [name, value] : *read) {
      uint32_t* into = nullptr;
      if (ssc::EqualsNoCase(name, "StorageCacheMode")) {
        into = mode;
      } else if (ssc::EqualsNoCase(name, "StorageCacheSize")) {
        into = size;
      } else if (ssc::EqualsNoCase(name, "StorageCacheBlockExpiryPeriod")) {
        into = expiry;
      } else if (ssc::EqualsNoCase(name, "StorageCurrentCacheSizeMB")) {
        into = current_size_mb;
      } else if (ssc::EqualsNoCase(name, "StorageGetCacheSettings")) {
        // This pair carries the outcome as text, so it must not reach the number parsing below.
        result = value;
        continue;
      } else {
        continue;
      }
      *(into != nullptr ? into : &scratch) =
          static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    }
  }
  // The device can refuse inside a request that itself succeeded, so the text is checked after the
  // pairs, when outputs may already have been written. An answer without this pair counts as
  // success.
  if (ssc::EqualsNoCase(result, kCannotComplete)) {
    LogAlways("%s: EXITing with failure, unable to get a cache settings!", kMethod);
    return os::kErrorGenFailure;
  }
  return os::kErrorSuccess;
}

// Asks the first level, then the second, and is true as soon as one writes back. A first level in
// another nonzero mode still leads to the second; a mode of 0 ends the search. The thread's error
// tells the outcomes apart: success for write-back, kErrorNotFound for none, otherwise the error
// of the request. Each outcome also updates writes_back_.
bool CHAStorageDevice::HasCache() {
  FunctionTracer tracer("CHAStorageDevice::HasCache");
  for (const uint32_t level : {kCacheLevelFirst, kCacheLevelSecond}) {
    uint32_t mode = 0;
    const uint32_t status = GetCacheSettings(level, &mode, nullptr, nullptr, nullptr);
    if (status != 0) {
      os::SetThreadError(status);
      writes_back_ = false;
      return false;
    }
    if (mode == kCacheModeWriteBack) {
      os::SetThreadError(os::kErrorSuccess);
      writes_back_ = true;
      return true;
    }
    if (mode == 0) break;
  }
  os::SetThreadError(os::kErrorNotFound);
  writes_back_ = false;
  return false;
}

// With a null `answer` the command carries no data. An error in forwarding is returned as it is,
// while a command that was carried but ended in a bad SCSI status becomes kErrorFunctionFailed;
// the sense stays in this method.
uint32_t CHAStorageDevice::SendVssCommand(const char* method, uint8_t sub_code,
                                          uint32_t* answer) {
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND command;
  StartCommand(&command, sense);
  command.CdbLength = vss_protocol::kVssCdbLength;
  vss_protocol::BuildVssCdb(command.m_Cdb, sub_code);
  // This is the one sub-command here that names a snapshot, and it is addressed to all of them.
  if (sub_code == vss_protocol::kVssSnapshotInProgress) {
    vss_protocol::PutVssCdbWord(command.m_Cdb, vss_protocol::kVssSnapshotIdOffset,
                                vss_protocol::kVssAllSnapshots);
  }
  if (answer != nullptr) {
    command.m_DataTransferLength = vss_protocol::kVssAnswerWordLength;
    // Points straight at the caller's word, so the answer needs no copy afterwards. The descriptor
    // sits inside `command` itself and has to live as long as the command does.
    command.m_InlineBuffer = {vss_protocol::kVssAnswerWordLength, 0, answer};
    command.m_DataBuffers.Count = 1;
    command.m_DataBuffers.Buffers = &command.m_InlineBuffer;
  }
  const uint32_t status = ForwardSscCommand(&command, nullptr, nullptr);
  if (status != 0) {
    LogAlways("%s: EXITing with failure, ForwardScsiCommand() failed with error %d!", method,
              static_cast<int>(status));
    return status;
  }
  if (command.m_ScsiStatus != ssc::kScsiGood) {
    LogAlways("%s: ForwardSscCommand() return not successfull SCSI status %u!", method,
              command.m_ScsiStatus);
    return os::kErrorFunctionFailed;
  }
  return os::kErrorSuccess;
}

uint32_t CHAStorageDevice::IsVssSnapshotNeeded(bool* needed, uint32_t* answer) {
  static constexpr char kMethod[] = "CHAStorageDevice::IsVssSnapshotNeeded";
  FunctionTracer tracer(kMethod);
  // Read into a local first, so both outputs stay untouched when the command fails. Any nonzero
  // word means that a snapshot is needed.
  uint32_t word = 0;
  const uint32_t status = SendVssCommand(kMethod, vss_protocol::kVssIsSnapshotNeeded, &word);
  if (status != 0) return status;
  *answer = word;
  *needed = word != 0;
  return os::kErrorSuccess;
}

uint32_t CHAStorageDevice::SendVssInProgressCommand() {
  static constexpr char kMethod[] = "CHAStorageDevice::SendVssInProgressCommand";
  FunctionTracer tracer(kMethod);
  return SendVssCommand(kMethod, vss_protocol::kVssSnapshotInProgress, nullptr);
}

// Has three outcomes for the caller: 0 when the device is ready, kErrorIoPending when it has
// accepted the request but is still preparing, and any other code for a failure. A caller that
// treats every nonzero code as an error would give up on a preparation still under way.
uint32_t CHAStorageDevice::PrepareBeforeSnapshot(bool vss) {
  static constexpr char kMethod[] = "CHAStorageDevice::PrepareBeforeSnapshot";
  FunctionTracer tracer(kMethod);
  std::string result;
  bool found = false;
  const uint32_t status = AskForResult(kMethod, "PrepareBeforeSnapshot", "VssCmd",
                                       vss ? "yes" : "no", &result, &found);
  if (!found) {
    if (status == os::kErrorGenFailure) {
      LogAlways("%s: EXITing with failure, ControlRequest(...) not return result parameter!",
                kMethod);
    }
    return status;
  }
  if (ssc::EqualsNoCase(result, kCompleted)) return os::kErrorSuccess;
  if (ssc::EqualsNoCase(result, kPending)) return os::kErrorIoPending;
  LogAlways("%s: EXITing with failure, ControlRequest(...) failed, result '%s'!", kMethod,
            result.c_str());
  return os::kErrorGenFailure;
}

}  // namespace duplane
