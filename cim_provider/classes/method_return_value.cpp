#include "cim_provider/classes/method_return_value.h"

namespace cimple {

void SetMethodReturnValue(int32_t result, Property<uint32_t>& return_value) {
  switch (result) {
    case 2:  // invalid argument or missing instance
    case 3:  // object not found
      return_value.set(kReturnInvalidParameter);
      return;
    case 5:  // not supported
      return_value.set(kReturnNotSupported);
      return;
    default:  // failure, and codes no storage operation gives
      return_value.set(kReturnFailed);
      return;
  }
}

}  // namespace cimple
