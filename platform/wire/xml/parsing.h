#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlError;

namespace xml::detail {

// A structured error handler that drops the library's messages: the layer reports its failures
// through its own results, never on standard error.
void KeepQuiet(void* context, _xmlError* error);

// What one parse takes on. No document of the suite comes near either bound; they keep a
// hostile text from costing the parser minutes, since the XML library's handling of one
// element's attributes grows with the square of their number. The length stays below the
// 10,000,000 bytes beyond which the library gives up on its own with a reason no reader
// understands.
inline constexpr std::size_t kMaxTextBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxAttributesPerElement = 512;

// Why a parse gave no document.
enum class ParseFault {
  kNone,
  kMalformed,  // the text is not well-formed XML
  kRefused,    // well-formed or not, the text is beyond what is accepted: a document type
               // declaration, more than kMaxTextBytes, an element over kMaxAttributesPerElement
};

// What a parse gave: the document (owned by the caller; null on failure) and, on failure, the
// fault, the reason and the line the parser stopped at (0 when unknown).
struct ParseOutcome {
  _xmlDoc* doc = nullptr;
  ParseFault fault = ParseFault::kNone;
  std::string reason;
  int line = 0;
};

// How the text's own encoding declaration is treated.
enum class TextEncoding {
  kUtf8,      // the text is already UTF-8 (a program's own string); a declaration is ignored
  kDeclared,  // bytes as read from a file; the declaration (or UTF-8 by default) decides
};

// Parses XML with the suite's one safe setting, for its own files as for text from outside (control
// replies, CIM requests): nothing is loaded from the network or from files, external entities
// are never resolved, and a document that carries a document type declaration is refused (it
// could only serve entity tricks; no document of the suite has one). A text over the bounds
// above is refused before the XML library sees it, in time that grows with its length only.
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
