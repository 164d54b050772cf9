#pragma once

// How a storage method turns the failed result code of a storage operation (1 failure, 2 invalid
// argument or missing instance, 3 object not found, 5 not supported) into its return value: 1
// "Not Supported", 4 "Failed" or 5 "Invalid Parameter". Any thread.

#include <cstdint>

#include "platform/cim/framework/property.h"

namespace cimple {

// The return values of the storage methods.
inline constexpr uint32_t kReturnNotSupported = 1;
inline constexpr uint32_t kReturnFailed = 4;
inline constexpr uint32_t kReturnInvalidParameter = 5;

// Sets `return_value` (not null afterwards): 1 gives 4, 2 and 3 give 5, 5 gives 1, and every
// other code (0, 4, negative or above 5) gives 4.
void SetMethodReturnValue(int32_t result, Property<uint32_t>& return_value);

}  // namespace cimple
