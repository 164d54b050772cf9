/*
 * Works directly on libxml2's node tree to find nodes, copy out their text and names, and change
 * attribute values. Selected nodes are borrowed pointers into the document, while text is copied
 * into strings before the library's own buffers are freed. The name and text checks stand apart
 * from the writing, so a caller runs RequireXmlText before ReplaceAttributeValue, which does not
 * look for NUL itself.
 */
#include "foundation/xml/tree_ops.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

#include "foundation/xml/document_state.h"
#include "foundation/xml/xml_error.h"
#include "platform/wire/xml/parsing.h"

namespace xml::detail {
namespace {

const xmlChar* Chars(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

struct XPathContextFree {
  void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectFree {
  void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

// Whether `expression` is a lone element name (ASCII letters, digits, "_", "-", "."; a letter
// or "_" first), which selects the context's child elements of that name in no namespace.
bool IsPlainChildName(std::string_view expression) {
  if (expression.empty()) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  // Keeps "." and ".." out: they consist of allowed characters but are XPath steps, not names.
  if (!letter(expression.front())) return false;
  for (const char c : expression) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::vector<xmlNode*> SelectNodes(DocumentState& state, xmlNode* context,
                                  std::string_view expression, bool firstOnly) {
  // The first child of a name, the commonest lookup of the readers, without an XPath run: it
  // finds what the expression would.
  if (firstOnly && context != nullptr && IsPlainChildName(expression)) {
    for (xmlNode* child = context->children; child != nullptr; child = child->next) {
      // An unprefixed name in XPath 1.0 matches only elements in no namespace, even under a
      // default namespace, hence the null test.
      if (child->type == XML_ELEMENT_NODE && child->ns == nullptr &&
          expression == reinterpret_cast<const char*>(child->name)) {
        return {child};
      }
    }
    return {};
  }
  // A view need not end in NUL, which the library's parser relies on.
  const std::string text(expression);
  std::unique_ptr<xmlXPathContext, XPathContextFree> xpath(xmlXPathNewContext(state.Doc()));
  if (!xpath) throw XmlError(kResultOutOfMemory, "no XPath context could be created");
  xpath->node = context;
  xpath->error = KeepQuiet;
  std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
      xmlXPathEvalExpression(Chars(text), xpath.get()));
  if (!result) {
    throw XmlError(kResultFail, "invalid XPath expression '" + text + "'");
  }
  // An expression such as "count(d)" is valid but yields a number, and is refused here.
  if (result->type != XPATH_NODESET) {
    throw XmlError(kResultFail, "the XPath expression '" + text + "' selects no nodes");
  }
  std::vector<xmlNode*> nodes;
  const xmlNodeSet* set = result->nodesetval;
  // An empty selection can come back with a null set, which counts as zero nodes.
  const int count = set != nullptr ? set->nodeNr : 0;
  for (int i = 0; i < count; ++i) {
    xmlNode* node = set->nodeTab[i];
    // A namespace entry is really an xmlNs that is freed with the result, so its pointer must not
    // leave; null keeps its place.
    nodes.push_back(node->type == XML_NAMESPACE_DECL ? nullptr : node);
    if (firstOnly) break;
  }
  return nodes;
}

std::string NodeXml(xmlNode* node) {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (buffer == nullptr) throw XmlError(kResultOutOfMemory, "no buffer for the XML text");
  xmlNodeDump(buffer, node->doc, node, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                   static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return text;
}

std::string NodeText(xmlNode* node) {
  // The library allocates this copy for the caller, who must release it with xmlFree.
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return text;
}

std::string QualifiedName(xmlNode* node) {
  std::string name = node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
  // The type is tested first because other kinds of node need not have a namespace field at that
  // place. A default namespace has no prefix, so its elements keep the bare name.
  const bool prefixed = (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) &&
                        node->ns != nullptr && node->ns->prefix != nullptr;
  if (prefixed) name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  return name;
}

xmlAttr* FindAttribute(xmlNode* element, std::string_view name) {
  for (xmlAttr* attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    // Compares the prefix as written, not the namespace behind it: "id" does not find "p:id".
    if (QualifiedName(reinterpret_cast<xmlNode*>(attribute)) == name) return attribute;
  }
  return nullptr;
}

void RequireValidName(std::string_view name, const char* what) {
  const std::string text(name);
  // xmlValidateName stops at the first NUL, so "a", NUL, "b" would pass as "a" without the search.
  // It returns 0 for a valid name.
  if (text.empty() || name.find('\0') != std::string_view::npos ||
      xmlValidateName(Chars(text), 0) != 0) {
    throw XmlError(kResultFail, std::string(what) + ": '" + text + "' is not a valid XML name");
  }
}

void RequireXmlText(std::string_view text, const char* what) {
  if (text.find('\0') != std::string_view::npos) {
    throw XmlError(kResultFail, std::string(what) + ": a text with a NUL character cannot be held");
  }
}

void ReplaceAttributeValue(xmlAttr* attribute, std::string_view value) {
  xmlFreeNodeList(attribute->children);
  // Cleared at once, so the attribute never points at freed nodes, even when the allocation below
  // fails. An empty value stops here and leaves an attribute without children.
  attribute->children = nullptr;
  attribute->last = nullptr;
  if (value.empty()) return;
  xmlNode* text = xmlNewDocTextLen(attribute->doc, reinterpret_cast<const xmlChar*>(value.data()),
                                   static_cast<int>(value.size()));
  if (text == nullptr) throw XmlError(kResultOutOfMemory, "no text node for an attribute value");
  // The node is linked by hand, so parent, children and last must all be set to agree.
  text->parent = reinterpret_cast<xmlNode*>(attribute);
  attribute->children = text;
  attribute->last = text;
}

}  // namespace xml::detail
