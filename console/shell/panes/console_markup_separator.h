#pragma once

#include <cstdint>

#include "console/pages/controls/markup_static.h"
#include "console/shell/panes/console_page_control.h"

// A grey line between the parts of a page. Its owner may suspend its rendering while it changes
// several panes at once. UI thread.
class ConsoleMarkupSeparator : public MarkupStatic, public IConsolePageControl {
 public:
  ~ConsoleMarkupSeparator() override { Destroy(); }

  // Creates the window as a child of `parent` and renders; false when it cannot.
  virtual bool Create(uint32_t style, const ui::Rect& rect, ui::Window* parent, int id);
  void Render() override;
  void BeginUpdate() { suspended_ = true; }
  // Ends a suspension and renders; nothing when none was begun.
  void EndUpdate();

 private:
  bool suspended_ = false;
};
