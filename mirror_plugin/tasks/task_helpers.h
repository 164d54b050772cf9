// Small pieces the task kinds share.
#pragma once

#include <cstdint>

#include "mirror_plugin/runtime/service_log.h"

namespace duplane {

// Logs the refused parameters of `method` and gives 87.
inline uint32_t InvalidTaskParameter(const char* method) {
  LogAlways("%s: EXITing with failure, invalid parameter passed!", method);
  return 87;
}

// Whether the change tracker's state means tracking is active.
inline bool TrackingActive(uint32_t state) { return state == 1 || state == 2; }

}  // namespace duplane
