#pragma once

// The GUI configurator's dialog templates: the configuration dialog and the About box.

inline constexpr int kConfiguratorDialogId = 102;
inline constexpr int kAboutDialogId = 100;

// Control ids of the configuration dialog.
inline constexpr int kPlaceholderId = 1000;
inline constexpr int kPropertyGridId = 1001;
// The program's icon in the About box.
inline constexpr int kAboutIconId = 1002;

// Adds both templates to the process's template registry (again: replaces them).
void RegisterConfiguratorTemplates();
