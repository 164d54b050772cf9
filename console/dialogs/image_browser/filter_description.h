#pragma once

#include <set>
#include <string>

// The file filter of a wizard's file selector: the image-folder names (aliases) and the file
// extensions (".img", dot included) the browser shows. An empty set restricts nothing;
// comparisons are exact and case-sensitive. UI thread.
class FilterDescription {
 public:
  // Adding a text twice keeps one.
  void AddAlias(const std::string& alias) { aliases_.insert(alias); }
  void AddExtension(const std::string& extension) { extensions_.insert(extension); }
  bool IsAliasAccepted(const std::string& alias) const { return Accepts(aliases_, alias); }
  bool IsExtensionAccepted(const std::string& extension) const {
    return Accepts(extensions_, extension);
  }

 private:
  static bool Accepts(const std::set<std::string>& set, const std::string& text) {
    return set.empty() || set.count(text) != 0;
  }
  std::set<std::string> aliases_;
  std::set<std::string> extensions_;
};
