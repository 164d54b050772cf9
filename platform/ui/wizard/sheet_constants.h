#pragma once

// Flags, button ids and messages of property sheets and wizards (the platform's numbers, since
// the console's sheets and pages are written against them).

#include <cstdint>

#include "platform/ui/window/messages.h"

namespace ui {

// Header flags of a sheet.
namespace psh {
inline constexpr uint32_t kPropTitle = 0x1;
inline constexpr uint32_t kWizard = 0x20;
inline constexpr uint32_t kNoApplyNow = 0x80;
inline constexpr uint32_t kHasHelp = 0x200;
inline constexpr uint32_t kAeroWizard = 0x4000;
inline constexpr uint32_t kWatermark = 0x8000;
inline constexpr uint32_t kStretchWatermark = 0x40000;
inline constexpr uint32_t kHeader = 0x80000;
inline constexpr uint32_t kWizard97 = 0x01000000;
}  // namespace psh

// Flags of a page.
namespace psp {
inline constexpr uint32_t kUseTitle = 0x8;
inline constexpr uint32_t kHasHelp = 0x20;
inline constexpr uint32_t kHideHeader = 0x800;
inline constexpr uint32_t kUseHeaderTitle = 0x1000;
inline constexpr uint32_t kUseHeaderSubTitle = 0x2000;
}  // namespace psp

// Wizard buttons as bits (SetWizardButtons, EnableWizardButtons, SetButtonText).
namespace pswizb {
inline constexpr uint32_t kBack = 0x1;
inline constexpr uint32_t kNext = 0x2;
inline constexpr uint32_t kFinish = 0x4;
inline constexpr uint32_t kDisabledFinish = 0x8;
inline constexpr uint32_t kCancel = 0x10;
}  // namespace pswizb

// Buttons for PressButton.
namespace psbtn {
inline constexpr int kBack = 0;
inline constexpr int kNext = 1;
inline constexpr int kFinish = 2;
inline constexpr int kOk = 3;
inline constexpr int kApplyNow = 4;
inline constexpr int kCancel = 5;
inline constexpr int kHelp = 6;
}  // namespace psbtn

// Control ids of the sheet's buttons; a finished wizard's run returns kWizardFinish.
namespace sheet_id {
inline constexpr int kApplyNow = 0x3021;
inline constexpr int kWizardBack = 0x3023;
inline constexpr int kWizardNext = 0x3024;
inline constexpr int kWizardFinish = 0x3025;
inline constexpr int kHelp = id::kHelpCommand;
}  // namespace sheet_id

// Messages a sheet answers (posted or sent), so pages and their code can drive it by number.
namespace psm {
inline constexpr uint32_t kSetCurSel = msg::kUser + 101;        // wparam: page index
inline constexpr uint32_t kSetWizardButtons = msg::kUser + 112; // lparam: pswizb bits
inline constexpr uint32_t kPressButton = msg::kUser + 113;      // wparam: psbtn
inline constexpr uint32_t kEnableWizardButtons = msg::kUser + 139;  // wparam: state, lparam: mask
}  // namespace psm

// The message the sheet's pages get after activation to learn how they were reached.
inline constexpr uint32_t kPageEnteredForward = msg::kApp + 0x13;
inline constexpr uint32_t kPageEnteredBack = msg::kApp + 0x14;

}  // namespace ui
