/*
 * Keeps the one renderer that pop-ups share for markup, and reduces markup to plain text in two
 * passes, tags first and entities second.
 */
#include "platform/ui/popup/popup_markup.h"

namespace ui {

namespace {
// Built at first use and empty until a renderer is set, which callers test for.
PopupMarkupRenderer& Renderer() {
  static PopupMarkupRenderer renderer;
  return renderer;
}
}  // namespace

void SetPopupMarkupRenderer(PopupMarkupRenderer renderer) { Renderer() = std::move(renderer); }
const PopupMarkupRenderer& GetPopupMarkupRenderer() { return Renderer(); }

std::string MarkupPlainText(const std::string& markup) {
  std::string text;
  bool in_tag = false;
  for (size_t i = 0; i < markup.size(); ++i) {
    const char c = markup[i];
    if (in_tag) {
      if (c == '>') {
        in_tag = false;
        // A line break element becomes a line break.
        const size_t open = markup.rfind('<', i);
        // Looks back to the start of the tag just closed; a prefix match accepts attributes and
        // the closing slash.
        if (markup.compare(open, 10, "<LineBreak") == 0) text += '\n';
      }
      continue;
    }
    if (c == '<') {
      in_tag = true;
      continue;
    }
    text += c;
  }
  struct Entity {
    const char* name;
    char value;
  };
  // The ampersand comes last, so "&amp;lt;" ends as "&lt;" and not as "<". Searching on from at +
  // 1 keeps a new '&' from being read again.
  for (const Entity& entity : {Entity{"&lt;", '<'}, Entity{"&gt;", '>'}, Entity{"&quot;", '"'}, Entity{"&apos;", '\''}, Entity{"&amp;", '&'}}) {
    for (size_t at = text.find(entity.name); at != std::string::npos; at = text.find(entity.name, at + 1)) {
      text.replace(at, std::char_traits<char>::length(entity.name), 1, entity.value);
    }
  }
  return text;
}

}  // namespace ui
