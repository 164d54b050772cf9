#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/header/xml_element_kinds.h"

namespace duplane {
int32_t XmlTransportElement::GetType() { return GetEnum("type", kTransportTypes); }
int XmlTransportElement::SetType(int32_t type) { return SetEnum("type", kTransportTypes, type); }

std::unique_ptr<LinkElement> XmlTransportElement::AddLink() {
  if (Node() == nullptr) return nullptr;
  return AddKind<XmlLinkElement, LinkElement>(node_, "links", "link");
}

int XmlTransportElement::EnumLinks(HeaderElementList& list, int32_t type) {
  if (type == kLinkAll) {
    if (Node() == nullptr) return -1;
    return ListKind<XmlLinkElement>(list, Document(), node_, "./links/link");
  }
  const char* name = EnumText(kLinkTypes, type);
  if (name == nullptr) return FailWith(errno_value::kInvalid);
  if (Node() == nullptr) return -1;
  return ListKind<XmlLinkElement>(list, Document(), node_, "./links/link[@type=%s]",
                                  XPathLiteral(name).c_str());
}

int32_t XmlLinkElement::GetType() { return GetEnum("type", kLinkTypes); }
int XmlLinkElement::SetType(int32_t type) { return SetEnum("type", kLinkTypes, type); }
uint16_t XmlLinkElement::GetPriority() { return static_cast<uint16_t>(GetUnsigned("priority")); }
int XmlLinkElement::SetPriority(uint16_t priority) { return SetUnsigned("priority", priority); }
uint32_t XmlLinkElement::GetConnections() {
  return static_cast<uint32_t>(GetUnsigned("connections"));
}
int XmlLinkElement::SetConnections(uint32_t connections) {
  return SetUnsigned("connections", connections);
}

Ipv4Endpoint XmlLinkElement::GetEndpoint(const char* child) {
  Ipv4Endpoint endpoint{};
  endpoint.family = kIpv4Family;
  XmlNode* element = FirstChildElement(Node(), child);
  if (element == nullptr) {
    errno = errno_value::kFault;
    return endpoint;
  }
  const auto address = AttributeText(element, "ip");
  endpoint.address = ParseIpv4(address ? address->c_str() : nullptr);
  endpoint.port = static_cast<uint16_t>(AttributeUnsigned(element, "port"));
  return endpoint;
}

int XmlLinkElement::SetLocal(const Ipv4Endpoint& endpoint) {
  if (Node() == nullptr) return -1;
  XmlNode* local = FindOrAppendChild(node_, "local");
  if (local == nullptr) return -1;
  return SetAttributeText(local, "ip", FormatIpv4(endpoint.address));
}

int XmlLinkElement::SetPeer(const Ipv4Endpoint& endpoint) {
  if (Node() == nullptr) return -1;
  XmlNode* peer = FindOrAppendChild(node_, "peer");
  if (peer == nullptr) return -1;
  if (SetAttributeText(peer, "ip", FormatIpv4(endpoint.address)) != 0) return -1;
  return SetAttributeUnsigned(peer, "port", endpoint.port);
}

}  // namespace duplane
