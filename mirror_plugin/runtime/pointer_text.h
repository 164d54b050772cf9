// How log lines show an address: sixteen upper-case hex digits, the form the service's other
// modules write (so that "0x" LV_POINTER reads "0x00007F3A2C001230"). Use with PointerValue.
#pragma once

#include <cinttypes>
#include <cstdint>

#define LV_POINTER "%016" PRIXPTR

namespace duplane {

inline uintptr_t PointerValue(const void* address) { return reinterpret_cast<uintptr_t>(address); }

}  // namespace duplane
