// The "response" element of a reply body, as the records read it.
#pragma once

#include <string_view>

#include "foundation/xml/element.h"

namespace lumivanex {

// The first "response" element of `body`; an empty element when the body is empty, does not
// parse or has none. The element keeps its document alive.
xml::XmlElement ReplyResponseElement(std::string_view body);

}  // namespace lumivanex
