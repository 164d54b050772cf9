/*
 * Compiles schemas from text and validates documents against the one registered for their root
 * element's namespace. Add parses the text, compiles the tree and stores both together in the
 * shared set; ValidateDocument looks the schema up there and runs it. Both collect errors through
 * KeepFirst and hold an ExternalLoadRefusal while libxml2 works.
 */
#include "foundation/xml/schema_cache.h"

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include "foundation/xml/schema_set.h"
#include "foundation/xml/xml_error.h"
#include "platform/wire/xml/parsing.h"

namespace xml {
namespace detail {
namespace {

// Keeps the first error a schema parser or validator reports.
struct FirstError {
  std::string reason;
  int line = 0;
};

// A non-empty reason marks the slot as taken, so later errors, often mere consequences of the
// first, are ignored.
void KeepFirst(void* data, xmlErrorPtr error) {
  auto* first = static_cast<FirstError*>(data);
  if (!first->reason.empty() || error == nullptr) return;
  first->reason = error->message != nullptr ? error->message : "unknown error";
  while (!first->reason.empty() &&
         (first->reason.back() == '\n' || first->reason.back() == '\r')) {
    first->reason.pop_back();
  }
  first->line = error->line;
}

}  // namespace

CompiledSchema::~CompiledSchema() {
  // The compiled schema refers to nodes of its source document, so it is freed first.
  xmlSchemaFree(schema_);
  xmlFreeDoc(source_);
}

bool ValidateDocument(const SchemaSet& schemas, xmlDoc* doc, std::string& reason, int& line) {
  xmlNode* root = xmlDocGetRootElement(doc);
  // Stays empty for a root without a namespace, which matches a schema added under "".
  std::string rootNamespace;
  if (root != nullptr && root->ns != nullptr && root->ns->href != nullptr) {
    rootNamespace = reinterpret_cast<const char*>(root->ns->href);
  }
  auto found = schemas.byNamespace.find(rootNamespace);
  if (found == schemas.byNamespace.end()) {
    reason = "no schema is known for the namespace '" + rootNamespace + "' of the root element";
    line = root != nullptr ? static_cast<int>(xmlGetLineNo(root)) : 0;
    return false;
  }
  // Validation can load too: a document may name schemas in its own schemaLocation attributes.
  ExternalLoadRefusal refusal;
  xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(found->second->Schema());
  if (context == nullptr) {
    reason = "no schema validator could be created";
    line = 0;
    return false;
  }
  FirstError first;
  xmlSchemaSetValidStructuredErrors(context, KeepFirst, &first);
  const int result = xmlSchemaValidateDoc(context, doc);
  xmlSchemaFreeValidCtxt(context);
  // Zero alone means valid; libxml2 returns a positive code for an invalid document and -1 for an
  // internal error, which may come without a message.
  if (result == 0) return true;
  reason = first.reason.empty() ? "the document does not match its schema" : first.reason;
  line = first.line;
  return false;
}

}  // namespace detail

uint32_t XmlSchemaCache::Create() {
  // Only this handle moves to the new set; copies made earlier keep the old one.
  set_ = std::make_shared<detail::SchemaSet>();
  return kResultOk;
}

void XmlSchemaCache::Add(std::string_view namespaceUri, std::string_view schemaText) {
  if (set_ == nullptr) RaiseEmptyHandle("XmlSchemaCache::Add");
  detail::ParseOutcome parsed =
      detail::ParseText(schemaText, detail::TextEncoding::kUtf8, nullptr);
  if (parsed.doc == nullptr) {
    throw XmlError(kResultFail, "the schema for the namespace '" + std::string(namespaceUri) +
                                    "' is not XML: " + parsed.reason + " (line " +
                                    std::to_string(parsed.line) + ")");
  }
  // The refusal inside ParseText ended with that call, and includes and imports are resolved
  // during compilation.
  detail::ExternalLoadRefusal refusal;
  xmlSchemaParserCtxtPtr context = xmlSchemaNewDocParserCtxt(parsed.doc);
  if (context == nullptr) {
    // xmlSchemaNewDocParserCtxt leaves the document with the caller, so each failure path frees it
    // until CompiledSchema takes it over.
    xmlFreeDoc(parsed.doc);
    throw XmlError(kResultOutOfMemory, "no schema parser could be created");
  }
  detail::FirstError first;
  xmlSchemaSetParserStructuredErrors(context, detail::KeepFirst, &first);
  xmlSchemaPtr schema = xmlSchemaParse(context);
  xmlSchemaFreeParserCtxt(context);
  if (schema == nullptr) {
    xmlFreeDoc(parsed.doc);
    throw XmlError(kResultFail, "the schema for the namespace '" + std::string(namespaceUri) +
                                    "' does not compile: " + first.reason + " (line " +
                                    std::to_string(first.line) + ")");
  }
  // The entry is written only once compilation has succeeded, so a failed Add leaves an earlier
  // schema for the namespace in place. Copies of this handle see the change.
  set_->byNamespace[std::string(namespaceUri)] =
      std::make_shared<detail::CompiledSchema>(schema, parsed.doc);
}

}  // namespace xml
