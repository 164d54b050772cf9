#pragma once

#include <cstdint>

#include "console/pages/controls/markup_static.h"
#include "console/shell/panes/console_page_control.h"

// A framed empty box; colours are 0xRRGGBB. It builds its markup whenever asked, also before
// its window exists; its owner sizes it. UI thread.
class ConsoleFrame : public MarkupStatic, public IConsolePageControl {
 public:
  ~ConsoleFrame() override { Destroy(); }

  void SetBorderColour(uint32_t colour) { borderColour_ = colour; }
  void SetBackgroundColour(uint32_t colour) { backgroundColour_ = colour; }
  void SetBorderThickness(uint32_t thickness) { borderThickness_ = thickness; }
  void Render() override;

 private:
  uint32_t borderColour_ = 0x020202;
  uint32_t backgroundColour_ = 0x020202;
  uint32_t borderThickness_ = 1;
};
