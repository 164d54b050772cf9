#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/services/options/base_configuration_options.h"
#include "foundation/memory/shared_ptr.h"

// The history section (element "history"): the texts recently entered in the console's input
// boxes, combo boxes, file selectors and dialogs, one list per history name that the caller
// chooses, most recent first, at most 10 texts each.
class OptionsHistory : public BaseConfigurationOptions {
 public:
  using HistoryList = std::vector<std::string>;
  static constexpr std::size_t kMaxValues = 10;

  OptionsHistory() = default;

  std::string GetSectionName() const override { return "history"; }
  // Reads each "key" and its "value" texts (trimmed, empty ones skipped), keeping the file's
  // order and, beyond 10 texts, the first 10.
  bool Load(const xml::XmlElement& element) override;
  // One "key" per history with one "value" child per text, each text in a CDATA section.
  bool Save(const xml::XmlElement& parent) const override;
  // The table starts empty; nothing to put in place.
  void SetDefaults() override {}

  // The list kept for `name`, shared (later additions show in it); empty when the name has none.
  virtual SharedPtr<HistoryList> GetHistory(const std::string& name) const;
  // Puts `value` at the front of the list of `name` unless its trimmed text is empty, it holds a
  // control character the file cannot keep, or the list already holds that text ignoring case
  // (which then keeps its place); the list keeps its first 10 texts. The value is stored
  // untrimmed.
  virtual void AddHistoryValue(const std::string& name, const std::string& value);

 private:
  std::map<std::string, SharedPtr<HistoryList>> histories_;
};
