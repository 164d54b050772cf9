// Status codes that cross the boundary between the storage service and its device plug-ins.
// The numbers are the service's and travel unchanged; every entry point returns one of them, or
// a Windows error code where its declaration says so.
#pragma once

#include <cstdint>

namespace ssc {

using Status = uint32_t;

inline constexpr Status kStatusSuccess = 0;
inline constexpr Status kStatusUnsuccessful = 0xC0000001;      // general failure
inline constexpr Status kStatusNotImplemented = 0xC0000002;    // request unknown to the plug-in
inline constexpr Status kStatusInvalidParameter = 0xC000000D;  // also: no such device
inline constexpr Status kStatusNoMemory = 0xC0000017;
inline constexpr Status kStatusBufferTooSmall = 0xC0000023;    // the needed length is returned
inline constexpr Status kStatusDeviceBusy = 0x80000011;
// SscPort_Dispatch's answer to a command dispatched with kDispatchOnReader that would have to
// wait on that thread: nothing was started, and the service dispatches it again, without the
// flag, on a thread of its own. The service's own number, no Windows code.
inline constexpr Status kStatusWouldWait = 0x80000012;

// The value that SscPort_Init returns: the old initialisation without parameters is not offered.
inline constexpr Status kInitWithoutParametersRefused = 31;

}  // namespace ssc
