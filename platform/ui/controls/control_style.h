#pragma once

// Style bits of the standard controls, as dialog templates and Control::Create take them. Each
// control reads the bits that concern it and ignores the others.

#include <cstdint>

namespace ui::cs {

inline constexpr uint32_t kHidden = 1u << 0;
inline constexpr uint32_t kDisabled = 1u << 1;
inline constexpr uint32_t kGroup = 1u << 2;          // starts a group (radio buttons, tab order)
inline constexpr uint32_t kTabStop = 1u << 3;
inline constexpr uint32_t kDefault = 1u << 4;        // the default push button
inline constexpr uint32_t kMultiline = 1u << 5;      // edit
inline constexpr uint32_t kReadOnly = 1u << 6;       // edit
inline constexpr uint32_t kPassword = 1u << 7;       // edit
inline constexpr uint32_t kNumber = 1u << 8;         // edit: digits only
inline constexpr uint32_t kCenter = 1u << 9;         // static, edit: centred text
inline constexpr uint32_t kRight = 1u << 10;         // static, edit: right-aligned text
inline constexpr uint32_t kSort = 1u << 11;          // combo box, list box
inline constexpr uint32_t kDropDownList = 1u << 12;  // combo box without an edit field
inline constexpr uint32_t kMultiSelect = 1u << 13;   // list box, list view
inline constexpr uint32_t kCheckBoxes = 1u << 14;    // list view rows with check boxes
inline constexpr uint32_t kNoHeader = 1u << 15;      // list view
inline constexpr uint32_t kVertical = 1u << 16;      // slider, progress bar, spin
inline constexpr uint32_t kBorder = 1u << 17;
inline constexpr uint32_t kThreeState = 1u << 18;    // check box
inline constexpr uint32_t kTimeFormat = 1u << 19;    // date and time picker shows the time
inline constexpr uint32_t kNotify = 1u << 20;        // static: report clicks
inline constexpr uint32_t kEtchedLine = 1u << 21;    // static: a horizontal separator line
inline constexpr uint32_t kAutoTicks = 1u << 22;     // slider
inline constexpr uint32_t kSetBuddyInt = 1u << 23;   // spin: writes its position into the buddy
inline constexpr uint32_t kGridLines = 1u << 24;     // list view
inline constexpr uint32_t kFullRowSelect = 1u << 25; // list view
inline constexpr uint32_t kOwnerDraw = 1u << 26;     // button drawn by its owner
inline constexpr uint32_t kOwnerDrawFixed = 1u << 27;     // list box items drawn by the owner, one height
inline constexpr uint32_t kOwnerDrawVariable = 1u << 28;  // list box items drawn by the owner, each its height
inline constexpr uint32_t kUpperCase = 1u << 29;     // edit: letters typed, pasted or set show upper-case

}  // namespace ui::cs
