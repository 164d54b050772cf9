#pragma once

// What the module's registrations share with those who read them.

namespace cimple {

// The module name of every registration of LumivaneProvider.
inline constexpr const char* kProviderModuleName = "LumivaneSMISProvider_Module";

}  // namespace cimple
