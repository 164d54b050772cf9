#pragma once

// Makes the expression parsers build the wizard engine's items (localised text, field value,
// ternary, function, device parameter reference) for every expression parsed afterwards. The
// console calls it once at start on the main thread, before descriptions are read; calling it
// again does nothing more.
void InstallWizardExpressionItems();
