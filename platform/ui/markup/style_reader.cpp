/*
 * Turns a parsed Style element into a Style object, tolerating mistakes in the markup. ReadStyle
 * settles key and target type, then ReadSetters and ReadTriggers fill the lists in document order,
 * which matters because Style::Find lets the last entry win. An unreadable setter or trigger is
 * dropped with a line in the problem list and reading goes on.
 */
#include "platform/ui/markup/style_reader.h"

#include "platform/ui/markup/node_parser.h"
#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

namespace {

void Problem(std::vector<std::string>* problems, std::string what) {
  // Callers that do not want the messages pass null.
  if (problems != nullptr) problems->push_back(std::move(what));
}

void ReadSetters(const MarkupNode& node, std::vector<Setter>& setters, std::vector<std::string>* problems) {
  for (const MarkupNode& child : node.children) {
    if (child.is_text()) continue;
    // A wrapper such as Trigger.Setters is read as if its setters stood directly in the parent.
    if (child.tag.ends_with(".Setters")) {
      ReadSetters(child, setters, problems);
      continue;
    }
    // Other tags are skipped without a message, since ReadStyle passes the whole Style node and
    // its Style.Triggers child is met here too.
    if (!EqualsNoCase(child.tag, "Setter")) continue;
    const std::string* name = child.Attribute("Property");
    const std::string* text = child.Attribute("Value");
    const std::optional<Property> property = name != nullptr ? PropertyFromName(*name) : std::nullopt;
    std::optional<PropertyValue> value;
    // A missing Value is parsed as empty text, so the property's own parser decides whether that
    // is acceptable.
    if (property) value = ParsePropertyValue(*property, text != nullptr ? *text : std::string());
    if (!value) {
      Problem(problems, "setter of " + (name != nullptr ? *name : std::string("nothing")) + " ignored");
      continue;
    }
    setters.push_back({*property, std::move(*value)});
  }
}

void ReadTriggers(const MarkupNode& node, Style& style, std::vector<std::string>* problems) {
  for (const MarkupNode& child : node.children) {
    if (child.is_text()) continue;
    if (!EqualsNoCase(child.tag, "Trigger")) {
      Problem(problems, "<" + child.tag + "> in Style.Triggers ignored");
      continue;
    }
    const std::string* name = child.Attribute("Property");
    const std::string* text = child.Attribute("Value");
    const std::optional<ElementState> state = name != nullptr ? ElementStateFromName(*name) : std::nullopt;
    // A trigger without a Value tests for True, while a Value that cannot be read drops the whole
    // trigger, setters included.
    const std::optional<bool> value = text != nullptr ? ParseBool(*text) : std::optional<bool>(true);
    if (!state || !value) {
      Problem(problems, "trigger on " + (name != nullptr ? *name : std::string("nothing")) + " ignored");
      continue;
    }
    Trigger trigger{*state, *value, {}};
    ReadSetters(child, trigger.setters, problems);
    style.triggers.push_back(std::move(trigger));
  }
}

}  // namespace

std::unique_ptr<Style> ReadStyle(const MarkupNode& node, std::vector<std::string>* problems) {
  if (!EqualsNoCase(node.tag, "Style")) {
    Problem(problems, "<" + node.tag + "> in resources ignored");
    return nullptr;
  }
  auto style = std::make_unique<Style>();
  if (const std::string* key = node.Attribute("x:Key")) style->key = *key;
  if (const std::string* target = node.Attribute("TargetType")) {
    // Both "{x:Type Hyperlink}" and plain "Hyperlink" are accepted. TargetType takes precedence;
    // the type in the key is used only when that attribute is absent.
    style->target_type = TypeKey(*target).value_or(std::string(Trim(*target)));
  } else if (auto type = TypeKey(style->key)) {
    style->target_type = *type;
  }
  ReadSetters(node, style->setters, problems);
  for (const MarkupNode& child : node.children) {
    if (!child.is_text() && EqualsNoCase(child.tag, "Style.Triggers")) ReadTriggers(child, *style, problems);
  }
  return style;
}

}  // namespace ui::markup
