/*
 * Turns parsed markup nodes into an element tree by recursion. BuildElement creates an element,
 * sets its attributes and hands its child nodes to AddNode, which sends text to AddText, dotted
 * tags to AddPropertyElement and other tags back to BuildElement. Build chooses the root, and
 * Finish works on the tree once it is complete. What cannot be used is usually dropped with a
 * message through Problem, and building goes on with the rest.
 */
#include "platform/ui/markup/tree_builder.h"

#include "platform/ui/markup/brush_reader.h"
#include "platform/ui/markup/controls.h"
#include "platform/ui/markup/element_registry.h"
#include "platform/ui/markup/grid.h"
#include "platform/ui/markup/inlines.h"
#include "platform/ui/markup/node_parser.h"
#include "platform/ui/markup/panels.h"
#include "platform/ui/markup/style_reader.h"
#include "platform/ui/markup/text_block.h"
#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

namespace {

bool IsBlankText(const std::string& text) { return Trim(text).empty(); }

// Judges by the tag name alone, because Build has to choose the root before any element exists.
bool IsInlineTag(std::string_view tag) {
  for (std::string_view inline_tag : {"Run", "Span", "Bold", "Italic", "Underline", "Hyperlink", "LineBreak"}) {
    if (EqualsNoCase(tag, inline_tag)) return true;
  }
  return false;
}

// Elements that take the text between their tags themselves.
bool TakesText(const Element& e) {
  // AddText hands these elements even blank text, since a space between two runs is part of the
  // content.
  return dynamic_cast<const TextBlock*>(&e) != nullptr || e.IsInline() || dynamic_cast<const ButtonBase*>(&e) != nullptr;
}

// An unreadable size leaves the default of GridDefinition. Limits are kept at 0 or above: a
// minimum of "-5" becomes 0, and an unreadable maximum means no limit.
GridDefinition ReadDefinition(const MarkupNode& node, std::string_view size_name, std::string_view min_name,
                              std::string_view max_name) {
  GridDefinition definition;
  if (const std::string* size = node.Attribute(size_name)) {
    if (auto length = ParseGridLength(*size)) definition.size = *length;
  }
  if (const std::string* low = node.Attribute(min_name)) definition.min = std::max(0, ParsePixels(*low).value_or(0));
  if (const std::string* high = node.Attribute(max_name)) {
    definition.max = std::max(0, ParsePixels(*high).value_or(kInfinite));
  }
  return definition;
}

void FoldAllBlanks(Element& e) {
  if (auto* block = dynamic_cast<TextBlock*>(&e)) block->FoldBlanks();
  for (size_t i = 0; i < e.child_count(); ++i) FoldAllBlanks(*e.child(i));
}

}  // namespace

std::unique_ptr<Element> BuildTree(std::string_view markup, std::vector<std::string>* problems) {
  // The parsed nodes are a temporary that lives until Build returns, so Build may hold pointers
  // into them while it works.
  return TreeBuilder(problems).Build(ParseNodes(markup, problems));
}

void TreeBuilder::Name(Element& element, std::string type_name) { element.SetTypeName(std::move(type_name)); }

void TreeBuilder::Problem(std::string what) {
  if (problems_ != nullptr) problems_->push_back(std::move(what));
}

std::unique_ptr<Element> TreeBuilder::Build(const std::vector<MarkupNode>& nodes) {
  std::vector<const MarkupNode*> significant;
  for (const MarkupNode& node : nodes) {
    // Indentation around a single top-level element must not count, or that element would be
    // wrapped in a panel.
    if (node.is_text() && IsBlankText(node.text)) continue;
    significant.push_back(&node);
  }
  if (significant.empty()) return nullptr;
  std::unique_ptr<Element> root;
  // A lone element becomes the root itself. If its tag is unknown, root stays null and Finish is
  // skipped.
  if (significant.size() == 1 && !significant[0]->is_text()) {
    root = BuildElement(*significant[0]);
  } else {
    bool all_inline = true;
    for (const MarkupNode* node : significant) {
      if (!node->is_text() && !IsInlineTag(node->tag)) all_inline = false;
    }
    root = CreateElement(all_inline ? "TextBlock" : "StackPanel");
    // Goes over all nodes, not just the significant ones, so that blanks between top-level inlines
    // reach the TextBlock. A StackPanel loses them again in AddText.
    for (const MarkupNode& node : nodes) AddNode(*root, node);
    // When every node was left out, the result is null, as for empty markup.
    if (root->child_count() == 0) root.reset();
  }
  if (root) Finish(*root);
  return root;
}

// Runs after the last node is attached, so that folding sees each text block with its full
// content.
void TreeBuilder::Finish(Element& root) {
  ApplyImplicitStyles(root);
  FoldAllBlanks(root);
}

