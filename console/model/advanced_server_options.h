#pragma once

#include <map>
#include <string>

// A server's advanced options, one text per option index, as the server options dialog and the
// refresh read them with "getSrvOptionsParam". Which index is which option belongs to the
// controller's option table; this record only keeps the texts. A plain value; no lock.
class AdvancedServerOptions {
 public:
  // The index of "DefaultStoragePoolPath", the folder where new images go by default.
  static constexpr int kDefaultStoragePoolPath = 26;

  AdvancedServerOptions() = default;
  AdvancedServerOptions(const AdvancedServerOptions&) = default;
  AdvancedServerOptions& operator=(const AdvancedServerOptions&) = default;

  // The option's text; empty for an option never set.
  std::string GetValue(int index) const;
  void SetValue(int index, std::string value) { values_[index] = std::move(value); }
  // The option's text equals `text`, ignoring case.
  bool IsSameValue(int index, const std::string& text) const;
  // Stores the text of "Value" under the reply's "response" as option `index`; a reply that does
  // not parse, or has no "response", stores an empty text.
  void SetFromReply(int index, const std::string& replyBody);
  // The server's default storage pool folder; empty when the refresh has not set it.
  std::string GetDefaultStoragePoolPath() const { return GetValue(kDefaultStoragePoolPath); }
  // Every option set, by index.
  const std::map<int, std::string>& GetValues() const { return values_; }

 private:
  std::map<int, std::string> values_;
};
