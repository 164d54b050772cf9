/*
 * Parses XML text with libxml2 into a ParseOutcome and blocks external loading for as long as an
 * ExternalLoadRefusal lives on the thread. The library has one loader for the whole process, so a
 * wrapper is installed once and consults a per-thread counter: above zero it refuses, otherwise it
 * forwards to the loader that was there before. ParseText holds such a refusal while the parser
 * runs.
 */
#include "foundation/xml/parsing.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <mutex>

namespace xml::detail {
namespace {

// A counter and not a flag, because refusals nest: an inner one takes it from 1 to 2 and back to
// 1, and the outer one still holds.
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
    // Saved before the wrapper goes in, as the wrapper calls it. Running this twice would save the
    // wrapper as its own predecessor and make it recurse without end.
    previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(RefusingLoader);
  });
}

void RefuseDocumentType(void* userData, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* context = static_cast<xmlParserCtxtPtr>(userData);
  // ParseText stores its outcome in _private, the way for this callback to report back.
  auto* outcome = static_cast<ParseOutcome*>(context->_private);
  if (outcome->reason.empty()) {
    outcome->reason = "a document type declaration is not accepted";
    outcome->line = xmlSAX2GetLineNumber(context);
  }
  xmlStopParser(context);
}

void KeepQuiet(void*, xmlErrorPtr) {}

std::string TrimmedMessage(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

ExternalLoadRefusal::ExternalLoadRefusal() {
  InstallLoaderOnce();
  ++refusalDepth;
}

ExternalLoadRefusal::~ExternalLoadRefusal() { --refusalDepth; }

ParseOutcome ParseText(std::string_view text, TextEncoding encoding, const char* baseUrl) {
  ParseOutcome outcome;
  // The parser takes the length as an int.
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    outcome.reason = "the text is too long to parse (" + std::to_string(text.size()) + " bytes)";
    return outcome;
  }
  ExternalLoadRefusal refusal;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (context == nullptr) {
    outcome.reason = "no parser could be created";
    return outcome;
  }
  context->_private = &outcome;
  context->sax->internalSubset = RefuseDocumentType;
  context->sax->serror = KeepQuiet;

  int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS;
  const char* declared = nullptr;
  if (encoding == TextEncoding::kUtf8) {
    // A string that declares UTF-16 is still read as UTF-8 here.
    options |= XML_PARSE_IGNORE_ENC;
    declared = "UTF-8";
  }
  xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), baseUrl,
                                    declared, options);
  // The reason is tested too, so that a refused document type counts as failure whatever the
  // parser returned.
  bool failed = doc == nullptr || !context->wellFormed || !outcome.reason.empty();
  if (failed) {
    if (outcome.reason.empty()) {
      const xmlError* error = xmlCtxtGetLastError(context);
      outcome.reason = error != nullptr ? TrimmedMessage(error->message) : "the text is not XML";
      outcome.line = error != nullptr ? error->line : 0;
      // A message of line breaks alone trims to nothing; a failure must still carry a reason.
      if (outcome.reason.empty()) outcome.reason = "the text is not XML";
    }
    if (doc != nullptr) xmlFreeDoc(doc);
  } else {
    outcome.doc = doc;
  }
  // Freed last, because the error read above belongs to the context; the document does not and
  // outlives it.
  xmlFreeParserCtxt(context);
  return outcome;
}

}  // namespace xml::detail
