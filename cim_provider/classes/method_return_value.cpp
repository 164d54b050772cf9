#include "cim_provider/classes/method_return_value.h"

namespace cimple {

namespace {

constexpr uint32_t kNotSupported = 1;
constexpr uint32_t kFailed = 4;
constexpr uint32_t kInvalidParameter = 5;

}  // namespace

void SetMethodReturnValue(int32_t result, Property<uint32_t>& return_value) {
  switch (result) {
    case 2:  // invalid argument or missing instance
    case 3:  // object not found
      return_value.set(kInvalidParameter);
      return;
    case 5:  // not supported
      return_value.set(kNotSupported);
      return;
    default:  // failure, and codes no storage operation gives
      return_value.set(kFailed);
      return;
  }
}

}  // namespace cimple
