#pragma once

// The element types markup can name: the built-in ones and the custom ones a program
// registers (its own radio button under "RadioButtonEx").

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui::markup {

class Element;

using ElementFactory = std::function<std::unique_ptr<Element>()>;

// Makes `tag` name the elements `factory` creates; the element's type name is `tag`. False
// when the tag is taken already (by a built-in type or an earlier registration; tags compare
// without regard to case). Register at start-up, before the first markup is parsed; safe
// during static initialisation; not thread-safe.
bool RegisterElementType(std::string tag, ElementFactory factory);

// A new element of the type `tag` names, with the tag as its type name; null for an unknown
// tag.
std::unique_ptr<Element> CreateElement(std::string_view tag);

}  // namespace ui::markup
