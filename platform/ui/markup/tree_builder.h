#pragma once

// The second stage of reading markup: the nodes into elements, with their attributes, property
// elements (Grid.ColumnDefinitions, Border.Background, X.Resources, Polyline.Points), styles
// and content text.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui::markup {

class Element;
struct MarkupNode;

// The element tree of `markup`; null when it holds no element. Several elements at the top
// are stacked in a StackPanel, top-level text and inlines go into a TextBlock. Unknown
// elements are left out with their content, unknown or unreadable attributes are ignored;
// each such case is described in `problems` when given.
std::unique_ptr<Element> BuildTree(std::string_view markup, std::vector<std::string>* problems);

// The builder's access to elements.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::vector<std::string>* problems) : problems_(problems) {}

  std::unique_ptr<Element> Build(const std::vector<MarkupNode>& nodes);
  static void Name(Element& element, std::string type_name);

 private:
  std::unique_ptr<Element> BuildElement(const MarkupNode& node);
  void AddNode(Element& parent, const MarkupNode& node);
  void AddText(Element& parent, const std::string& text);
  void AddPropertyElement(Element& parent, const MarkupNode& node);
  void Problem(std::string what);
  void Finish(Element& root);

  std::vector<std::string>* problems_;
};

}  // namespace ui::markup
