#include "mirror_plugin/control/operation_status_request.h"

#include <optional>
#include <string>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/request_number.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

// GetAsyncTaskStatus's results.
constexpr uint32_t kTaskFinished = 0;
constexpr uint32_t kTaskRunning = 997;
constexpr uint32_t kTaskFailed = 1627;
constexpr uint32_t kDetailUnknownTask = 1168;

std::string FailureText(uint32_t result, uint32_t detail) {
  if (result != kTaskFailed) return kInternalError;
  if (detail == kDetailUnknownTask) return "Failed: unknown operation ID.";
  return "Failed: the operation ended with error " + std::to_string(detail) + ".";
}

}  // namespace

ScanResult GetOperationStatus(DeviceRequestScan& s) {
  s.state.request = "GetOperationStatus";
  const std::string own = s.Own();
  const std::optional<uint64_t> id = ReadRequestNumber(own.c_str(), UINT64_MAX);
  uint32_t detail = kDetailUnknownTask;
  // An id that is not a number of 64 bits names no task.
  const uint32_t result = id ? s.device.GetAsyncTaskStatus(*id, &detail) : kTaskFailed;
  std::string status;
  const char* progress = "0";
  if (result == kTaskFinished) {
    status = kCompleted;
    progress = "100";
  } else if (result == kTaskRunning) {
    status = "Pending";
  } else {
    status = FailureText(result, detail);
  }
  return {ScanNext::kAnswered, ssc::WriteAnswer({{"Status", status}, {"Progress", progress}}, s.answer, s.length)};
}

}  // namespace duplane
