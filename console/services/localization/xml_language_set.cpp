/*
 * Keeps one phrase table for each language name and answers from the current one. A load fills a
 * fresh table and passes it to Add with its code, so a failed load does not touch the tables held.
 * current_ is a plain pointer into tables_ and stays good because no method here removes or
 * replaces a table.
 */
#include "console/services/localization/xml_language_set.h"

#include "platform/os/file_system.h"

int CXMLLanguageSet::LoadFile(const std::string& path, const xml::XmlDocument* schema) {
  SharedPtr<CXMLLanguage> table(new CXMLLanguage);
  const int code = table->LoadFile(path, schema);
  return Add(table, code);
}

int CXMLLanguageSet::LoadLanguageFromString(std::string_view text,
                                            const xml::XmlDocument* schema) {
  SharedPtr<CXMLLanguage> table(new CXMLLanguage);
  const int code = table->LoadLanguageFromString(text, schema);
  return Add(table, code);
}

int CXMLLanguageSet::Add(SharedPtr<CXMLLanguage> table, int code) {
  if (code != CXMLLanguage::kLoaded) return code;
  const auto held = tables_.find(table->GetName());
  if (held != tables_.end()) {
    // Merged, not swapped, so current_ stays valid if it points at this table.
    held->second->Merge(*table);
    return CXMLLanguage::kLoaded;
  }
  // The pointer outlives `table`, since the map's shared handle keeps the object.
  CXMLLanguage* added = table.Get();
  tables_.emplace(table->GetName(), table);
  if (current_ == nullptr) {
    current_ = added;
    currentName_ = added->GetName();
  }
  return CXMLLanguage::kLoaded;
}

int CXMLLanguageSet::LoadFolder(const std::string& folder, const xml::XmlDocument* schema) {
  std::vector<os::DirectoryEntry> entries;
  os::ListFolder(folder, "*.xml", &entries);
  int loaded = 0;
  int failed = 0;
  for (const os::DirectoryEntry& entry : entries) {
    if (entry.info.directory) continue;
    const std::string separator = !folder.empty() && folder.back() == '/' ? "" : "/";
    (LoadFile(folder + separator + entry.name, schema) == CXMLLanguage::kLoaded ? loaded : failed)++;
  }
  // Tested first, so a folder without any match gives -1 and not the 0 of a full success.
  if (loaded == 0) return -1;
  return failed == 0 ? 0 : 1;
}

bool CXMLLanguageSet::SelectLanguage(const std::string& name) {
  const auto found = tables_.find(name);
  if (found == tables_.end()) return false;
  current_ = found->second.Get();
  currentName_ = name;
  return true;
}

bool CXMLLanguageSet::Lookup(const std::string& key, std::string& text) const {
  if (current_ == nullptr) {
    text.clear();
    return false;
  }
  return current_->Lookup(key, text);
}

std::string CXMLLanguageSet::GetPhrase(const std::string& key) const {
  std::string text;
  // The result can be ignored because a miss clears the text; callers cannot tell a missing key
  // from an empty phrase.
  Lookup(key, text);
  return text;
}

void CXMLLanguageSet::GetLanguageNames(std::vector<std::string>& names) const {
  names.clear();
  // Inserting at the front reverses the map's order: de-de, fr-fr is returned as fr-fr, de-de.
  for (const auto& entry : tables_) names.insert(names.begin(), entry.first);
}
