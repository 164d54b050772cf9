/*
 * Fills a phrase table from XML and answers lookups in it. Both public loaders go through Load,
 * which prepares a validating document, parses the source and hands the result to ReadDocument;
 * the first step that fails decides the code. A failed load leaves the name and phrases as they
 * were.
 */
#include "console/services/localization/xml_language.h"

#include "console/services/log_manager.h"
#include "foundation/xml/document.h"
#include "foundation/xml/node_list.h"
#include "foundation/xml/schema_cache.h"

int CXMLLanguage::LoadFile(const std::string& path, const xml::XmlDocument* schema) {
  return Load(path, true, schema);
}

int CXMLLanguage::LoadLanguageFromString(std::string_view text, const xml::XmlDocument* schema) {
  return Load(text, false, schema);
}

int CXMLLanguage::PrepareValidation(const xml::XmlDocument* schema, xml::XmlDocument& document) {
  if (schema == nullptr || !schema->IsValid()) return kNoSchema;
  xml::XmlSchemaCache schemas;
  document.Create();
  if (schemas.Create() != xml::kResultOk) return kNoDocument;
  try {
    // A refused schema is reported by an exception, which is turned into a code here so that
    // callers handle one kind of failure.
    schemas.Add("", schema->GetXml());
  } catch (const xml::XmlError&) {
    return kNoSchema;
  }
  document.SetSchemas(schemas);
  // Must be set before the parse: a text that breaks the schema then fails to load and ends as
  // kNotLoaded.
  document.SetValidateOnParse(true);
  document.SetResolveExternals(true);
  return kLoaded;
}

int CXMLLanguage::Load(std::string_view source, bool fromFile, const xml::XmlDocument* schema) {
  xml::XmlDocument document;
  const int prepared = PrepareValidation(schema, document);
  if (prepared != kLoaded) return prepared;
  const bool loaded = fromFile ? document.Load(std::string(source)) : document.LoadXml(source);
  if (!loaded) {
    const xml::XmlParseError error = document.GetParseError();
    const std::string line = std::to_string(error.line);
    if (fromFile) {
      // A string_view need not end in a null character, so the path is copied before c_str() is
      // passed on.
      const std::string path(source);
      GetLogManager().LogError(0, "CXMLLanguage::LoadFile FAILED! Reason=%s, line=%s, file=%s",
                               error.reason.c_str(), line.c_str(), path.c_str());
    } else {
      GetLogManager().LogError(0, "LoadLanguageFromString FAILED! Reason=%s, line=%s",
                               error.reason.c_str(), line.c_str());
    }
    return kNotLoaded;
  }
  return ReadDocument(document);
}

int CXMLLanguage::ReadDocument(const xml::XmlDocument& document) {
  const xml::XmlElement root = document.GetRoot();
  if (!root.IsValid()) return kNoRoot;
  const std::string name = root.GetAttribute("name", "");
  if (name.empty()) return kUnnamed;
  // Loading into a filled table replaces its name but keeps the earlier phrases.
  name_ = name;
  const xml::XmlNodeList phrases = root.GetChildren("Phrase");
  for (int i = 0; i < phrases.GetCount(); ++i) {
    const xml::XmlElement phrase = phrases.GetItem(i);
    AddPhrase(phrase.GetAttribute("ID", ""), phrase.GetText());
  }
  return kLoaded;
}

void CXMLLanguage::AddPhrase(const std::string& key, const std::string& text) {
  // emplace leaves an existing entry alone, which is what makes the first phrase of a key win.
  phrases_.emplace(key, text);
}

void CXMLLanguage::Merge(const CXMLLanguage& other) {
  for (const auto& [key, text] : other.phrases_) phrases_.emplace(key, text);
}

bool CXMLLanguage::Lookup(const std::string& key, std::string& text) const {
  const auto found = phrases_.find(key);
  if (found == phrases_.end()) {
    text.clear();
    return false;
  }
  text = found->second;
  return true;
}
