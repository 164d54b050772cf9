#pragma once

// The first stage of reading markup: the text into a tree of tags, attributes and texts,
// forgiving what the console's markup texts do (blanks around "=", no blank between
// attributes, a stray "<" or "&", an end tag that closes several elements or none, a missing
// end tag, several elements at the top).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui::markup {

struct MarkupNode {
  std::string tag;  // empty for a text node
  std::vector<std::pair<std::string, std::string>> attributes;  // in order, entities decoded
  std::vector<MarkupNode> children;
  std::string text;  // of a text node, entities decoded

  bool is_text() const { return tag.empty(); }
  // The value of the attribute `name` (compared without regard to case), null when absent.
  const std::string* Attribute(std::string_view name) const;
};

// The top-level nodes of `markup`. What had to be forgiven is described in `problems` (when
// given), one line each, for tests and diagnostics. Any thread.
std::vector<MarkupNode> ParseNodes(std::string_view markup, std::vector<std::string>* problems = nullptr);

// Resolves the entities of a text: the five named ones and &#N; / &#xH;. An unknown or
// unterminated entity stays as written.
std::string DecodeEntities(std::string_view text);

}  // namespace ui::markup
