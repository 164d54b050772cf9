#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/services/localization/xml_language.h"
#include "foundation/memory/shared_ptr.h"

// The loaded languages, one of them current. Languages are only ever added (a second file of a
// language already held adds the keys that language lacks); the first language added becomes
// current until another is selected. The console keeps one set for its own texts; each console
// plug-in keeps one for its own. A set belongs to the user-interface thread.
class CXMLLanguageSet {
 public:
  CXMLLanguageSet() = default;
  CXMLLanguageSet(const CXMLLanguageSet&) = delete;
  CXMLLanguageSet& operator=(const CXMLLanguageSet&) = delete;

  // Reads a language file (CXMLLanguage::LoadFile) and adds or merges it; its code otherwise.
  int LoadFile(const std::string& path, const xml::XmlDocument* schema);
  int LoadLanguageFromString(std::string_view text, const xml::XmlDocument* schema);
  // Loads every "*.xml" file of `folder`: 0 when all loaded, 1 when some did, -1 when none did
  // or none is there.
  int LoadFolder(const std::string& folder, const xml::XmlDocument* schema);

  // Makes the language named `name` (case counts) current; false, and nothing changes, when no
  // such language is held.
  bool SelectLanguage(const std::string& name);
  // Lookup in the current language only; false without one.
  bool Lookup(const std::string& key, std::string& text) const;
  // The current language's phrase; empty when it has none.
  std::string GetPhrase(const std::string& key) const;
  // Replaces `names` by the held language names, the last in the set's order first.
  void GetLanguageNames(std::vector<std::string>& names) const;
  const std::string& GetCurrentName() const { return currentName_; }

 private:
  int Add(SharedPtr<CXMLLanguage> table, int code);

  std::string currentName_;
  CXMLLanguage* current_ = nullptr;
  std::map<std::string, SharedPtr<CXMLLanguage>> tables_;
};
