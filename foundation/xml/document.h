#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace xml {

class XmlSchemaCache;

namespace detail {
struct DocumentSlot;
}

// Why the last load or parse failed: the parser's (or the validator's) reason and the line it
// stopped at (0 when unknown), and whether the text was refused unread for lying beyond what
// the reader takes (a document type declaration, its length, an element's attributes). Empty
// after a load that succeeded.
struct XmlParseError {
  std::string reason;
  int line = 0;
  bool refused = false;
};

// A handle on one parsed or newly built document. Copies share the document: a parse through
// one copy is seen by all; Create and Release change only this handle.
//
// Parsing never loads anything from the network or from files besides the one named to Load,
// never resolves external entities and refuses documents with a document type declaration.
//
// Failures: LoadXml and Load answer false and never raise; the other operations raise XmlError
// (kResultInvalidPointer) on an empty handle and XmlError naming the value on an invalid
// expression or name, or on a failed save.
//
// Thread safety: handles on one document may be used on different threads at once; one handle
// object is not shared between threads without a lock.
class XmlDocument {
 public:
  XmlDocument() = default;

  // Drops the held document and starts a new one, with a root element named `rootName` unless
  // that is empty. Validation on parse is off.
  void Create(std::string_view rootName = {});
  // Parses `text` (UTF-8; an encoding declaration is ignored) into the document, replacing its
  // content. False when the text is not well-formed (or not valid, while validation on parse is
  // on) and on an empty handle.
  bool LoadXml(std::string_view text);
  // Reads and parses the file at `path`. False when it cannot be read, parsed or validated.
  bool Load(const std::string& path);
  // Writes the document, indented, to `path`. With a stylesheet text the document is first
  // transformed through it and the output's declaration names UTF-8; false when the stylesheet
  // does not parse (nothing is written). Raises when the transform or the write fails, and when
  // the stylesheet's output has no XML declaration.
  bool Save(const std::string& path, std::string_view stylesheet = {});
  // The document element; an empty element when there is none.
  XmlElement GetRoot() const;
  XmlElement GetChild(std::string_view xpath) const;
  XmlNodeList GetChildren(std::string_view xpath) const;
  // Drops the document; the handle becomes empty. Elements taken from it stay usable.
  void Release();

  // The platform document's own settings and state, as validating callers use them.

  // True once Create made a document.
  bool IsValid() const { return slot_ != nullptr; }
  // The schemas that validate the document while it is parsed (validation on parse must be on).
  void SetSchemas(const XmlSchemaCache& schemas);
  void SetValidateOnParse(bool validate);
  // Kept for callers that switch it; external references are never resolved, whatever it says.
  void SetResolveExternals(bool resolve);
  XmlParseError GetParseError() const;
  // The XML text of the document's nodes, without declaration.
  std::string GetXml() const;

 private:
  detail::DocumentSlot& RequireSlot(const char* operation) const;
  bool Parse(std::string_view text, bool fromFile, const std::string& baseUrl);

  std::shared_ptr<detail::DocumentSlot> slot_;
};

// True when `text` reads as a whole document: what a writer checks before it hands a text on
// whose values came from outside (a control character or a byte that is no UTF-8 would leave
// the whole document unreadable to its reader).
bool IsReadableXml(std::string_view text);

}  // namespace xml
