#pragma once

// The first stage of reading markup: the text into a tree of tags, attributes and texts,
// forgiving what the console's markup texts do (blanks around "=", no blank between
// attributes, a stray "<" or "&", an end tag that closes several elements or none, a missing
// end tag, several elements at the top).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui::markup {

// Elements nested deeper than this are left out with all they hold: the text comes from
// outside (server texts shown through markup), and every later stage walks the tree
// recursively.
inline constexpr size_t kMaxMarkupDepth = 256;

struct MarkupNode {
  std::string tag;  // empty for a text node
  std::vector<std::pair<std::string, std::string>> attributes;  // in order, entities decoded
  std::vector<MarkupNode> children;
  std::string text;  // of a text node, entities decoded

  bool is_text() const { return tag.empty(); }
  // The value of the attribute `name` (compared without regard to case), null when absent.
  const std::string* Attribute(std::string_view name) const;
};

// The top-level nodes of `markup`, at most kMaxMarkupDepth elements deep. What had to be
// forgiven or left out is described in `problems` (when given), one line each, for tests and
// diagnostics. Any thread.
std::vector<MarkupNode> ParseNodes(std::string_view markup, std::vector<std::string>* problems = nullptr);

// Resolves the entities of a text: the five named ones and &#N; / &#xH;. An unknown or
// unterminated entity stays as written.
std::string DecodeEntities(std::string_view text);

}  // namespace ui::markup
