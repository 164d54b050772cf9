/*
 * Maps tags to factories in one process-wide table that starts with the built-in types.
 * RegisterElementType adds to the table, and CreateElement looks a tag up, runs its factory and
 * stamps the result with the registered tag. Nothing locks the table, and entries are never
 * replaced or removed.
 */
#include "platform/ui/markup/element_registry.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/ui/markup/border.h"
#include "platform/ui/markup/controls.h"
#include "platform/ui/markup/grid.h"
#include "platform/ui/markup/image_element.h"
#include "platform/ui/markup/inlines.h"
#include "platform/ui/markup/panels.h"
#include "platform/ui/markup/scroll_viewer.h"
#include "platform/ui/markup/shapes.h"
#include "platform/ui/markup/text_block.h"
#include "platform/ui/markup/tree_builder.h"
#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

namespace {

// Orders tags by their lower-cased bytes, a prefix first: "Grid" and "GRID" are equal, "Run" sorts
// before "RunEx". The is_transparent member lets find take a string_view without building a
// string.
struct NoCase {
  bool operator()(std::string_view a, std::string_view b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      // The cast matters: tolower is undefined for negative values other than EOF.
      const int x = std::tolower(static_cast<unsigned char>(a[i]));
      const int y = std::tolower(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
  using is_transparent = void;
};

template <typename T>
ElementFactory Make() {
  return [] { return std::unique_ptr<Element>(new T()); };
}

// Built on the first call, so static initialisers in other source files can register in any order;
// never deleted, so it outlives static destruction.
std::map<std::string, ElementFactory, NoCase>& Types() {
  static auto* types = new std::map<std::string, ElementFactory, NoCase>{
      {"Page", Make<Page>()},
      {"Border", Make<Border>()},
      {"StackPanel", Make<StackPanel>()},
      {"WrapPanel", Make<WrapPanel>()},
      {"Grid", Make<Grid>()},
      {"Canvas", Make<Canvas>()},
      {"ScrollViewer", Make<ScrollViewer>()},
      {"TextBlock", Make<TextBlock>()},
      {"Run", Make<Run>()},
      {"Span", Make<Span>()},
      {"Bold", Make<Bold>()},
      {"Italic", Make<Italic>()},
      {"Underline", Make<Underline>()},
      {"Hyperlink", Make<Hyperlink>()},
      {"LineBreak", Make<LineBreak>()},
      {"Image", Make<ImageElement>()},
      {"Rectangle", Make<Rectangle>()},
      {"Line", Make<Line>()},
      {"Polyline", Make<Polyline>()},
      {"Button", Make<Button>()},
      {"CheckBox", Make<CheckBox>()},
      {"RadioButton", Make<RadioButton>()},
  };
  return *types;
}

}  // namespace

bool RegisterElementType(std::string tag, ElementFactory factory) {
  if (tag.empty() || !factory) return false;
  // emplace leaves an existing entry alone and reports false.
  return Types().emplace(std::move(tag), std::move(factory)).second;
}

std::unique_ptr<Element> CreateElement(std::string_view tag) {
  auto found = Types().find(tag);
  if (found == Types().end()) return nullptr;
  std::unique_ptr<Element> element = found->second();
  // Uses the key, not the caller's spelling: "textblock" yields the type name "TextBlock".
  if (element) TreeBuilder::Name(*element, found->first);
  return element;
}

}  // namespace ui::markup
