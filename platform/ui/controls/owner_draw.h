#pragma once

// Owner-drawn controls: what a control asks its owner to draw or measure, and the surface the
// drawing goes to. A control drawn by its owner calls its own DrawItem (and, for list boxes,
// MeasureItem and DeleteItem); their defaults send the record to the parent window as
// msg::kDrawItem, msg::kMeasureItem or msg::kDeleteItem (wparam the control's id, lparam the
// record), so either a subclass or the parent draws.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ui/window/color.h"
#include "platform/ui/window/geometry.h"
#include "platform/ui/window/messages.h"

class QPainter;

namespace ui {

class Image;

// The kind of control (the platform's numbers).
enum class OwnerDrawType { kListBox = 2, kButton = 4 };

// What to draw (bits).
namespace oda {
inline constexpr uint32_t kDrawEntire = 0x1;
inline constexpr uint32_t kSelect = 0x2;
inline constexpr uint32_t kFocus = 0x4;
}  // namespace oda

// The item's state (bits, the platform's numbers).
namespace ods {
inline constexpr uint32_t kSelected = 0x01;  // a selected list item, a pressed button
inline constexpr uint32_t kDisabled = 0x04;
inline constexpr uint32_t kFocus = 0x10;
}  // namespace ods

// Where an owner draws, in the control's client pixels, during one draw call only. Not copyable.
class DrawSurface {
 public:
  explicit DrawSurface(QPainter& painter) : painter_(painter) {}
  DrawSurface(const DrawSurface&) = delete;
  DrawSurface& operator=(const DrawSurface&) = delete;

  void FillRect(const Rect& rect, Color color);
  // The picture stretched over `target`.
  void DrawImage(const Image& image, const Rect& target);
  // One line of text, vertically centred in `rect`, from its left edge.
  void DrawText(const Rect& rect, std::string_view text, Color color);

  // For the UI layer's own sources (the markup renderer draws here).
  QPainter& painter() const { return painter_; }

 private:
  QPainter& painter_;
};

struct DrawItemInfo {
  OwnerDrawType type = OwnerDrawType::kButton;
  int control_id = 0;
  int item = -1;  // the list item; -1 for a button or an empty list's focus
  uint32_t action = oda::kDrawEntire;
  uint32_t state = 0;
  WindowHandle control = 0;
  Rect rect;
  DrawSurface* surface = nullptr;
  uintptr_t item_data = 0;
};

struct MeasureItemInfo {
  OwnerDrawType type = OwnerDrawType::kListBox;
  int control_id = 0;
  int item = -1;
  int width = 0;   // the list's client width
  int height = 0;  // in: the default item height; out: the item's height
  uintptr_t item_data = 0;
};

struct DeleteItemInfo {
  OwnerDrawType type = OwnerDrawType::kListBox;
  int control_id = 0;
  int item = -1;
  WindowHandle control = 0;
  uintptr_t item_data = 0;
};

}  // namespace ui
