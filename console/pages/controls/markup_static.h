#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/markup/markup_control.h"
#include "platform/ui/window/geometry.h"

namespace ui::markup {
class Element;
}

// The base of every markup pane of the console (task, text, header, properties and action
// panes, the information bar, the health status, the storage tiles and the rest): a static
// control that is its own markup context, shows one markup text over the window colour without
// flicker, and routes the pointer into the markup first: a press, release or move that the
// markup handles (a link, a button, a named handler) never reaches the message map; one it
// leaves alone does. A left press always takes the keyboard focus. Derived panes build their
// markup with the console's font (every outside text through ui::markup::EscapeText) and add
// their handlers on context(). UI thread only: SetMarkupText repaints at once when visible.
class MarkupStatic : public ui::MarkupControl {
 public:
  // The largest height a caller passes to MeasureContent for "no limit".
  static constexpr int kUnlimited = 2147483647;

  MarkupStatic() = default;

  // Creates the window as a child of `parent` with the control styles `style` (ui::cs), to
  // which it always adds a tab stop that reports the pointer (cs::kTabStop, cs::kNotify).
  bool Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style = 0);

  // The size the markup needs within `width` x `height`; (0, 0) without a tree (no text, or a
  // text that does not parse).
  virtual ui::Size MeasureContent(int width, int height);
};
