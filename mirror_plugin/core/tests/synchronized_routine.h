// A scripted service's answer to LV_CALLBACK_SYNCHRONIZE, as the storage service gives it: the
// routine runs on a thread of its own and the request is answered 0 (started). A device waits
// for the routines it handed over before it goes, so a script that answered 0 without running
// the routine would hold the device's end for ever. Header-only.
#pragma once

#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane::testing {

inline uint32_t StartSynchronizedRoutine(const void* input, uint32_t length) {
  ssc::SynchronizeRequest request{};
  if (input == nullptr || length != sizeof request) return ssc::kCallbackInvalidParameter;
  std::memcpy(&request, input, sizeof request);
  if (request.Routine == nullptr) return ssc::kCallbackInvalidParameter;
  // Left to run to its end: the device it works on waits for it.
  std::thread([request] { request.Routine(request.Context); }).detach();
  return 0;
}

}  // namespace duplane::testing