std::unique_ptr<Element> TreeBuilder::BuildElement(const MarkupNode& node) {
  std::unique_ptr<Element> element = CreateElement(node.tag);
  // Returns before the children are visited, so an unknown element gives one message for its whole
  // subtree.
  if (!element) {
    Problem("unknown element <" + node.tag + "> left out");
    return nullptr;
  }
  for (const auto& [name, value] : node.attributes) {
    if (EqualsNoCase(name, "x:Name")) {
      element->SetValue(Property::kName, value);
      continue;
    }
    // Namespace declarations and resource keys are expected here and set nothing, so they are
    // passed over without a message.
    if (EqualsNoCase(name, "xmlns") || name.starts_with("xmlns:") || EqualsNoCase(name, "x:Key")) continue;
    if (!element->SetAttribute(name, value)) Problem("attribute " + name + "='" + value + "' of <" + node.tag + "> ignored");
  }
  for (const MarkupNode& child : node.children) AddNode(*element, child);
  return element;
}

void TreeBuilder::AddNode(Element& parent, const MarkupNode& node) {
  if (node.is_text()) {
    AddText(parent, node.text);
    return;
  }
  // Tested before BuildElement, so a dotted tag is not looked up as an element name.
  if (node.tag.find('.') != std::string::npos) {
    AddPropertyElement(parent, node);
    return;
  }
  std::unique_ptr<Element> child = BuildElement(node);
  if (!child) return;
  // The parent is asked before the child is moved, because a refused child is still needed for the
  // attempt with a text block below.
  if (parent.AcceptsChild(*child)) {
    parent.AttachChild(std::move(child));
    return;
  }
  if (child->IsInline()) {
    // An inline outside a text block gets a text block of its own.
    std::unique_ptr<Element> block = CreateElement("TextBlock");
    block->AttachChild(std::move(child));
    if (parent.AcceptsChild(*block)) {
      parent.AttachChild(std::move(block));
      return;
    }
  }
  Problem("<" + parent.type_name() + "> cannot hold <" + node.tag + ">; left out");
}

void TreeBuilder::AddText(Element& parent, const std::string& text) {
  if (TakesText(parent)) {
    parent.AddContentText(text);
    return;
  }
  // Without this, the line breaks and indentation between the tags of a panel would become
  // TextBlocks.
  if (IsBlankText(text)) return;
  auto block = CreateElement("TextBlock");
  block->AddContentText(text);
  if (!parent.AttachChild(std::move(block))) Problem("text in <" + parent.type_name() + "> ignored");
}

void TreeBuilder::AddPropertyElement(Element& parent, const MarkupNode& node) {
  // Only the part after the last dot counts: "Grid.RowDefinitions" gives "RowDefinitions". The
  // value goes to the parent whatever type name stands before the dot.
  const std::string_view property = std::string_view(node.tag).substr(node.tag.rfind('.') + 1);
  if (EqualsNoCase(property, "Resources")) {
    for (const MarkupNode& child : node.children) {
      if (child.is_text()) continue;
      if (std::unique_ptr<Style> style = ReadStyle(child, problems_)) {
        parent.resources().Add(std::move(style));
      }
    }
    return;
  }
  if (EqualsNoCase(property, "ColumnDefinitions") || EqualsNoCase(property, "RowDefinitions")) {
    auto* grid = dynamic_cast<Grid*>(&parent);
    if (grid == nullptr) {
      Problem("<" + node.tag + "> outside a Grid ignored");
      return;
    }
    const bool columns = EqualsNoCase(property, "ColumnDefinitions");
    for (const MarkupNode& child : node.children) {
      if (child.is_text()) continue;
      if (columns && EqualsNoCase(child.tag, "ColumnDefinition")) {
        grid->AddColumn(ReadDefinition(child, "Width", "MinWidth", "MaxWidth"));
      } else if (!columns && EqualsNoCase(child.tag, "RowDefinition")) {
        grid->AddRow(ReadDefinition(child, "Height", "MinHeight", "MaxHeight"));
      } else {
        Problem("<" + child.tag + "> in <" + node.tag + "> ignored");
      }
    }
    return;
  }
  const std::optional<Property> target = PropertyFromName(property);
  if (!target) {
    Problem("property element <" + node.tag + "> ignored");
    return;
  }
  if (InfoOf(*target).kind == ValueKind::kBrush) {
    // The first child element decides, and the return follows even if it could not be read. With
    // text alone, as in <Border.Background>Red</Border.Background>, the loop ends without
    // returning and the text is set as an attribute below.
    for (const MarkupNode& child : node.children) {
      if (child.is_text()) continue;
      if (std::optional<Brush> brush = ReadBrush(child, problems_)) parent.SetValue(*target, *brush);
      return;
    }
  }
  // A value written as text (<Polyline.Points>0 0, 5 5</Polyline.Points>).
  std::string text;
  for (const MarkupNode& child : node.children) {
    if (child.is_text()) text += child.text;
  }
  if (!parent.SetAttribute(property, text)) Problem("property element <" + node.tag + "> ignored");
}

}  // namespace ui::markup
