#pragma once

// Notification codes that controls send their parent (in msg::kCommand or msg::kNotify) and
// the records of the msg::kNotify ones. The numbers are the platform's, because the console
// dispatches by them.

#include <cstdint>

#include "platform/ui/window/geometry.h"
#include "platform/ui/window/messages.h"
#include "platform/os/time.h"

namespace ui {

// Codes carried by msg::kCommand.
namespace cmd {
inline constexpr int kButtonClicked = 0;
inline constexpr int kButtonDoubleClicked = 5;
inline constexpr int kStaticClicked = 0;
inline constexpr int kEditSetFocus = 0x100;
inline constexpr int kEditKillFocus = 0x200;
inline constexpr int kEditChange = 0x300;
inline constexpr int kEditMaxText = 0x501;
inline constexpr int kComboSelChange = 1;
inline constexpr int kComboDoubleClick = 2;
inline constexpr int kComboSetFocus = 3;
inline constexpr int kComboKillFocus = 4;
inline constexpr int kComboEditChange = 5;
inline constexpr int kComboDropDown = 7;
inline constexpr int kComboCloseUp = 8;
inline constexpr int kListBoxSelChange = 1;
inline constexpr int kListBoxDoubleClick = 2;
inline constexpr int kListBoxSetFocus = 4;
inline constexpr int kListBoxKillFocus = 5;
}  // namespace cmd

// Codes carried by msg::kNotify.
namespace nm {
inline constexpr int kClick = -2;
inline constexpr int kDoubleClick = -3;
inline constexpr int kRightClick = -5;
inline constexpr int kListItemChanging = -100;
inline constexpr int kListItemChanged = -101;
inline constexpr int kListColumnClick = -108;
inline constexpr int kListKeyDown = -155;
inline constexpr int kTreeSelChanged = -402;
inline constexpr int kHeaderItemClick = -322;
inline constexpr int kUpDownDeltaPos = -722;
inline constexpr int kDateTimeChange = -759;
inline constexpr int kIpFieldChanged = -860;
}  // namespace nm

// Scroll codes of msg::kHScroll / msg::kVScroll from sliders and spin controls.
namespace scroll {
inline constexpr int kLineUp = 0;
inline constexpr int kLineDown = 1;
inline constexpr int kPageUp = 2;
inline constexpr int kPageDown = 3;
inline constexpr int kThumbPosition = 4;
inline constexpr int kThumbTrack = 5;
inline constexpr int kTop = 6;
inline constexpr int kBottom = 7;
inline constexpr int kEndTrack = 8;
}  // namespace scroll

// List view item state bits.
namespace lvis {
inline constexpr uint32_t kFocused = 0x1;
inline constexpr uint32_t kSelected = 0x2;
inline constexpr uint32_t kStateImageMask = 0xF000;
inline constexpr uint32_t kUnchecked = 0x1000;
inline constexpr uint32_t kChecked = 0x2000;
}  // namespace lvis
// The "changed" field of NotifyListView names the state when this bit is set.
inline constexpr uint32_t kListChangedState = 0x8;

// nm::kListItemChanging / nm::kListItemChanged / nm::kListColumnClick / nm::kClick. A handler
// of the changing notice refuses the change by returning 1; it may also rewrite new_state.
struct NotifyListView {
  NotifyHeader header;
  int item = -1;
  int sub_item = 0;
  uint32_t new_state = 0;
  uint32_t old_state = 0;
  uint32_t changed = 0;
  Point action;
  uintptr_t item_data = 0;
};

// nm::kListKeyDown: a key pressed in a list view, after the list's own handling of it.
struct NotifyListKeyDown {
  NotifyHeader header;
  uint32_t key = 0;       // the virtual-key code
  bool repeated = false;  // the press repeats a key that is held down
};

// nm::kHeaderItemClick from a list view's header (whose id is 0 unless the list sets another).
struct NotifyHeaderClick {
  NotifyHeader header;
  int item = 0;    // column
  int button = 0;  // 0 left
};

// nm::kUpDownDeltaPos: a handler returning non-zero keeps the position unchanged.
struct NotifyUpDown {
  NotifyHeader header;
  int position = 0;
  int delta = 0;
};

// nm::kDateTimeChange.
struct NotifyDateTimeChange {
  NotifyHeader header;
  bool valid = true;
  os::CalendarTime time;
};

// nm::kIpFieldChanged: the field (0..3) and its value (-1 when blank); a handler may change
// the value.
struct NotifyIpAddress {
  NotifyHeader header;
  int field = 0;
  int value = 0;
};

}  // namespace ui
