// A language for tests of a language switch: every text of the built-in English with a mark
// before it, under another language name, written as a language file into a folder.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "build_tree_paths.h"

namespace localization_testing {

// Writes `folder`/Language_<name>.xml: the English file renamed to `name` ("de-de") with the
// display name `displayName`, each phrase's text preceded by `mark`. False when the English
// file cannot be read.
inline bool WriteMarkedLanguage(const std::string& folder, const std::string& name,
                                const std::string& displayName, const std::string& mark) {
  std::ifstream builtIn(LUMIVANE_SOURCE_DIR "/resources/localization/language_en-us.xml");
  std::string text((std::istreambuf_iterator<char>(builtIn)), std::istreambuf_iterator<char>());
  const std::string english = "name=\"en-us\" write=\"English\"";
  const std::size_t header = text.find(english);
  if (header == std::string::npos) return false;
  text.replace(header, english.size(), "name=\"" + name + "\" write=\"" + displayName + "\"");
  for (std::size_t at = text.find("\">", text.find("<Phrase")); at != std::string::npos; at = text.find("<Phrase", at)) {
    const std::size_t open = text.find("\">", at);
    if (open == std::string::npos) break;
    text.insert(open + 2, mark);
    at = open + 2;
  }
  std::ofstream(folder + "/Language_" + name + ".xml") << text;
  return true;
}

}  // namespace localization_testing
