// One request of the storage service through the callback the module keeps, with a fixed-size
// input and output record. Safe from any thread.
#pragma once

#include <cstdint>

#include "mirror_plugin/core/device_core.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {

// The callback's result for request `code`; ssc::kCallbackUnknownCode when the module has no
// callback. `output` may be null for a request without answer.
template <typename Input, typename Output>
uint32_t AskService(uint32_t code, const Input& input, Output* output) {
  ssc::ServiceCallback callback = CHADevice::service_callback();
  if (callback == nullptr) return ssc::kCallbackUnknownCode;
  uint32_t returned = 0;
  return callback(CHADevice::service_context(), code, &input, sizeof input, output,
                  output != nullptr ? sizeof *output : 0, &returned);
}

}  // namespace duplane
