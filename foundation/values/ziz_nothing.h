#pragma once

#include <string>
#include <string_view>

#include "foundation/values/ziz_type.h"

// The value of a parameter that has none: always empty, equal only to the empty text, never
// saved, and deaf to SetValueText.
class ZIZNothing : public ZIZType {
 public:
  ZIZNothing() = default;
  ~ZIZNothing() override = default;

  std::string GetValueText() const override { return {}; }
  // Always false.
  bool CheckCondition(const IWizardCondition& condition,
                      IWizardExecutionContext& context) const override;
  bool IsEqualToText(std::string_view text) const override { return text.empty(); }
  void SetValueText(std::string_view) override {}
  std::string GetTypeName() const override { return {}; }
  bool IsEmpty() const override { return true; }

  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement&) override { return true; }
  void WriteText(const xml::XmlElement&) const override {}
  std::string GetText() const override { return {}; }
};
