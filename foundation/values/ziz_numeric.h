#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/profile.h"
#include "foundation/values/ziz_type.h"

// A signed integer parameter. Its display and command texts are the signed decimal of the value;
// its type name is empty; it is empty when the value is 0.
//
// The console's form holds 64 bits and reads texts with the 64-bit conversion; the automation
// library's form (Profile::kAutomation) holds 32 bits and reads every text with the 32-bit
// conversion. Comparisons with a text (IsEqualToText, conditions) use the 32-bit conversion in
// both forms, so a text beyond the 32-bit range never equals the value it shows.
class ZIZNumeric : public ZIZType {
 public:
  explicit ZIZNumeric(Profile profile = Profile::kConsole) : profile_(profile) {}
  explicit ZIZNumeric(int64_t value, Profile profile = Profile::kConsole);
  // The 32-bit conversion of `text` (0 when it has no number), widened with its sign.
  explicit ZIZNumeric(std::string_view text, Profile profile = Profile::kConsole);
  ~ZIZNumeric() override = default;
  ZIZNumeric(const ZIZNumeric&) = default;
  ZIZNumeric& operator=(const ZIZNumeric&) = default;

  std::string GetValueText() const override;
  // Equal, NotEqual, More and Less against the parameter read as a 32-bit number (0 without a
  // parameter); every other function answers false.
  bool CheckCondition(const IWizardCondition& condition,
                      IWizardExecutionContext& context) const override;
  bool IsEqualToText(std::string_view text) const override;
  // The value becomes the text's number (0 when it has none).
  void SetValueText(std::string_view text) override;
  std::string GetTypeName() const override { return {}; }
  bool IsEmpty() const override { return value_ == 0; }

  bool Save(const xml::XmlElement& element) const override;
  // Takes the element's number (an empty text gives 0; no range check); answers whether the
  // element's text could be read.
  bool Load(const xml::XmlElement& element) override;
  void WriteText(const xml::XmlElement& element) const override;
  std::string GetText() const override { return GetValueText(); }

  void SetValue(int64_t value);
  ZIZNumeric& operator=(std::string_view text) {
    SetValueText(text);
    return *this;
  }
  bool IsEqual(const ZIZNumeric& other) const { return value_ == other.value_; }

 protected:
  int64_t Value() const { return value_; }
  Profile GetProfile() const { return profile_; }

 private:
  Profile profile_;
  int64_t value_ = 0;
};
