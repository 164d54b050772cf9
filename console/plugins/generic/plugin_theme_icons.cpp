#include "console/plugins/generic/plugin_theme_icons.h"

namespace {

struct PluginThemeIcon {
  std::string_view id;
  std::string_view name;
};

constexpr PluginThemeIcon kPluginThemeIcons[] = {
    // Devices, small and large: normal, warning, error, not attached.
    {"PIC_IMAGE_FILE", "drive-harddisk"},
    {"PIC_IMAGE_FILE_WARNING", "state-warning"},
    {"PIC_IMAGE_FILE_ERROR", "state-error"},
    {"PIC_IMAGE_FILE_NOT_ATTACHED", "drive-removable-media"},
    {"PIC_IMAGE_FILE_LARGE", "drive-harddisk"},
    {"PIC_IMAGE_FILE_WARNING_LARGE", "state-warning"},
    {"PIC_IMAGE_FILE_ERROR_LARGE", "state-error"},
    {"PIC_IMAGE_FILE_NOT_ATTACHED_LARGE", "drive-removable-media"},
    {"PIC_MIRRORED_DEVICE", "drive-multidisk"},
    {"PIC_MIRRORED_DEVICE_WARNING", "state-warning"},
    {"PIC_MIRRORED_DEVICE_ERROR", "state-error"},
    {"PIC_MIRRORED_DEVICE_NOT_ATTACHED", "drive-removable-media"},
    {"PIC_MIRRORED_DEVICE_SYNC", "state-sync"},
    {"PIC_MIRRORED_DEVICE_LARGE", "drive-multidisk"},
    {"PIC_MIRRORED_DEVICE_WARNING_LARGE", "state-warning"},
    {"PIC_MIRRORED_DEVICE_ERROR_LARGE", "state-error"},
    {"PIC_MIRRORED_DEVICE_NOT_ATTACHED_LARGE", "drive-removable-media"},
    {"PIC_MIRRORED_DEVICE_SYNC_LARGE", "state-sync"},
    // Targets.
    {"PIC_TARGET", "folder-remote"},
    // Menu commands.
    {"PIC_MENU_PROPERTIES", "document-properties"},
    {"PIC_MENU_REFRESH", "view-refresh"},
    {"PIC_MENU_REMOVE", "edit-delete"},
    {"PIC_MENU_SYNCHRONIZE", "state-sync"},
    {"PIC_MENU_ADD_REPLICA", "list-add"},
    {"PIC_MENU_REPLICATION_MANAGER", "view-list-tree"},
    {"PIC_MENU_SNAPSHOT_MANAGER", "camera-photo"},
    {"PIC_MENU_INTERFACE_MANAGER", "network-wired"},
    {"PIC_MENU_CONNECT_TO_LOCAL_HOST", "network-connect"},
};

}  // namespace

std::string_view PluginIconThemeName(std::string_view iconId) {
  for (const PluginThemeIcon& icon : kPluginThemeIcons) {
    if (icon.id == iconId) return icon.name;
  }
  return {};
}
