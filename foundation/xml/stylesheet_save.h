#pragma once

#include <string>
#include <string_view>

struct _xmlDoc;

namespace xml::detail {

// Transforms `doc` through the XSLT stylesheet `stylesheet` and writes the output to `path`,
// its XML declaration naming UTF-8 (internal to the XML layer). False when the stylesheet is not
// XML (nothing is written). Raises XmlError when it is no stylesheet, the transform or the
// write fails, or the output has no XML declaration (kResultInvalidPointer). The stylesheet
// can neither read nor write files nor reach the network.
bool SaveThroughStylesheet(_xmlDoc* doc, std::string_view stylesheet, const std::string& path);

}  // namespace xml::detail
