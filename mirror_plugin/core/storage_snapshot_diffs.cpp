// The differences between two of the storage's snapshots, read in batches through a context the
// storage keeps, and their size.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

// AskWithGrowingAnswer fills in the method name first and the size second, so a text passed to it
// needs %s before %u.
constexpr char kTooSmallRetried[] =
    "%s: SendControlRequest() return STATUS_BUFFER_TOO_SMALL, required buffer size is %u bytes.";

// A refusal can arrive inside an answer whose status is 0, so the callers check the pair that
// answers their request as well as the status. The text may stand anywhere in the value.
bool DiffAnswerFailed(const std::string& value) {
  return value.find("Failed:") != std::string::npos;
}

// The ":"-separated decimal block addresses of `data`, appended to `blocks`; empty pieces are
// skipped or read as block 0.
void AppendDiffBlocks(std::string_view data, bool skip_empty, std::vector<uint64_t>* blocks) {
  // The loop also runs when start equals the size, so an empty text or a trailing colon yields one
  // last empty piece. "10:20::30" gives 10, 20, 30 when empty pieces are skipped and 10, 20, 0, 30
  // otherwise.
  size_t start = 0;
  while (start <= data.size()) {
    size_t end = data.find(':', start);
    if (end == std::string_view::npos) end = data.size();
    // The piece is copied because strtoull needs a terminator, which a view into the middle of the
    // text does not have. A piece that does not start with a number reads as 0.
    const std::string piece(data.substr(start, end - start));
    if (!piece.empty() || !skip_empty) blocks->push_back(std::strtoull(piece.c_str(), nullptr, 10));
    start = end + 1;
  }
}

}  // namespace

// Asks for the size in a single request that carries no context. *size is written only when the
// answer holds "SnapshotsDiffSize"; without that pair the call can still return 0 and leave the
// caller's value in place, so the caller sets it beforehand.
uint32_t CHAStorageDevice::GetSnapshotsDiffStatistic(uint32_t low, uint32_t high,
                                                     uint64_t* size) {
  static constexpr char kMethod[] = "CHAStorageDevice::GetSnapshotsDiffStatistic";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  const std::string low_text = std::to_string(low);
  const std::string high_text = std::to_string(high);
  // The pairs hold bare pointers into low_text and high_text, so both strings have to outlive the
  // request.
  const std::vector<ssc::NameValuePair> pairs{{"Query", "SnapshotsDiffStatistic"},
                                              {"SnapshotLowID", low_text.c_str()},
                                              {"SnapshotHightID", high_text.c_str()}};
  ssc::Pairs answer;
  if (const uint32_t status = AskWithGrowingAnswer(kMethod, pairs, kTooSmallRetried, &answer);
      status != 0) {
    LogAlways("%s: EXITing with failure, SendControlRequest(...)  failed, error code %d!", kMethod,
              static_cast<int>(status));
    return status;
  }
  for (const auto& [key, value] : answer) {
    if (ssc::EqualsNoCase(key, "Query") && DiffAnswerFailed(value)) {
      LogAlways("%s: EXITing with failure, SendControlRequest(...)  failed, error msg: '%s'!",
                kMethod, value.c_str());
      return os::kErrorGenFailure;
    }
    if (ssc::EqualsNoCase(key, "SnapshotsDiffSize")) {
      *size = std::strtoull(value.c_str(), nullptr, 10);  // KiB: 32 bits end at 4 TiB
    }
  }
  return os::kErrorSuccess;
}

