#pragma once

#include <cstddef>
#include <string>

// The markup of a target page's three panels: a title line (icon, title, the grey count of the
// target's entries, an add link for devices and permissions) with the toggle image (Tag 1, 2,
// 3) that collapses and expands the panel, and while expanded the column captions over a grey
// rule. `font` is the console's markup font; every text is escaped.
namespace target_page {

inline constexpr int kDevicesToggle = 1;
inline constexpr int kInitiatorsToggle = 2;
inline constexpr int kPermissionsToggle = 3;
inline constexpr int kAddDeviceLink = 300;
inline constexpr int kAddPermissionLink = 4000;

std::string DevicesPanelMarkup(const std::string& font, std::size_t count, bool canAddDevices, bool collapsed);
std::string InitiatorsPanelMarkup(const std::string& font, std::size_t count, bool collapsed);
std::string PermissionsPanelMarkup(const std::string& font, std::size_t count, bool collapsed);

}  // namespace target_page
