#pragma once

#include <map>
#include <string>
#include <string_view>

namespace xml {
class XmlDocument;
}

// The phrase table of one language: message key to phrase (keys compared case-sensitively) and
// the language's name, read from a language file validated against the language schema:
//
//   <Language name="de-de" write="Deutsch">
//     <Phrase ID="IDS_CTX_MENU_REFRESH">Aktualisieren</Phrase>
//     ...
//   </Language>
//
// Phrases are kept verbatim; the first phrase of a key wins. A table belongs to one thread at a
// time.
class CXMLLanguage {
 public:
  // Results of the loading operations.
  static constexpr int kLoaded = 0;
  static constexpr int kNoDocument = 2;   // the document or the schema cache cannot be made
  static constexpr int kNotLoaded = 4;    // the text did not load or did not validate
  static constexpr int kNoRoot = 5;       // the document has no root element
  static constexpr int kNoSchema = 10;    // no schema was given, or the cache refused it
  static constexpr int kUnnamed = -1;     // the root's "name" attribute is empty

  CXMLLanguage() = default;
  CXMLLanguage(const CXMLLanguage&) = delete;
  CXMLLanguage& operator=(const CXMLLanguage&) = delete;

  // Loads and validates the file at `path` against `schema` (the schema document; null for
  // none) and reads it; a file that does not load is logged with the parser's reason.
  int LoadFile(const std::string& path, const xml::XmlDocument* schema);
  // The same for a language held in memory.
  int LoadLanguageFromString(std::string_view text, const xml::XmlDocument* schema);
  // Takes the language name and the phrases of a loaded document.
  int ReadDocument(const xml::XmlDocument& document);

  // Stores the pair unless the key is already present.
  void AddPhrase(const std::string& key, const std::string& text);
  // Adds every pair of `other` whose key this table lacks.
  void Merge(const CXMLLanguage& other);
  // True and the phrase when the key is present; false and the empty text otherwise.
  bool Lookup(const std::string& key, std::string& text) const;
  const std::string& GetName() const { return name_; }

  // Prepares `document` to validate against `schema` while it is parsed: kLoaded when it does,
  // kNoSchema without a usable schema, kNoDocument when the schema cache cannot be made.
  static int PrepareValidation(const xml::XmlDocument* schema, xml::XmlDocument& document);

 private:
  // Loads `text` (a file when `fromFile`) into a document validating against `schema`.
  int Load(std::string_view source, bool fromFile, const xml::XmlDocument* schema);

  std::map<std::string, std::string> phrases_;
  std::string name_;
};
