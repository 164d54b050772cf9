/*
 * Turns two message keys into translated strings and writes them as one markup text of two blocks.
 * Localize fills the strings that Render reads, so a Render before the first Localize shows both
 * blocks empty.
 */
#include "console/shell/panes/console_text_pane.h"

#include <utility>

#include "console/shell/panes/pane_markup.h"
#include "platform/ui/markup/escape.h"

ConsoleTextPane::ConsoleTextPane(std::string titleKey, std::string textKey)
    : titleKey_(std::move(titleKey)), textKey_(std::move(textKey)) {}

bool ConsoleTextPane::Create(const std::string& titleKey, const std::string& textKey, uint32_t style,
                             const ui::Rect& rect, ui::Window* parent, int id) {
  titleKey_ = titleKey;
  textKey_ = textKey;
  return MarkupStatic::Create(parent, id, rect, style);
}

void ConsoleTextPane::Localize() {
  title_ = TranslatePaneText(titleKey_);
  text_ = TranslatePaneText(textKey_);
  Render();
}

void ConsoleTextPane::Render() {
  // Localize ends here too: without a window the new translations are kept and only the output is
  // skipped.
  if (!IsCreated()) return;
  std::string markup = OpenFontStackPanel();
  markup.append("<TextBlock FontSize='14' Padding='1, 3, 1, 3' >");
  markup.append(ui::markup::EscapeText(title_));
  markup.append("</TextBlock><TextBlock FontSize='12' Padding='9, 6, 30, 7' TextWrapping='Wrap'>");
  // MarkupLines escapes each line itself, so the text goes in raw.
  markup.append(MarkupLines(text_));
  markup.append("</TextBlock></StackPanel>");
  SetMarkupText(markup);
}
