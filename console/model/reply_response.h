// The "response" element of a storage server's XML reply, which the connection's and the
// appliance's readers both start from.
#pragma once

#include <string>

#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

// The reply's "response" element; an empty element when the text does not parse or has none.
// `document` keeps the parsed reply.
inline xml::XmlElement ResponseOf(xml::XmlDocument& document, const std::string& reply) {
  document.Create();
  if (!document.LoadXml(reply)) return {};
  return document.GetChild("response");
}
