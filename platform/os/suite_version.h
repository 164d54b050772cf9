#pragma once

// The version of the Lumivane suite that every program of ours prints for --version.
namespace os {

inline constexpr char kSuiteName[] = "Lumivane suite";
inline constexpr char kSuiteVersion[] = "8.0.0";

}  // namespace os
