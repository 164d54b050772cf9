// The layer over libxml2 that the header's XML store and the typed elements use: loading and
// crash-safe saving of a document, parsing from memory, XPath queries with printf-style
// arguments, and vectors of nodes. It keeps no state and takes no lock: every call is made
// under the lock of the header document that owns the XML document. Documents never load
// external entities, DTDs or anything from the network; a document with a DTD is refused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "mirror_plugin/runtime/growable_array.h"

struct _xmlDoc;
struct _xmlNode;

namespace duplane {

using XmlDoc = _xmlDoc;
using XmlNode = _xmlNode;

// Nodes of a query result or a collection, in document order. The array comes from the default
// allocator.
using XmlNodeVector = GrowableArray<XmlNode*>;

struct XmlDocFree {
  void operator()(XmlDoc* document) const;
};
using XmlDocPtr = std::unique_ptr<XmlDoc, XmlDocFree>;

// Parses a document from memory, ignoring zero bytes behind its end (a saved file is padded to
// whole pages) and dropping ignorable blanks. Null (errno EILSEQ) when it is not well-formed,
// has a DTD, or lies beyond the bounds of the tree's XML reader (xml::detail::kMaxTextBytes,
// kMaxAttributesPerElement); such a refusal is written to the trace log with the bound it broke.
XmlDocPtr ParseXmlDocument(const void* data, size_t size);

// Loads the header file at the Windows path `path`, open sharing delete while it is read, so that
// a save's rename over it never fails for it. A missing file whose save was interrupted
// ("path.tmp" left) is completed first. Null (errno set) when the file cannot be read or parsed.
XmlDocPtr LoadXmlDocument(const char* path);

// Saves crash-safe: the document goes to "path.tmp" (write-through, padded with zeros to whole
// memory pages), which then replaces the file at `path` in one rename and the folder is flushed.
// Saves of one path in this process take turns; the temporary file admits no other open while it
// is written, so a save of another process fails rather than mixing into it. Returns the bytes
// written or -1 with errno; a failure leaves the previous file in place.
long SaveXmlDocument(XmlDoc* document, const char* path);

// The document's text as saved (UTF-8, with the declaration, indented), without padding.
std::string SerializeXmlDocument(XmlDoc* document);

// A new document: XML version "1.0" with the root element `header`.
XmlDocPtr NewHeaderXmlDocument();

// Evaluates the XPath expression made from `format` and its arguments with `context` as context
// node (null for absolute expressions) and puts the nodes found into `out` (emptied first).
// 0, or -1 with errno when the expression cannot be made or evaluated. Texts that come from
// outside go in as XPathLiteral values, never spliced into a quoted string.
int XmlQuery(XmlDoc* document, XmlNode* context, XmlNodeVector& out, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// `text` as an XPath string literal that matches exactly that text: quoted with " or ', or a
// concat() of both kinds when it holds both quote characters.
std::string XPathLiteral(std::string_view text);

}  // namespace duplane
