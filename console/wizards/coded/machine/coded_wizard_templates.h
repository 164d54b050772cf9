#pragma once

// The dialog templates of the coded wizards' shared pages: the welcome page (159), the empty
// device-group page (176), the backup product's wider empty pages for its plug-in's described
// pages (31885) and its option lists (31886), and the exterior finish (31887), summary (31888)
// and failure (31889) layouts.
// Registered on the first call; later calls do nothing. Any thread.
void RegisterCodedWizardTemplates();

namespace coded_wizard_template {
inline constexpr int kWelcome = 159;
inline constexpr int kDeviceGroup = 176;
inline constexpr int kDescribedPage = 31885;
inline constexpr int kOptionPage = 31886;
inline constexpr int kFinish = 31887;
inline constexpr int kSummary = 31888;
// The failure page of the backup product's wizards.
inline constexpr int kError = 31889;
}  // namespace coded_wizard_template

// Control ids of those pages that the target wizards' pages do not have.
namespace coded_wizard_id {
inline constexpr int kContinue = 1023;
inline constexpr int kSummaryLabel = 1077;
inline constexpr int kSummaryEdit = 1089;
inline constexpr int kSummaryDetailsCaption = 1079;
}  // namespace coded_wizard_id
