#pragma once

#include <string>

// One language the console knows: found on disk, or the built-in English.
struct LanguageRegistryCard {
  std::string displayName;   // the language file's "write" attribute
  std::string languageName;  // its "name" attribute; never empty
  std::string filePath;      // the language file; empty for the built-in English
  bool loaded = false;       // its files have been read into the language set
  std::string eventFilePath;         // the matching event-text file; empty when none
  std::string toolkitResourcePath;   // the UI kit's resource file, set on the first load
};
