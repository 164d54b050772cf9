/*
 * Escapes text in a single pass and checks link targets by character and scheme, without shared
 * state.
 */
#include "platform/ui/markup/escape.h"

#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

// Existing entities are escaped again, so call it exactly once per text.
std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

bool IsSafeLinkTarget(std::string_view target) {
  for (char c : target) {
    // Without the cast, UTF-8 bytes would be negative where char is signed, and be refused as
    // blanks.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  }
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://"), std::string_view("mailto:")}) {
    if (target.size() > scheme.size() && EqualsNoCase(target.substr(0, scheme.size()), scheme)) return true;
  }
  return false;
}

}  // namespace ui::markup
