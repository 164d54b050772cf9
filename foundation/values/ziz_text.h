#pragma once

#include <string>
#include <string_view>

#include "foundation/values/ziz_type.h"

// A text parameter, compared with or without regard to case (ASCII letters). Its display and
// command texts are the text itself; its type name is empty.
class ZIZText : public ZIZType {
 public:
  explicit ZIZText(bool caseSensitive = false) : caseSensitive_(caseSensitive) {}
  ZIZText(std::string_view text, bool caseSensitive)
      : caseSensitive_(caseSensitive), text_(text) {}
  ~ZIZText() override = default;
  ZIZText(const ZIZText&) = default;
  ZIZText& operator=(const ZIZText&) = default;

  std::string GetValueText() const override { return text_; }
  // A parameter holding "*" tests containment: every "*" is removed and Equal becomes "the text
  // contains the rest" (case counts, whatever the case rule says). More and Less compare both
  // texts as unsigned 64-bit numbers; Empty and NotEmpty test the text.
  bool CheckCondition(const IWizardCondition& condition,
                      IWizardExecutionContext& context) const override;
  // Equal under the value's case rule.
  bool IsEqualToText(std::string_view text) const override;
  void SetValueText(std::string_view text) override { text_ = text; }
  std::string GetTypeName() const override { return {}; }
  bool IsEmpty() const override { return text_.empty(); }

  bool Save(const xml::XmlElement& element) const override;
  // Empties the text, then takes the element's text when it can be read; answers whether it was.
  bool Load(const xml::XmlElement& element) override;
  void WriteText(const xml::XmlElement& element) const override;
  std::string GetText() const override { return text_; }

  void SetCaseSensitive(bool caseSensitive) { caseSensitive_ = caseSensitive; }
  void SetValue(std::string_view text) { text_ = text; }
  void Clear() { text_.clear(); }
  // Compares under this value's case rule.
  bool IsEqual(const ZIZText& other) const { return IsEqualToText(other.text_); }

 private:
  bool caseSensitive_;
  std::string text_;
};