// Reads the first batch of block addresses. After success a nonzero *context is what
// GetSnapshotsDiffNext continues with, or what CancelSnapshotsDiff takes if the caller stops
// early; 0 means there is nothing to continue. *block_size changes only if the answer gives it.
uint32_t CHAStorageDevice::GetSnapshotsDiff(uint32_t low, uint32_t high, uint64_t* context,
                                            std::vector<uint64_t>* blocks, uint32_t* block_size,
                                            uint64_t start_lba) {
  static constexpr char kMethod[] = "CHAStorageDevice::GetSnapshotsDiff";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  blocks->clear();
  const std::string low_text = std::to_string(low);
  const std::string high_text = std::to_string(high);
  const std::string context_text = std::to_string(*context);
  const std::string start_text = std::to_string(start_lba);
  const std::vector<ssc::NameValuePair> pairs{{"Query", "SnapshotsDiff"},
                                              {"SnapshotLowID", low_text.c_str()},
                                              {"SnapshotHightID", high_text.c_str()},
                                              {"SnapshotsDiffCtx", context_text.c_str()},
                                              {"StartLBA", start_text.c_str()}};
  ssc::Pairs answer;
  const uint32_t status = AskWithGrowingAnswer(
      kMethod, pairs,
      "%s: Unable to retrieve a difference: response buffer must be at least %u bytes long.",
      &answer);
  // After a failed request the caller is left with no context: a nonzero one is cancelled while
  // its number is still known, then set to 0. The result of the cancel is dropped, so the caller
  // gets the status of the request itself.
  if (status != 0) {
    // AskWithGrowingAnswer has already logged a failed allocation.
    if (status != os::kErrorOutOfMemory) {
      LogAlways("%s: The underlying device has returned an error (%d) to the request!", kMethod,
                static_cast<int>(status));
    }
    // The storage may have opened the context before the answer failed.
    if (*context != 0) CancelSnapshotsDiff(*context);
    *context = 0;
    return status;
  }
  // The flag is only remembered in the loop and applied after it. Zeroing *context at once would
  // be undone by a "SnapshotsDiffCtx" pair that comes later in the answer.
  bool last = false;
  for (const auto& pair : answer) {
    const std::string& key = pair.first;
    const std::string& value = pair.second;
    auto is = [&key](const char* name) { return ssc::EqualsNoCase(key, name); };
    if (is("Query") && DiffAnswerFailed(value)) {
      LogAlways("%s: EXITing with failure, query request has failed, error msg: '%s'!", kMethod,
                value.c_str());
      *context = 0;
      return os::kErrorGenFailure;
    }
    if (is("SnapshotsDiffCtx")) {
      *context = std::strtoull(value.c_str(), nullptr, 10);
    } else if (is("SnapshotsDiffIsLast")) {
      last = ssc::EqualsNoCase(value, "yes");
    } else if (is("SnapshotsBlockSize")) {
      *block_size = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (is("SnapshotsDiffData")) {
      AppendDiffBlocks(value, true, blocks);
    }
  }
  if (last) *context = 0;
  return os::kErrorSuccess;
}

// Reads one further batch through the context that GetSnapshotsDiff returned. The previous batch
// is cleared from `blocks`, so the caller uses or copies it before the next call. The context
// comes by value and is not cancelled on failure; ending it is left to the caller. An answer
// without "SnapshotsDiffIsLast" leaves *last false.
uint32_t CHAStorageDevice::GetSnapshotsDiffNext(uint64_t context, std::vector<uint64_t>* blocks,
                                                bool* last) {
  static constexpr char kMethod[] = "CHAStorageDevice::GetSnapshotsDiffNext";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  blocks->clear();
  *last = false;
  const std::string context_text = std::to_string(context);
  const std::vector<ssc::NameValuePair> pairs{{"Query", "SnapshotsDiffNext"},
                                              {"SnapshotsDiffCtx", context_text.c_str()}};
  ssc::Pairs answer;
  if (const uint32_t status = AskWithGrowingAnswer(kMethod, pairs, kTooSmallRetried, &answer);
      status != 0) {
    LogAlways("%s: EXITing with failure, SendControlRequest(...)  failed, error code %d!", kMethod,
              static_cast<int>(status));
    return status;
  }
  for (const auto& pair : answer) {
    const std::string& key = pair.first;
    const std::string& value = pair.second;
    auto is = [&key](const char* name) { return ssc::EqualsNoCase(key, name); };
    if (is("Query") && DiffAnswerFailed(value)) {
      LogAlways("%s: EXITing with failure, SendControlRequest(...)  failed, error msg: '%s'!",
                kMethod, value.c_str());
      return os::kErrorGenFailure;
    }
    if (is("SnapshotsDiffData")) {
      AppendDiffBlocks(value, false, blocks);
    } else if (is("SnapshotsDiffIsLast")) {
      *last = ssc::EqualsNoCase(value, "yes");
    }
  }
  return os::kErrorSuccess;
}

// GetSnapshotsDiff also calls this to drop a context after a failed request. An answer without a
// "SnapshotsDiffCancel" pair counts as success.
uint32_t CHAStorageDevice::CancelSnapshotsDiff(uint64_t context) {
  static constexpr char kMethod[] = "CHAStorageDevice::CancelSnapshotsDiff";
  FunctionTracer tracer(kMethod);
  const std::string context_text = std::to_string(context);
  const std::vector<ssc::NameValuePair> pairs{{"SnapshotsDiffCancel", context_text.c_str()}};
  ssc::Pairs answer;
  if (const uint32_t status = AskWithGrowingAnswer(kMethod, pairs, nullptr, &answer);
      status != 0) {
    LogAlways("%s: The underlying device has returned an error (%d) to the request!", kMethod,
              static_cast<int>(status));
    return status;
  }
  for (const auto& [key, value] : answer) {
    if (!ssc::EqualsNoCase(key, "SnapshotsDiffCancel") || !DiffAnswerFailed(value)) continue;
    LogAlways("%s: EXITing with failure, 'cancel' request has failed, error msg: '%s'!", kMethod,
              value.c_str());
    return os::kErrorGenFailure;
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
