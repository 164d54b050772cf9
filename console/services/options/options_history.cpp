#include "console/services/options/options_history.h"

#include <algorithm>

#include "console/services/options/option_attributes.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// A control character other than tab and line ends, which no XML text holds: the file with it
// would not read back, and every setting in it would be put aside.
bool HoldsControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
  });
}

}  // namespace

bool OptionsHistory::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  const xml::XmlNodeList keys = element.GetChildren("key");
  for (int k = 0; k < keys.GetCount(); ++k) {
    const xml::XmlElement key = keys.GetItem(k);
    const std::string name = key.GetAttribute("name", "");
    const xml::XmlNodeList values = key.GetChildren("value");
    // Last value first, so that each goes to the front and the file's order is kept.
    for (int v = values.GetCount() - 1; v >= 0; --v) {
      const std::string text = TrimWhiteSpace(values.GetItem(v).GetText());
      if (!text.empty()) AddHistoryValue(name, text);
    }
  }
  return true;
}

bool OptionsHistory::Save(const xml::XmlElement& parent) const {
  xml::XmlElement section = AppendSectionElement(parent);
  if (!section.IsValid()) return true;
  for (const auto& [name, list] : histories_) {
    xml::XmlElement key = section.AppendChild("key");
    if (!SetTextAttribute(key, "name", name)) continue;
    for (const std::string& text : *list) key.AppendChild("value").AppendCData(text);
  }
  return true;
}

SharedPtr<OptionsHistory::HistoryList> OptionsHistory::GetHistory(const std::string& name) const {
  const auto found = histories_.find(name);
  return found == histories_.end() ? SharedPtr<HistoryList>() : found->second;
}

void OptionsHistory::AddHistoryValue(const std::string& name, const std::string& value) {
  const std::string trimmed = TrimWhiteSpace(value);
  if (trimmed.empty() || HoldsControlCharacter(value)) return;
  const auto found = histories_.find(name);
  if (found == histories_.end()) {
    histories_[name] = SharedPtr<HistoryList>(new HistoryList{value});
    return;
  }
  HistoryList& list = *found->second;
  const bool known = std::any_of(list.begin(), list.end(), [&](const std::string& text) {
    return EqualsIgnoringCase(text, trimmed);
  });
  if (known) return;
  list.insert(list.begin(), value);
  if (list.size() > kMaxValues) list.resize(kMaxValues);
}
