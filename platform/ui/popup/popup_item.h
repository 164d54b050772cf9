#pragma once

// One item of a pop-up: a caption or markup in a rectangle, optionally a link, optionally an
// image of the pop-up's image list.

#include <cstdint>
#include <string>

#include "platform/ui/window/color.h"
#include "platform/ui/window/geometry.h"

namespace ui {

// Alignment bits of an item's caption.
namespace popup_align {
inline constexpr uint32_t kLeft = 0x0;
inline constexpr uint32_t kCenter = 0x1;
inline constexpr uint32_t kRight = 0x2;
inline constexpr uint32_t kTop = 0x0;
inline constexpr uint32_t kVCenter = 0x4;
inline constexpr uint32_t kBottom = 0x8;
}  // namespace popup_align

struct PopupItem {
  int id = 0;
  Rect rect;               // in the pop-up's client pixels
  std::string caption;
  // Markup of the markup language; drawn by the markup renderer once one is installed
  // (SetPopupMarkupRenderer), shown as its plain text until then. Wins over the caption.
  std::string markup;
  bool hyperlink = false;  // drawn as a link, with the hand cursor
  int image_id = -1;       // an image of the pop-up's list, drawn at the rectangle's origin
  uint32_t alignment = popup_align::kLeft | popup_align::kTop;
  Color text_color{0, 0, 0};
  bool bold = false;
};

}  // namespace ui
