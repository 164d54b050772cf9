/*
 * Gives each localization test a folder of its own and the objects a manager works on.
 * LanguageFile builds a file's text, Write stores it, and Environment joins the folder, language
 * set and options for a manager. The destructor removes the folder with all its files.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "console/services/localization/localization_manager.h"
#include "console/services/localization/xml_language_set.h"
#include "console/services/options/options_application.h"
#include "platform/ui/xml_resources/xml_resource_manager.h"

namespace localization_testing {

// A language file's text with the given phrases.
inline std::string LanguageFile(const std::string& name, const std::string& display,
                                const std::map<std::string, std::string>& phrases) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language name=\"" + name +
                     "\" write=\"" + display + "\">\n";
  // Names and phrases are inserted without escaping, so callers write &amp; themselves. The map
  // cannot hold a key twice; tests of repeated keys use a raw literal.
  for (const auto& [key, phrase] : phrases) {
    text += "  <Phrase ID=\"" + key + "\">" + phrase + "</Phrase>\n";
  }
  return text + "</Language>\n";
}

// A localisations folder of the test's own, with the language set and application options a
// manager works on.
class LocalizationFolderTest : public ::testing::Test {
 protected:
  LocalizationFolderTest() {
    static std::atomic<int> counter{0};
    // The process id separates programs running at once, the counter the fixtures within one.
    folder_ = std::filesystem::temp_directory_path() /
              ("localizations-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder_);
  }
  ~LocalizationFolderTest() override {
    // The kit's resource manager is process-wide and would otherwise carry this test's language
    // into the next.
    ui::CloseResourceManager();
    std::filesystem::remove_all(folder_);
  }

  // Ends in a slash, so file names are appended directly.
  std::string Folder() const { return folder_.string() + "/"; }
  std::string Write(const std::string& name, const std::string& content) const {
    const auto path = folder_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  LocalizationManager::Environment Environment() {
    return {Folder(), &languageSet_, &application_};
  }

  CXMLLanguageSet languageSet_;
  OptionsApplication application_;

 private:
  std::filesystem::path folder_;
};

}  // namespace localization_testing
