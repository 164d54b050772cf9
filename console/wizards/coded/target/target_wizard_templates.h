#pragma once

// The dialog templates of the target wizards' pages: the empty page of radio choices (207: an
// existing or a new target, a device kind), the new target's name (210), the list of the server's targets (33726), the
// attach result (209) and the failure page (249). Registered on the first call; later calls do
// nothing. Any thread.
void RegisterTargetWizardTemplates();

// Control ids of the target wizards' pages.
namespace target_wizard_id {
inline constexpr int kSwitchList = 2019;
inline constexpr int kTargetListCaption = 33702;
inline constexpr int kShowEmptyTargets = 3338;
inline constexpr int kTargetList = 3350;
inline constexpr int kAliasCaption = 1197;
inline constexpr int kAlias = 1115;
inline constexpr int kManualName = 1196;
inline constexpr int kName = 1093;
inline constexpr int kClustered = 3338;
inline constexpr int kTitle = 1073;
inline constexpr int kLabel = 1064;
inline constexpr int kIcon = 1095;
inline constexpr int kEdit = 1067;
inline constexpr int kDetailsCaption = 1234;
inline constexpr int kDetails = 1082;
inline constexpr int kFooter = 1086;
}  // namespace target_wizard_id

// The templates' ids.
namespace target_wizard_template {
inline constexpr int kChoice = 207;
inline constexpr int kTargetName = 210;
inline constexpr int kTargetList = 33726;
inline constexpr int kAttachFinish = 209;
inline constexpr int kAddDeviceFinish = 173;
inline constexpr int kError = 249;
inline constexpr int kSelectHost = 1250;
}  // namespace target_wizard_template
