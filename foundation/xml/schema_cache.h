#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace xml {

namespace detail {
struct SchemaSet;
}

// A handle on a collection of XML schemas (XSD), compiled from texts held in memory, that
// validates documents while they are parsed (XmlDocument::SetSchemas). Copies share the
// collection. Nothing a schema names (includes, imports) is loaded from files or the network.
//
// Thread safety: a filled collection may validate on several threads at once; adding is not
// to race with validating.
class XmlSchemaCache {
 public:
  XmlSchemaCache() = default;

  // Drops any held collection and starts an empty one; returns kResultOk (never raises).
  uint32_t Create();
  // Compiles the schema `schemaText` and keeps it for documents whose root element is in
  // `namespaceUri` ("" for no namespace), replacing one kept for that namespace. Raises
  // XmlError on an empty handle and, naming the reason, when the schema does not compile.
  void Add(std::string_view namespaceUri, std::string_view schemaText);
  bool IsValid() const { return set_ != nullptr; }

  // Internal: the collection, null for an empty handle.
  const std::shared_ptr<detail::SchemaSet>& Set() const { return set_; }

 private:
  std::shared_ptr<detail::SchemaSet> set_;
};

}  // namespace xml
