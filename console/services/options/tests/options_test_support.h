#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/services/options/base_configuration_options.h"
#include "foundation/xml/document.h"

namespace options_testing {

// The root element of `text`; the test fails when it does not parse.
inline xml::XmlElement Parsed(const std::string& text) {
  xml::XmlDocument doc;
  doc.Create();
  EXPECT_TRUE(doc.LoadXml(text)) << doc.GetParseError().reason << " in " << text;
  return doc.GetRoot();
}

// The XML text that `section` writes under a fresh root, without the root.
inline std::string Saved(const BaseConfigurationOptions& section) {
  xml::XmlDocument doc;
  doc.Create("configuration");
  EXPECT_TRUE(section.Save(doc.GetRoot()));
  std::string text = doc.GetRoot().GetXml();
  if (text == "<configuration/>") return "";
  const std::string open = "<configuration>";
  const std::string close = "</configuration>";
  if (text.rfind(open, 0) == 0 && text.size() >= open.size() + close.size()) {
    text = text.substr(open.size(), text.size() - open.size() - close.size());
  }
  return text;
}

// Loads `section` from the element named by its section name in `text`.
inline void LoadFrom(BaseConfigurationOptions& section, const std::string& text) {
  EXPECT_TRUE(section.Load(Parsed(text)));
}

// A temporary folder removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("options-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path() const { return path_.string() + "/"; }
  std::string Write(const std::string& name, const std::string& content) const {
    const auto path = path_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string Read(const std::string& name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

 private:
  std::filesystem::path path_;
};

}  // namespace options_testing
