#pragma once

// The tip window: a small pop-up with a bold title and a text, shown next to a point (the row
// tooltip of a report control).

#include <string>
#include <string_view>

#include "platform/ui/window/color.h"
#include "platform/ui/window/window.h"

namespace ui {

// A top-level tool window owned by `parent`'s top-level window; hidden until ShowAt. It never
// takes the focus. Its looks (margins, line spacing, colours) apply from the next SetTip or
// ShowAt; a tip shown with a time to live hides itself that long after it showed, on the
// window timers (so on the os clock). UI thread.
class TipWindow : public Window {
 public:
  TipWindow() = default;
  ~TipWindow() override;

  bool Create(Window* parent);
  // An empty title shows the text alone.
  void SetTip(std::string_view title, std::string_view text);
  const std::string& title() const { return title_; }
  const std::string& text() const { return text_; }
  // The room between the border and the texts, left and right (`horizontal`) and above and below.
  void SetMargins(int horizontal, int vertical);
  // Extra pixels between the title and the text, and between the text's lines.
  void SetLineSpacing(int pixels);
  void SetColors(Color text, Color background);
  // Shows the tip with its top-left corner at `screen`, sized to its contents; with
  // `hide_after_ms` above 0 it hides itself that long after (a later ShowAt starts the time
  // again, Hide stops it).
  void ShowAt(Point screen, uint32_t hide_after_ms = 0);
  void Hide();

 protected:
  void OnTimer(uintptr_t timer_id) override;

 private:
  void ApplyLook();
  std::string title_;
  std::string text_;
  int margin_x_ = 6;
  int margin_y_ = 4;
  int line_spacing_ = 0;
  bool colored_ = false;
  Color text_color_;
  Color background_;
};

}  // namespace ui
