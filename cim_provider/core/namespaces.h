#pragma once

// The CIM namespaces the provider's instances live in.

namespace cimple {

// The registered profiles and their subprofiles.
inline constexpr const char* kInteropNamespace = "interop";
// Every other class of the provider.
inline constexpr const char* kProviderNamespace = "root/lumivane";

}  // namespace cimple
