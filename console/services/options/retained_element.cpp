/*
 * Keeps an element as XML text; AppendTo parses that text into a fresh document and appends its
 * root, or nothing when parsing fails.
 */
#include "console/services/options/retained_element.h"

#include "foundation/xml/document.h"

RetainedElement::RetainedElement(const xml::XmlElement& element) {
  if (element.IsValid()) xml_ = element.GetXml();
}

void RetainedElement::AppendTo(const xml::XmlElement& parent) const {
  if (xml_.empty() || !parent.IsValid()) return;
  xml::XmlDocument copy;
  copy.Create();
  if (!copy.LoadXml(xml_)) return;
  xml::XmlElement owner = parent;
  owner.AppendChild(copy.GetRoot());
}
