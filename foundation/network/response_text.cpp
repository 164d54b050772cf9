#include "foundation/network/response_text.h"

#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/xml_error.h"

std::string GetResponseChildText(std::string_view replyText, std::string_view elementName) {
  if (replyText.empty() || elementName.empty()) return {};
  try {
    xml::XmlDocument document;
    document.Create();
    if (!document.LoadXml(replyText)) return {};
    const xml::XmlElement response = document.GetChild("response");
    if (!response.IsValid()) return {};
    const xml::XmlElement child = response.GetChild(elementName);
    return child.IsValid() ? child.GetText() : std::string();
  } catch (const xml::XmlError&) {
    // An element name that is no valid path names no element.
    return {};
  }
}
