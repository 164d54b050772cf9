#pragma once

class IPlugin;

// The module id of the built-in plug-in that owns devices no other plug-in claims.
inline constexpr unsigned kUnknownPluginModuleId = 99999;

// A new built-in plug-in for unclaimed devices, owned by the caller.
IPlugin* CreateUnknownPlugin();
