#pragma once

// The dialog templates of the coded wizards' shared pages: the welcome page (159), the empty
// device-group page (176) and the exterior finish (31887) and summary (31888) layouts.
// Registered on the first call; later calls do nothing. Any thread.
void RegisterCodedWizardTemplates();

namespace coded_wizard_template {
inline constexpr int kWelcome = 159;
inline constexpr int kDeviceGroup = 176;
inline constexpr int kFinish = 31887;
inline constexpr int kSummary = 31888;
// The failure page the machinery's sheets construct but never add.
inline constexpr int kError = 31889;
}  // namespace coded_wizard_template

// Control ids of those pages that the target wizards' pages do not have.
namespace coded_wizard_id {
inline constexpr int kContinue = 1023;
inline constexpr int kSummaryLabel = 1077;
inline constexpr int kSummaryEdit = 1089;
inline constexpr int kSummaryDetailsCaption = 1079;
}  // namespace coded_wizard_id
