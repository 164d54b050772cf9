#include "automation/model/records/reply_body.h"

#include "foundation/xml/document.h"

namespace lumivanex {

xml::XmlElement ReplyResponseElement(std::string_view body) {
  if (body.empty()) return {};
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(body)) return {};
  return document.GetChild("response");
}

}  // namespace lumivanex
