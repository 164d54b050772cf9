#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wire/xml/parsing.h"

struct _xmlDoc;
struct _xmlNode;

namespace storage_service::control {

// A change an XML tree cannot take: a name that is no XML name, or a value holding a NUL
// character (which would cut it short unseen). Its text names the value.
class XmlTreeFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class XmlTreeElement;

// One XML document the service keeps and edits (its network-boot settings), over libxml2 and
// read through the programs' bounded reader, so the service's files take the same bounds as any
// text from outside. The tree owns its document; the elements it hands out are valid while it
// lives, also once removed. Not copyable; one thread at a time.
class XmlTree {
 public:
  // The document of `text`, or null with `reason` saying why it does not read (the reader's
  // reason, or the bound it is beyond). `baseUrl` names the text in the reader's messages.
  static std::unique_ptr<XmlTree> Parse(std::string_view text, xml::detail::TextEncoding encoding,
                                        const char* baseUrl, std::string* reason);
  // The document in the regular file `path` (its encoding declaration decides), or null with
  // `reason` naming the file when it cannot be read, or the reader's reason.
  static std::unique_ptr<XmlTree> Load(const std::string& path, std::string* reason);

  ~XmlTree();
  XmlTree(const XmlTree&) = delete;
  XmlTree& operator=(const XmlTree&) = delete;

  // The document element; an invalid element when there is none.
  XmlTreeElement Root();

 private:
  friend class XmlTreeElement;
  explicit XmlTree(_xmlDoc* doc) : doc_(doc) {}

  _xmlDoc* doc_;
  std::vector<_xmlNode*> removed_;  // taken out of the document, freed with it
};

// A handle on one element of an XmlTree, or an invalid one; it is used on the tree's thread and
// only while the tree lives. Two handles compare equal when they name the same element.
class XmlTreeElement {
 public:
  XmlTreeElement() = default;

  bool IsValid() const { return node_ != nullptr; }
  // The tag name with any prefix.
  std::string Name() const;
  // The element and everything below it as XML text, without declaration or added
  // indentation.
  std::string Xml() const;

  bool HasAttribute(std::string_view name) const;
  // The value of the attribute `name` (with any prefix), or `fallback` when there is none.
  std::string Attribute(std::string_view name, std::string_view fallback) const;
  // Makes `attributes` the element's attributes, in their order, as plain text. Raises
  // XmlTreeFault, and changes nothing, for a name that is no XML name or a value with a NUL.
  void ReplaceAttributes(const std::vector<std::pair<std::string, std::string>>& attributes);

  // The child elements named `name` (with any prefix), in document order.
  std::vector<XmlTreeElement> Children(std::string_view name) const;
  // A new element `name`, the element's last child. Raises XmlTreeFault for a name that is no
  // XML name.
  XmlTreeElement AppendChild(std::string_view name);
  // Takes the element, with everything below it, out of the document.
  void Remove();

  bool operator==(const XmlTreeElement& other) const { return node_ == other.node_; }

 private:
  friend class XmlTree;
  XmlTreeElement(XmlTree* tree, _xmlNode* node) : tree_(tree), node_(node) {}

  XmlTree* tree_ = nullptr;
  _xmlNode* node_ = nullptr;
};

// True when `text` (UTF-8) reads as a whole document: what a writer checks before it keeps a
// text whose values came from a command line.
bool IsReadableXmlText(std::string_view text);

}  // namespace storage_service::control
