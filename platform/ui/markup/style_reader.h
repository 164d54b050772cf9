#pragma once

// Styles written in resources: <Style TargetType='Hyperlink' x:Key='...'> with Setter
// children (Property, Value) and Style.Triggers holding Trigger elements (Property naming a
// state, Value True or False) with their setters, directly or in Trigger.Setters.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/markup/style.h"

namespace ui::markup {

struct MarkupNode;

// Nothing (and a line in `problems`) for an element that is no Style. Setters whose property
// or value cannot be read are left out, each with a line.
std::unique_ptr<Style> ReadStyle(const MarkupNode& node, std::vector<std::string>* problems);

}  // namespace ui::markup
