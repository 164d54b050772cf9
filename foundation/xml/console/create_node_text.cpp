// The console's form of the wrapper adds CreateNodeText, whose failures go to the process's log
// sink (the console log in the console).

#include <cstdio>
#include <string>

#include "foundation/logging/log_sink.h"
#include "foundation/xml/element.h"

namespace xml {

XmlElement XmlElement::CreateNodeText(std::string_view name, std::string_view value) {
  XmlElement child;
  try {
    child = AppendChild(name);
    if (child.IsValid()) child.AppendCData(value);
  } catch (const XmlError& error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(error.ResultCode()));
    ProcessLogSink().Error("Function \"XmlElement::CreateNodeText\" failed! ResultCode=" +
                           std::string(code) + " Description=" + error.Description() +
                           ". (nodeName=\"" + std::string(name) + "\", nodeText=\"" +
                           std::string(value) + "\") ");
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
