// The console's form of the wrapper adds CreateNodeText, whose failures go to the console log.

#include <string>

#include "console/services/log_manager.h"
#include "foundation/xml/element.h"

namespace xml {

XmlElement XmlElement::CreateNodeText(std::string_view name, std::string_view value) {
  XmlElement child;
  try {
    child = AppendChild(name);
    if (child.IsValid()) child.AppendCData(value);
  } catch (const XmlError& error) {
    GetLogManager().LogError(
        0,
        "Function \"XmlElement::CreateNodeText\" failed! ResultCode=0x%x Description=%s. "
        "(nodeName=\"%s\", nodeText=\"%s\") ",
        error.ResultCode(), error.Description().c_str(), std::string(name).c_str(),
        std::string(value).c_str());
  }
  return child;
}

XmlElement XmlElement::CreateNodeText(std::string_view name, const char* value) {
  return CreateNodeText(name, std::string_view(value != nullptr ? value : ""));
}

XmlElement XmlElement::CreateNodeText(std::string_view name, bool value) {
  return CreateNodeText(name, std::string_view(value ? "1" : "0"));
}

}  // namespace xml
