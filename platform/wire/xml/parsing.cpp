#include "platform/wire/xml/parsing.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace xml::detail {
namespace {

thread_local int refusalDepth = 0;
xmlExternalEntityLoader previousLoader = nullptr;

xmlParserInputPtr RefusingLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
  if (refusalDepth > 0) return nullptr;
  return previousLoader(url, id, context);
}

void InstallLoaderOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(RefusingLoader);
  });
}

void RefuseDocumentType(void* userData, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* context = static_cast<xmlParserCtxtPtr>(userData);
  auto* outcome = static_cast<ParseOutcome*>(context->_private);
  if (outcome->reason.empty()) {
    outcome->fault = ParseFault::kRefused;
    outcome->reason = "a document type declaration is not accepted";
    outcome->line = xmlSAX2GetLineNumber(context);
  }
  xmlStopParser(context);
}

std::string TrimmedMessage(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The line of the first start tag with more than `limit` attributes, or 0 when there is none.
// Linear in the text: comments, CDATA sections, processing instructions and declarations are
// passed over whole, and an attribute counts at each '=' outside a quoted value (which is
// exact for every tag the XML library would read without fault).
int LineOfCrowdedElement(std::string_view text, std::size_t limit) {
  int line = 1;
  std::size_t at = 0;
  auto moveTo = [&](std::size_t stop) {
    line += static_cast<int>(std::count(text.begin() + at, text.begin() + stop, '\n'));
    at = stop;
  };
  auto movePast = [&](std::string_view end) {
    const std::size_t found = text.find(end, at);
    moveTo(found == std::string_view::npos ? text.size() : found + end.size());
  };
  while (at < text.size()) {
    const std::size_t open = text.find('<', at);
    if (open == std::string_view::npos) break;
    moveTo(open);
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      movePast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      movePast("]]>");
    } else if (rest.starts_with("<?")) {
      movePast("?>");
    } else if (rest.starts_with("<!") || rest.starts_with("</")) {
      movePast(">");
    } else {
      const int tagLine = line;
      std::size_t attributes = 0;
      char quote = 0;
      for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n') ++line;
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          if (++attributes > limit) return tagLine;
        } else if (c == '>') {
          ++at;
          break;
        }
      }
    }
  }
  return 0;
}

// Refuses a text beyond the bounds before the XML library reads it; true when it may be parsed.
bool WithinBounds(std::string_view text, ParseOutcome& outcome) {
  if (text.size() > kMaxTextBytes) {
    outcome.fault = ParseFault::kRefused;
    outcome.reason = "the text is " + std::to_string(text.size()) + " bytes long, more than the " +
                     std::to_string(kMaxTextBytes) + " bytes a document may have";
    return false;
  }
  if (const int line = LineOfCrowdedElement(text, kMaxAttributesPerElement); line != 0) {
    outcome.fault = ParseFault::kRefused;
    outcome.reason = "an element has more than " + std::to_string(kMaxAttributesPerElement) +
                     " attributes, the most one may have";
    outcome.line = line;
    return false;
  }
  return true;
}

}  // namespace

ExternalLoadRefusal::ExternalLoadRefusal() {
  InstallLoaderOnce();
  ++refusalDepth;
}

ExternalLoadRefusal::~ExternalLoadRefusal() { --refusalDepth; }

ParseOutcome ParseText(std::string_view text, TextEncoding encoding, const char* baseUrl) {
  static_assert(kMaxTextBytes <= static_cast<size_t>(INT_MAX), "the XML library takes an int length");
  ParseOutcome outcome;
  if (!WithinBounds(text, outcome)) return outcome;
  ExternalLoadRefusal refusal;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (context == nullptr) {
    outcome.fault = ParseFault::kMalformed;
    outcome.reason = "no parser could be created";
    return outcome;
  }
  context->_private = &outcome;
  context->sax->internalSubset = RefuseDocumentType;
  context->sax->serror = KeepQuiet;

  int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS;
  const char* declared = nullptr;
  if (encoding == TextEncoding::kUtf8) {
    options |= XML_PARSE_IGNORE_ENC;
    declared = "UTF-8";
  }
  xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), baseUrl,
                                    declared, options);
  bool failed = doc == nullptr || !context->wellFormed || !outcome.reason.empty();
  if (failed) {
    if (outcome.reason.empty()) {
      outcome.fault = ParseFault::kMalformed;
      const xmlError* error = xmlCtxtGetLastError(context);
      outcome.reason = error != nullptr ? TrimmedMessage(error->message) : "the text is not XML";
      outcome.line = error != nullptr ? error->line : 0;
      if (outcome.reason.empty()) outcome.reason = "the text is not XML";
    }
    if (doc != nullptr) xmlFreeDoc(doc);
  } else {
    outcome.doc = doc;
  }
  xmlFreeParserCtxt(context);
  return outcome;
}

void KeepQuiet(void*, xmlErrorPtr) {}

}  // namespace xml::detail
