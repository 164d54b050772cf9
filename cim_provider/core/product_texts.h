#pragma once

// The texts that name the maker and the product in the instances that describe them.

namespace cimple {

inline constexpr const char* kCompanyShortName = "Lumivane";
inline constexpr const char* kCompanyFullName = "Lumivane Project";
inline constexpr const char* kProductFamily = "Lumivane storage";
inline constexpr const char* kProductEdition = "Marrowgate";
inline constexpr const char* kProductVersion = "5.8";

}  // namespace cimple
