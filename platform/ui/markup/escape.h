#pragma once

// Safety of markup built from text: every text that comes from outside the program (server
// names, aliases, descriptions, event texts) goes through EscapeText before it is put into a
// markup text, in content and in attribute values alike, so that it shows as the same text and
// can never add an element, an attribute or a link.

#include <string>
#include <string_view>

namespace ui::markup {

// `text` with "&", "<", ">", '"' and "'" written as entities. Any thread.
std::string EscapeText(std::string_view text);

// Whether a link may open `target`: only web addresses ("http://", "https://") and mail
// addresses ("mailto:"), without blanks or control characters. Any thread.
bool IsSafeLinkTarget(std::string_view target);

}  // namespace ui::markup
