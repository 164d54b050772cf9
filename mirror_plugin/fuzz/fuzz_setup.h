// What the header fuzzers set up once: no trace lines, and a key of header secrets of their
// own so that nothing outside a temporary folder is touched.
#pragma once

#include <string>

#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/thread.h"

namespace duplane::fuzzing {

inline void SetUpHeaderFuzzing() {
  SetTraceLogLevel(0);
  SetHeaderSecretKeyPath("/tmp/duplane-fuzz-header-" + std::to_string(os::CurrentProcessId()) +
                         ".key");
}

}  // namespace duplane::fuzzing
