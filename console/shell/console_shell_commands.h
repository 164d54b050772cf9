#pragma once

// The commands of the main window, its bars and its tray menu, by their resource numbers.
namespace shell_command {
inline constexpr int kShowConsole = 32791;        // bring the console back (tray, second start)
inline constexpr int kExitFromTray = 32792;
inline constexpr int kExit = 32842;
inline constexpr int kAppExit = 57665;            // the framework's Exit command
inline constexpr int kStartupSwitchMenu = 33350;  // "start with the desktop", menu bar entry
inline constexpr int kStartupSwitchTray = 33752;  // the same, tray menu entry
inline constexpr int kStartupSwitchOther = 33351;

// Menu Host.
inline constexpr int kAddServer = 32895;
inline constexpr int kRemoveServer = 32896;
inline constexpr int kConnectServer = 32897;
inline constexpr int kDisconnectServer = 32898;
inline constexpr int kServerGroups = 33958;
inline constexpr int kClientLocation = 32905;
inline constexpr int kClientAuthentication = 32906;
inline constexpr int kServerBinding = 32907;
inline constexpr int kServerAuthentication = 32908;
inline constexpr int kHiddenHostEntry = 33800;  // the resource's Host entry the bar never shows
// Menu Target.
inline constexpr int kAddEmptyTarget = 31892;
inline constexpr int kRemoveTarget = 32892;
inline constexpr int kAddDevice = 32891;
inline constexpr int kRemoveDevice = 31893;
inline constexpr int kTargetGroups = 33392;
inline constexpr int kRefresh = 32893;
// The generic Add Device, by its two entries: the add-device wizard without prepared settings.
inline constexpr int kGenericAddDevice = 32800;
inline constexpr int kGenericAddDeviceEntry = 32830;
// Menu Tools.
inline constexpr int kPartnerManager = 34140;
inline constexpr int kApplianceBuilder = 33964;
inline constexpr int kNasTool = 34104;
inline constexpr int kConverter = 34107;
// Menu Options.
inline constexpr int kFirstLanguage = 33013;
inline constexpr int kLastLanguage = 33025;
inline constexpr int kToolbarSettings = 33826;
inline constexpr int kToolbarCustomize = 35001;
inline constexpr int kDebugLogging = 33929;
inline constexpr int kReplicationManagerForRam = 34112;
inline constexpr int kDefaultSkin = 33026;
inline constexpr int kFirstSkin = 33027;
inline constexpr int kLastSkin = 33053;
// Menu Help.
inline constexpr int kHelpTopics = 32888;
inline constexpr int kAbout = 57664;
// The Standard toolbar.
inline constexpr int kToolbarRefresh = 32843;
inline constexpr int kToolbarConnect = 32885;
inline constexpr int kToolbarDisconnect = 32886;
inline constexpr int kToolbarAddServer = 32801;
inline constexpr int kToolbarRemoveServer = 32840;
inline constexpr int kToolbarAddDevice = 32875;
inline constexpr int kToolbarAddDeviceAdvanced = 34137;
inline constexpr int kToolbarRemoveTarget = 32873;  // the remove button's target face
inline constexpr int kToolbarRemoveDevice = 32841;  // its device face
inline constexpr int kToolbarHelp = 33001;
// The Tools toolbar.
inline constexpr int kToolbarPartnerManager = 34142;
inline constexpr int kToolbarApplianceBuilder = 33910;
inline constexpr int kToolbarNasTool = 34108;
inline constexpr int kToolbarConverter = 34109;
// The tree's context menus, which the main window's command map serves too.
inline constexpr int kTreeAddServer = 32808;
inline constexpr int kTreeDisconnect = 32827;
inline constexpr int kTreeConnect = 32828;
inline constexpr int kTreeRemoveServer = 32829;
inline constexpr int kTreeNewServerGroup = 33359;
inline constexpr int kTreeRemoveTarget = 32870;
inline constexpr int kTreeForceRemoveTarget = 32872;
// Keys and other bars.
inline constexpr int kRefreshKey = 33389;  // F5
inline constexpr int kHelpKey = 33791;     // F1
inline constexpr int kOtherAddEmptyTarget = 33801;
}  // namespace shell_command
