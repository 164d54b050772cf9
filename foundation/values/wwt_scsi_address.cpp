#include "foundation/values/wwt_scsi_address.h"

#include <vector>

#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"

namespace {

uint8_t FieldOf(std::string_view text) { return static_cast<uint8_t>(StrToInt(text, 0)); }

// The non-empty pieces of `text` between commas.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

}  // namespace

std::string WWTSCSIAddress::GetValueText() const {
  if (IsEmpty()) return TranslateValueText("IDS_ISCSI_ADDRESS_UNKNOWN");
  return std::to_string(adapter_) + ", " + std::to_string(bus_) + ", " + std::to_string(target_) +
         ", " + std::to_string(lun_);
}

bool WWTSCSIAddress::CheckCondition(const IWizardCondition&, IWizardExecutionContext&) const {
  return false;
}

bool WWTSCSIAddress::IsEmpty() const {
  return adapter_ == kUnknown && bus_ == kUnknown && target_ == kUnknown && lun_ == kUnknown;
}

bool WWTSCSIAddress::Matches(const WWTSCSIAddress& pattern, bool wildcard) const {
  if (IsEmpty() && pattern.IsEmpty()) return true;
  const uint8_t mine[] = {adapter_, bus_, target_, lun_};
  const uint8_t theirs[] = {pattern.adapter_, pattern.bus_, pattern.target_, pattern.lun_};
  for (int i = 0; i < 4; ++i) {
    if (mine[i] != theirs[i] && !(wildcard && theirs[i] == kUnknown)) return false;
  }
  return true;
}

void WWTSCSIAddress::SetFromTexts(std::string_view adapter, std::string_view bus,
                                  std::string_view target, std::string_view lun) {
  adapter_ = FieldOf(adapter);
  bus_ = FieldOf(bus);
  target_ = FieldOf(target);
  lun_ = FieldOf(lun);
}

WWTSCSIAddress WWTSCSIAddress::ParseSCSIAddress(std::string_view text) {
  WWTSCSIAddress parsed;
  const std::vector<std::string_view> tokens = Tokens(text);
  uint8_t* fields[] = {&parsed.adapter_, &parsed.bus_, &parsed.target_, &parsed.lun_};
  for (std::size_t i = 0; i < tokens.size() && i < 4; ++i) {
    const bool anyLun = i == 3 && TrimWhiteSpace(tokens[i]) == "*";
    *fields[i] = anyLun ? kUnknown : FieldOf(tokens[i]);
  }
  return parsed;
}
