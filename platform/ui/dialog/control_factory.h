#pragma once

// Creation of controls by the type names that dialog templates use.

#include <functional>
#include <memory>
#include <string_view>

namespace ui {

class Control;

using ControlFactory = std::function<std::unique_ptr<Control>()>;

// Makes `type` usable in templates for the rest of the process (a later registration of the
// same name replaces the earlier). For controls of the programs' own (the markup static, ...).
void RegisterControlClass(std::string_view type, ControlFactory factory);

// A new, not yet created control for a template type (names compared without case), or null
// when the type is neither standard nor registered.
std::unique_ptr<Control> CreateControlOfType(std::string_view type);

}  // namespace ui
