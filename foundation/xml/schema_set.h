#pragma once

#include <map>
#include <memory>
#include <string>

struct _xmlDoc;
struct _xmlSchema;

namespace xml::detail {

// One compiled schema together with the document it was compiled from.
class CompiledSchema {
 public:
  CompiledSchema(_xmlSchema* schema, _xmlDoc* source) : schema_(schema), source_(source) {}
  ~CompiledSchema();
  CompiledSchema(const CompiledSchema&) = delete;
  CompiledSchema& operator=(const CompiledSchema&) = delete;
  _xmlSchema* Schema() const { return schema_; }

 private:
  _xmlSchema* schema_;
  _xmlDoc* source_;
};

// The schemas of one XmlSchemaCache by target namespace (internal to the XML layer).
struct SchemaSet {
  std::map<std::string, std::shared_ptr<CompiledSchema>> byNamespace;
};

// Validates `doc` against the schema kept for its root element's namespace. False, with the
// first reason and its line, when it is not valid or no schema is kept for that namespace.
bool ValidateDocument(const SchemaSet& schemas, _xmlDoc* doc, std::string& reason, int& line);

}  // namespace xml::detail
