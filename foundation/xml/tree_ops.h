#pragma once

#include <string>
#include <string_view>
#include <vector>

struct _xmlAttr;
struct _xmlNode;

namespace xml::detail {

class DocumentState;

// Tree operations shared by the handle classes (internal to the XML layer). Callers hold the
// document's lock.

// The nodes that the XPath 1.0 `expression` selects relative to `context`, in document order; a
// selected namespace node appears as null. Stops after the first node when `firstOnly`. Raises
// XmlError naming the expression when it is invalid or selects no node set.
std::vector<_xmlNode*> SelectNodes(DocumentState& state, _xmlNode* context,
                                   std::string_view expression, bool firstOnly);

// The node's XML text as the library writes it, without declaration or added indentation.
std::string NodeXml(_xmlNode* node);

// The text of a node: the character data of the node and of all its descendants.
std::string NodeText(_xmlNode* node);

// The name with its prefix ("p:name").
std::string QualifiedName(_xmlNode* node);

// The element's attribute whose qualified name is `name`; null when it has none.
_xmlAttr* FindAttribute(_xmlNode* element, std::string_view name);

// Raises XmlError unless `name` is a valid element or attribute name; `what` names the caller's
// operation.
void RequireValidName(std::string_view name, const char* what);

// Raises XmlError unless `text` can be held by XML (it holds no NUL character, which would
// silently cut it short); `what` names the caller's operation.
void RequireXmlText(std::string_view text, const char* what);

// Gives the attribute the value `value`, taken as plain text (no entity references).
void ReplaceAttributeValue(_xmlAttr* attribute, std::string_view value);

}  // namespace xml::detail
