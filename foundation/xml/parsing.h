#pragma once

#include <string>
#include <string_view>

struct _xmlDoc;

namespace xml::detail {

// What a parse gave: the document (owned by the caller; null on failure) and, on failure, the
// reason and the line the parser stopped at (0 when unknown).
struct ParseOutcome {
  _xmlDoc* doc = nullptr;
  std::string reason;
  int line = 0;
};

// How the text's own encoding declaration is treated.
enum class TextEncoding {
  kUtf8,      // the text is already UTF-8 (a program's own string); a declaration is ignored
  kDeclared,  // bytes as read from a file; the declaration (or UTF-8 by default) decides
};

// Parses XML with the layer's one safe setting: nothing is loaded from the network or from
// files, external entities are never resolved, and a document that carries a document type
// declaration is refused (it could only serve entity tricks; no document of the suite has one).
// Blank-only text between elements is dropped. Never raises.
ParseOutcome ParseText(std::string_view text, TextEncoding encoding, const char* baseUrl);

// While one of these lives on a thread, every attempt of the XML library on that thread to load
// an external resource (entity, DTD, schema include, stylesheet import) is refused. Parses of the
// layer hold one; other users of the library in the process are not affected.
class ExternalLoadRefusal {
 public:
  ExternalLoadRefusal();
  ~ExternalLoadRefusal();
  ExternalLoadRefusal(const ExternalLoadRefusal&) = delete;
  ExternalLoadRefusal& operator=(const ExternalLoadRefusal&) = delete;
};

}  // namespace xml::detail
