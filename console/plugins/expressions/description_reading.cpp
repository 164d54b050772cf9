/*
 * Three helpers walk the direct children of an XML element without descending further. Each
 * returns early on an invalid element, fetches the child list once and skips invalid nodes. The
 * two that select by name share NameMatches, so they agree on what counts as a match.
 */
#include "console/plugins/expressions/description_reading.h"

#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

bool NameMatches(const std::string& actual, std::string_view wanted, bool ignoreCase) {
  return ignoreCase ? EqualsIgnoringCase(actual, wanted) : actual == wanted;
}

}  // namespace

void ForEachChildNamed(const xml::XmlElement& element, std::string_view name, bool ignoreCase,
                       const std::function<void(const xml::XmlElement&)>& visit) {
  if (!element.IsValid()) return;
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    // Validity is tested first, so GetName is not called on a comment node.
    if (child.IsValid() && NameMatches(child.GetName(), name, ignoreCase)) visit(child);
  }
}

xml::XmlElement FirstChildNamed(const xml::XmlElement& element, std::string_view name,
                                bool ignoreCase) {
  if (!element.IsValid()) return {};
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    xml::XmlElement child = children.GetItem(i);
    // Returning at the first match means later children with the same name are ignored.
    if (child.IsValid() && NameMatches(child.GetName(), name, ignoreCase)) return child;
  }
  // Callers tell "not found" from a match with IsValid on the result.
  return {};
}

void ForEachChildElement(const xml::XmlElement& element,
                         const std::function<void(const xml::XmlElement&)>& visit) {
  if (!element.IsValid()) return;
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (child.IsValid()) visit(child);
  }
}
