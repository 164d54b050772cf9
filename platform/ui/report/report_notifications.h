#pragma once

// What a report control tells its parent (msg::kNotify with a NotifyReport) and the key codes
// its key-down notice carries.

#include <cstdint>

#include "platform/ui/controls/notifications.h"
#include "platform/ui/window/geometry.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/virtual_keys.h"

namespace ui {

// Codes of the report control's notifications. Click, double click, right click and key down
// are the common controls' numbers; the others are the report control's own range.
namespace rn {
inline constexpr int kClick = nm::kClick;
inline constexpr int kDoubleClick = nm::kDoubleClick;
inline constexpr int kRightClick = nm::kRightClick;
inline constexpr int kKeyDown = -155;
inline constexpr int kSelectionChanged = -1100;
inline constexpr int kCheckChanged = -1101;      // column: the item's column; the check is already set
inline constexpr int kRowExpandChanged = -1102;  // after the row expanded or collapsed
inline constexpr int kSortChanged = -1103;       // after a header click changed the sort order
}  // namespace rn

// The record of every report notification. `row` is the display row (-1 none), `column` the
// column index (-1 none), `point` the pointer in the control's client pixels. For rn::kKeyDown,
// `key` is the key's virtual-key code (vk below); a parent that answers 1 swallows the key.
struct NotifyReport {
  NotifyHeader header;
  int row = -1;
  int column = -1;
  Point point;
  uint32_t key = 0;
  // rn::kKeyDown: the press repeats a key that is held down.
  bool repeated = false;
};

}  // namespace ui
