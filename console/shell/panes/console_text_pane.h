#pragma once

#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/services/localization/localizable.h"
#include "console/shell/panes/console_page_control.h"

// A title and a multi-line text, both given as message keys and shown in the current language;
// "~" in the text breaks the line. Both texts are escaped: they show as written. UI thread; the
// page that places it owns it.
class ConsoleTextPane : public MarkupStatic, public ILocalizable, public IConsolePageControl {
 public:
  ConsoleTextPane() = default;
  ConsoleTextPane(std::string titleKey, std::string textKey);
  ~ConsoleTextPane() override { Destroy(); }

  // Keeps both keys and creates the window as a child of `parent`; false when it cannot.
  virtual bool Create(const std::string& titleKey, const std::string& textKey, uint32_t style,
                      const ui::Rect& rect, ui::Window* parent, int id);

  // Translates both keys, then renders.
  void Localize() override;
  void Render() override;

  const std::string& title() const { return title_; }
  const std::string& text() const { return text_; }

 private:
  std::string titleKey_;
  std::string textKey_;
  std::string title_;
  std::string text_;
};
