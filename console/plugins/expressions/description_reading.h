#pragma once

#include <functional>
#include <string_view>

namespace xml {
class XmlElement;
}

// Walks the child nodes of `element` in document order and calls `visit` for each valid one
// (comments are no valid elements) whose name equals `name`, compared exactly or, with
// `ignoreCase`, without regard to case. Nothing for an invalid element.
void ForEachChildNamed(const xml::XmlElement& element, std::string_view name, bool ignoreCase,
                       const std::function<void(const xml::XmlElement&)>& visit);

// The first such child; an empty element when there is none.
xml::XmlElement FirstChildNamed(const xml::XmlElement& element, std::string_view name,
                                bool ignoreCase);

// Calls `visit` for every valid child element of `element` (comments skipped), in document
// order; nothing for an invalid element.
void ForEachChildElement(const xml::XmlElement& element,
                         const std::function<void(const xml::XmlElement&)>& visit);
