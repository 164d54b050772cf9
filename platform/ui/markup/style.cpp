/*
 * Finds the style for each element and answers which value that style gives a property at the
 * moment. ApplyImplicitStyles walks a tree and attaches styles by searching the resources from the
 * element upwards; afterwards Style::Find is asked with the element, whose current states decide
 * which triggers count. Lists are searched from the back throughout the lookups, so a later
 * declaration overrides an earlier one.
 */
#include "platform/ui/markup/style.h"

#include "platform/ui/markup/element.h"
#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

namespace {

// "{Word rest}" as the rest after the word, for markup extensions.
std::optional<std::string> ExtensionArgument(std::string_view text, std::string_view word) {
  text = Trim(text);
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
  text = Trim(text.substr(1, text.size() - 2));
  if (text.size() <= word.size() || !EqualsNoCase(text.substr(0, word.size()), word)) return std::nullopt;
  const std::string_view rest = Trim(text.substr(word.size()));
  // Trailing blanks are already gone, so an unchanged length means that nothing separated the word
  // from the rest: "{StaticResource key}" gives "key", but "{StaticResourcekey}" gives nothing.
  if (rest.empty() || rest.size() == text.size() - word.size()) return std::nullopt;  // no blank after the word
  return std::string(rest);
}

// The nearest resources with a match win, and a level without one is passed over. An element that
// names a key is looked up by that key alone; if no level has it, the result is null and the
// implicit style is not used instead.
const Style* FindStyleFor(const Element& element) {
  const std::optional<std::string> key = StaticResourceKey(element.GetString(Property::kStyle));
  for (const Element* e = &element; e != nullptr; e = e->parent()) {
    const ResourceDictionary* resources = e->resources_if_any();
    if (resources == nullptr) continue;
    if (const Style* style = key ? resources->FindKey(*key) : resources->FindImplicit(element.type_name())) return style;
  }
  return nullptr;
}

}  // namespace

std::optional<ElementState> ElementStateFromName(std::string_view name) {
  static const std::vector<EnumName> kStates = {
      {"IsMouseOver", static_cast<int>(ElementState::kIsMouseOver)},
      {"IsPressed", static_cast<int>(ElementState::kIsPressed)},
      {"IsChecked", static_cast<int>(ElementState::kIsChecked)},
      {"IsEnabled", static_cast<int>(ElementState::kIsEnabled)},
      {"IsKeyboardFocused", static_cast<int>(ElementState::kIsKeyboardFocused)},
      {"IsFocused", static_cast<int>(ElementState::kIsKeyboardFocused)}};
  const std::optional<int> state = ParseEnum(name, kStates);
  if (!state) return std::nullopt;
  return static_cast<ElementState>(*state);
}

// A trigger with value false is in force while the element is not in the state. Triggers are tried
// before the plain setters, whatever their order in the markup. The pointer leads into this style
// and is valid only as long as its setters stay unchanged.
const PropertyValue* Style::Find(Property property, const Element& element) const {
  for (auto trigger = triggers.rbegin(); trigger != triggers.rend(); ++trigger) {
    if (element.IsInState(trigger->state) != trigger->value) continue;
    for (auto setter = trigger->setters.rbegin(); setter != trigger->setters.rend(); ++setter) {
      if (setter->property == property) return &setter->value;
    }
  }
  for (auto setter = setters.rbegin(); setter != setters.rend(); ++setter) {
    if (setter->property == property) return &setter->value;
  }
  return nullptr;
}

// The trigger's value does not matter here, since entering and leaving the state both switch its
// setters.
bool Style::StateChangesLayout(ElementState state) const {
  for (const Trigger& trigger : triggers) {
    if (trigger.state != state) continue;
    for (const Setter& setter : trigger.setters) {
      if (InfoOf(setter.property).affects_measure) return true;
    }
  }
  return false;
}

bool Style::HasTriggerOn(ElementState state) const {
  for (const Trigger& trigger : triggers) {
    if (trigger.state == state) return true;
  }
  return false;
}

// The style must not be null, because the lookups dereference each entry.
void ResourceDictionary::Add(std::unique_ptr<Style> style) { styles_.push_back(std::move(style)); }

const Style* ResourceDictionary::FindImplicit(std::string_view type) const {
  for (auto style = styles_.rbegin(); style != styles_.rend(); ++style) {
    const Style& s = **style;
    // A key of the form "{x:Type T}" only marks the style as implicit; the match itself is made on
    // target_type.
    const bool implicit = s.key.empty() || TypeKey(s.key).has_value();
    if (implicit && EqualsNoCase(s.target_type, type)) return &s;
  }
  return nullptr;
}

const Style* ResourceDictionary::FindKey(std::string_view key) const {
  for (auto style = styles_.rbegin(); style != styles_.rend(); ++style) {
    if ((*style)->key == key) return style->get();
  }
  return nullptr;
}

void ApplyImplicitStyles(Element& subtree) {
  // An element that already has a style keeps it, but its children are still visited.
  if (subtree.style() == nullptr) subtree.SetStyle(FindStyleFor(subtree));
  for (size_t i = 0; i < subtree.child_count(); ++i) ApplyImplicitStyles(*subtree.child(i));
}

std::optional<std::string> StaticResourceKey(std::string_view text) {
  return ExtensionArgument(text, "StaticResource");
}

std::optional<std::string> TypeKey(std::string_view text) { return ExtensionArgument(text, "x:Type"); }

}  // namespace ui::markup
