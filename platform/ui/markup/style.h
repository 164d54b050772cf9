#pragma once

// Styles: property values that elements of one type take from the resources of an element
// above them (or itself), and triggers that change some of those values while a state holds
// (the pointer is over the element, it is pressed, checked, disabled or has the focus).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/markup/property.h"

namespace ui::markup {

class Element;

// The states a trigger can test.
enum class ElementState { kIsMouseOver, kIsPressed, kIsChecked, kIsEnabled, kIsKeyboardFocused };
std::optional<ElementState> ElementStateFromName(std::string_view name);

struct Setter {
  Property property;
  PropertyValue value;
};

struct Trigger {
  ElementState state;
  bool value = true;
  std::vector<Setter> setters;
};

// A style of a target type ("Hyperlink"); with a key other than "{x:Type T}" only elements
// that name it (Style='{StaticResource key}') take it. Owned by the resources of the element
// that declares it; read-only once built.
struct Style {
  std::string target_type;
  std::string key;
  std::vector<Setter> setters;
  std::vector<Trigger> triggers;

  // The value `element` takes from this style: that of the last trigger in force that sets
  // the property, else that of the last setter; null when the style does not set it.
  const PropertyValue* Find(Property property, const Element& element) const;
  // Whether a trigger on `state` changes something that needs a new layout.
  bool StateChangesLayout(ElementState state) const;
  bool HasTriggerOn(ElementState state) const;
};

// The styles that an element declares in its resources.
class ResourceDictionary {
 public:
  void Add(std::unique_ptr<Style> style);
  // The style without an own key (or keyed "{x:Type T}") for elements of `type`.
  const Style* FindImplicit(std::string_view type) const;
  const Style* FindKey(std::string_view key) const;
  bool empty() const { return styles_.empty(); }

 private:
  std::vector<std::unique_ptr<Style>> styles_;
};

// Gives every element of `subtree` that has no style yet the style it takes: the one its Style
// attribute names ("{StaticResource key}"), else the implicit style of its type, from the
// resources of the element itself or the nearest element above it that has one.
void ApplyImplicitStyles(Element& subtree);

// The key of "{StaticResource key}" (blanks allowed); nothing for another text.
std::optional<std::string> StaticResourceKey(std::string_view text);
// The type of "{x:Type Hyperlink}"; nothing for another text.
std::optional<std::string> TypeKey(std::string_view text);

}  // namespace ui::markup
