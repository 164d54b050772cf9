/*
 * Keeps a libxml2 document behind handles that read and edit its elements by prefixed name. Text
 * enters through Load, which passes a file's bytes to Parse, and Parse gives the document to a new
 * tree. Handles hold bare node pointers and own nothing: a tree's elements are freed only in its
 * destructor, so a removed element moves to the tree's list. New names and values are checked
 * before libxml2 takes them, since it reads NUL-terminated strings.
 */
#include "platform/storage_service/control/commands/xml_tree.h"

#include <libxml/tree.h>

#include <cstdint>
#include <filesystem>
#include <new>
#include <set>

#include "platform/os/error.h"
#include "platform/storage_service/control/commands/file_bytes.h"

namespace storage_service::control {
namespace {

const xmlChar* Chars(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// The name with its prefix ("p:name") of an element or an attribute.
template <typename Node>
std::string PrefixedName(const Node* node) {
  // The attribute xml:lang has the name "lang" and the prefix "xml", which gives "xml:lang". A
  // node made by AppendChild has no namespace and carries any prefix in its name, so it compares
  // the same way.
  std::string name = reinterpret_cast<const char*>(node->name);
  if (node->ns != nullptr && node->ns->prefix != nullptr) {
    name.insert(0, reinterpret_cast<const char*>(node->ns->prefix) + std::string(":"));
  }
  return name;
}

xmlAttr* FindAttribute(xmlNode* element, std::string_view name) {
  for (xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
    if (PrefixedName(attribute) == name) return attribute;
  }
  return nullptr;
}

void RequireName(const std::string& name) {
  // The NUL test comes first because libxml2 stops at a NUL and would pass "a\0b" as "a".
  // xmlValidateName returns 0 for a valid name.
  if (name.empty() || name.find('\0') != std::string::npos || xmlValidateName(Chars(name), 0) != 0) {
    throw XmlTreeFault("'" + name + "' is not a valid XML name");
  }
}

}  // namespace

std::unique_ptr<XmlTree> XmlTree::Parse(std::string_view text, xml::detail::TextEncoding encoding,
                                        const char* baseUrl, std::string* reason) {
  xml::detail::ParseOutcome parsed = xml::detail::ParseText(text, encoding, baseUrl);
  if (parsed.doc == nullptr) {
    *reason = parsed.reason;
    return nullptr;
  }
  return std::unique_ptr<XmlTree>(new XmlTree(parsed.doc));
}

std::unique_ptr<XmlTree> XmlTree::Load(const std::string& path, std::string* reason) {
  // Only a regular file: opening a FIFO waits for a writer, and a device may never end.
  std::error_code unknown;
  const std::filesystem::file_status kind = std::filesystem::status(path, unknown);
  // A path that is missing or whose status fails passes this test, so the read below supplies the
  // error text.
  if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind)) {
    *reason = "cannot read the file '" + path + "': not a regular file";
    return nullptr;
  }
  std::string text;
  if (const os::ErrorCode read = ReadFileBytes(path, 0, UINT64_MAX, &text); read != os::kErrorSuccess) {
    *reason = "cannot read the file '" + path + "': " + os::ErrorText(read);
    return nullptr;
  }
  return Parse(text, xml::detail::TextEncoding::kDeclared, path.c_str(), reason);
}

XmlTree::~XmlTree() {
  // Removed nodes go before the document: they still point to it, and xmlFreeNode consults its
  // string dictionary to tell which strings to free.
  for (xmlNode* node : removed_) xmlFreeNode(node);
  xmlFreeDoc(doc_);
}

XmlTreeElement XmlTree::Root() {
  xmlNode* root = xmlDocGetRootElement(doc_);
  return root != nullptr ? XmlTreeElement(this, root) : XmlTreeElement();
}

std::string XmlTreeElement::Name() const { return PrefixedName(node_); }

std::string XmlTreeElement::Xml() const {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (buffer == nullptr) throw std::bad_alloc();
  xmlNodeDump(buffer, node_->doc, node_, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                   static_cast<std::size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return text;
}

bool XmlTreeElement::HasAttribute(std::string_view name) const {
  return FindAttribute(node_, name) != nullptr;
}

std::string XmlTreeElement::Attribute(std::string_view name, std::string_view fallback) const {
  xmlAttr* attribute = FindAttribute(node_, name);
  if (attribute == nullptr) return std::string(fallback);
  // This is a fresh copy, to be released with xmlFree. An attribute that is present but empty
  // gives "", not the fallback.
  xmlChar* content = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
  std::string value = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return value;
}

void XmlTreeElement::ReplaceAttributes(
    const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::set<std::string_view> names;
  // This loop only checks; the old attributes are freed once the last pair has passed. The set
  // holds views into the caller's strings, which do not change during the call.
  for (const auto& [name, value] : attributes) {
    RequireName(name);
    if (!names.insert(name).second) throw XmlTreeFault("'" + name + "' is given more than once");
    if (value.find('\0') != std::string::npos) {
      throw XmlTreeFault("the value of '" + name + "' holds a NUL character");
    }
  }
  xmlFreePropList(node_->properties);
  // xmlFreePropList leaves the pointer as it was, and xmlNewProp would otherwise walk the freed
  // list.
  node_->properties = nullptr;
  // Each value becomes the attribute's one text, taken as it is (no entity references).
  for (const auto& [name, value] : attributes) {
    if (xmlNewProp(node_, Chars(name), Chars(value)) == nullptr) throw std::bad_alloc();
  }
}

std::vector<XmlTreeElement> XmlTreeElement::Children(std::string_view name) const {
  std::vector<XmlTreeElement> found;
  for (xmlNode* child = node_->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && PrefixedName(child) == name) found.push_back(XmlTreeElement(tree_, child));
  }
  return found;
}

XmlTreeElement XmlTreeElement::AppendChild(std::string_view name) {
  const std::string text(name);
  RequireName(text);
  xmlNode* child = xmlNewDocNode(node_->doc, nullptr, Chars(text), nullptr);
  if (child == nullptr) throw std::bad_alloc();
  xmlAddChild(node_, child);
  return XmlTreeElement(tree_, child);
}

void XmlTreeElement::Remove() {
  // Unlinking clears the parent, so a second call cannot list the node twice and have it freed
  // twice. The root's parent is the document, so the root can be removed too.
  if (node_->parent == nullptr) return;  // removed before
  xmlUnlinkNode(node_);
  tree_->removed_.push_back(node_);
}

bool IsReadableXmlText(std::string_view text) {
  const xml::detail::ParseOutcome parsed = xml::detail::ParseText(text, xml::detail::TextEncoding::kUtf8, nullptr);
  if (parsed.doc == nullptr) return false;
  // The outcome holds a bare pointer and no XmlTree takes it over here, so it is freed by hand.
  xmlFreeDoc(parsed.doc);
  return true;
}

}  // namespace storage_service::control
