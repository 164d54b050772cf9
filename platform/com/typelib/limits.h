#pragma once

// Bounds that the description reader enforces and the runtime relies on.
namespace com::typelib {

// The most parameters one member may declare, its [retval] included: a late-bound call
// prepares its arguments in a frame of this many slots.
inline constexpr unsigned kMaxParameters = 32;

}  // namespace com::typelib
