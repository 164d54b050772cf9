/*
 * Builds the markup fragments the panes share, from the view options, the translations and the
 * caller's text. The callers join the results as plain strings, so each function escapes its own
 * variable text, and a caller must not escape it again.
 */
#include "console/shell/panes/pane_markup.h"

#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

std::string PaneFontName() {
  return ui::markup::EscapeText(GetConfigurationManager().GetViewOptions().GetFontName());
}

std::string OpenFontStackPanel() {
  std::string markup = "<StackPanel TextBlock.FontFamily='";
  markup.append(PaneFontName());
  markup.append("'>");
  return markup;
}

// The mask drops all above the 24 colour bits, which keeps the result at six digits: 0xFFB4B4B4
// gives "B4B4B4" and 0xFF gives "0000FF".
std::string MarkupColour(unsigned colour) { return FormatText("%06X", colour & 0xFFFFFFu); }

std::string EscapeKeepingLineBreaks(std::string_view text) {
  static constexpr std::string_view kLineBreak = "<LineBreak/>";
  std::string markup;
  size_t at = 0;
  for (size_t found = text.find(kLineBreak); found != std::string_view::npos; found = text.find(kLineBreak, at)) {
    markup.append(ui::markup::EscapeText(text.substr(at, found - at))).append(kLineBreak);
    at = found + kLineBreak.size();
  }
  // The rest after the last break, or the whole text when it has none.
  markup.append(ui::markup::EscapeText(text.substr(at)));
  return markup;
}

std::string MarkupLines(std::string_view text) {
  std::string markup;
  bool first = true;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('~', at);
    const std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // Runs of "~" are skipped below, so only a leading "~" gets here: "~a" yields nothing, while
    // "a~~b" yields two lines.
    if (line.empty()) break;
    if (!first) markup.append("<LineBreak/>");
    markup.append(ui::markup::EscapeText(line));
    first = false;
    if (end == std::string_view::npos) break;
    at = text.find_first_not_of('~', end);
    if (at == std::string_view::npos) break;
  }
  return markup;
}

std::string TranslatePaneText(const std::string& key) { return GetLocalizationManager().GetText(key); }
