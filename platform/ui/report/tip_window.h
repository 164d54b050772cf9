#pragma once

// The tip window: a small pop-up with a bold title and a text, shown next to a point (the row
// tooltip of a report control).

#include <string>
#include <string_view>

#include "platform/ui/window/window.h"

namespace ui {

// A top-level tool window owned by `parent`'s top-level window; hidden until ShowAt. It never
// takes the focus. UI thread.
class TipWindow : public Window {
 public:
  TipWindow() = default;
  ~TipWindow() override;

  bool Create(Window* parent);
  // An empty title shows the text alone.
  void SetTip(std::string_view title, std::string_view text);
  const std::string& title() const { return title_; }
  const std::string& text() const { return text_; }
  // Shows the tip with its top-left corner at `screen`, sized to its contents.
  void ShowAt(Point screen);
  void Hide();

 private:
  std::string title_;
  std::string text_;
};

}  // namespace ui
