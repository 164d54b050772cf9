#pragma once

class GenericPlugin;

// The plug-in number of the built-in plug-in that owns devices no other plug-in claims.
inline constexpr unsigned kUnknownPluginModuleId = 99999;
inline unsigned GetUnknownPluginId() { return kUnknownPluginModuleId; }

// The console's icons of unknown devices (large 24 x 24, small 16 x 16).
inline constexpr unsigned kUnknownDeviceLargeIcon = 33393;
inline constexpr unsigned kUnknownDeviceSmallIcon = 33394;

// A new built-in plug-in for unclaimed devices, owned by the caller: one device type "Unknown"
// with the console's unknown-device icons and a view of the device's file and header path. It
// translates nothing itself: its captions are the console's texts when it is made. Null when
// memory runs out.
GenericPlugin* CreateUnknownPlugin();
