// What the panes' tests share: the texts a pane's markup tree shows, its elements by type, and
// counts of a part of a markup text.
#pragma once

#include <string>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/text_block.h"

namespace pane_testing {

// The texts of the tree's text blocks, "|" after each.
inline void CollectTexts(const ui::markup::Element* element, std::string& texts) {
  if (element == nullptr) return;
  if (element->type_name() == "TextBlock") {
    texts.append(element->GetText()).append("|");
    return;
  }
  for (size_t i = 0; i < element->child_count(); ++i) CollectTexts(element->child(i), texts);
}

// The first element of that type, depth first.
inline const ui::markup::Element* FindTyped(const ui::markup::Element* element, const std::string& type) {
  if (element == nullptr || element->type_name() == type) return element;
  for (size_t i = 0; i < element->child_count(); ++i) {
    if (const ui::markup::Element* found = FindTyped(element->child(i), type)) return found;
  }
  return nullptr;
}

inline std::string TextsOf(const MarkupStatic& pane) {
  std::string texts;
  CollectTexts(pane.GetMarkupElement(), texts);
  return texts;
}

// How many elements of that type the tree holds.
inline int CountTyped(const ui::markup::Element* element, const std::string& type) {
  if (element == nullptr) return 0;
  int count = element->type_name() == type ? 1 : 0;
  for (size_t i = 0; i < element->child_count(); ++i) count += CountTyped(element->child(i), type);
  return count;
}

// The first element of that type whose text is `text`, depth first; null when none.
inline ui::markup::Element* FindText(ui::markup::Element* element, const std::string& type, const std::string& text) {
  if (element == nullptr) return nullptr;
  if (element->type_name() == type && element->GetText() == text) return element;
  for (size_t i = 0; i < element->child_count(); ++i) {
    if (ui::markup::Element* found = FindText(element->child(i), type, text)) return found;
  }
  return nullptr;
}

// The first element of that type whose Tag is `tag` (a link's or an icon's), depth first; null
// when none.
inline ui::markup::Element* ByTag(ui::markup::Element* element, const std::string& type, const std::string& tag) {
  if (element == nullptr) return nullptr;
  if (element->type_name() == type && element->tag() == tag) return element;
  for (size_t i = 0; i < element->child_count(); ++i) {
    if (ui::markup::Element* found = ByTag(element->child(i), type, tag)) return found;
  }
  return nullptr;
}

// The centre of an element, in its pane's client pixels.
inline ui::Point CentreOf(const ui::markup::Element& element) {
  const ui::Rect box = element.bounds();
  return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

// The centre of a hyperlink's text (on its first line), in its pane's client pixels; (-1, -1)
// when it is not laid out inside a text block.
inline ui::Point LinkCentreOf(const ui::markup::Element& link) {
  const auto* block = dynamic_cast<const ui::markup::TextBlock*>(link.parent());
  if (block == nullptr) return {-1, -1};
  const std::vector<ui::Rect> boxes = block->InlineBounds(link);
  if (boxes.empty()) return {-1, -1};
  return {(boxes[0].left + boxes[0].right) / 2, (boxes[0].top + boxes[0].bottom) / 2};
}

inline int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace pane_testing
