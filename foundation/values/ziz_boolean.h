#pragma once

#include <string>
#include <string_view>

#include "foundation/values/ziz_type.h"

// A boolean parameter. Its command text is "yes" or "no"; its display text is the translation of
// IDS_BOOL_YES or IDS_BOOL_NO (TranslateValueText); its type name is empty and it is never
// empty. Texts are read as booleans ("true", "1", "yes" / "false", "0", "no", case ignored);
// anything else reads as false.
class ZIZBoolean : public ZIZType {
 public:
  ZIZBoolean() = default;
  explicit ZIZBoolean(bool value) : value_(value) {}
  ~ZIZBoolean() override = default;
  ZIZBoolean(const ZIZBoolean&) = default;
  ZIZBoolean& operator=(const ZIZBoolean&) = default;

  std::string GetValueText() const override;
  // Equal: IsEqualToText of the first parameter (false without one); NotEqual: its negation;
  // every other function: false.
  bool CheckCondition(const IWizardCondition& condition,
                      IWizardExecutionContext& context) const override;
  bool IsEqualToText(std::string_view text) const override;
  void SetValueText(std::string_view text) override;
  std::string GetTypeName() const override { return {}; }
  bool IsEmpty() const override { return false; }

  // Writes "yes" or "no".
  bool Save(const xml::XmlElement& element) const override;
  // SetValueText of the element's text when it can be read and is not empty; otherwise changes
  // nothing.
  bool Load(const xml::XmlElement& element) override;
  // Writes "yes" or "no".
  void WriteText(const xml::XmlElement& element) const override;
  std::string GetText() const override;

  // The two values are equal (whether a three-state value is set is not compared).
  virtual bool IsEqual(const ZIZBoolean& other) const { return value_ == other.value_; }

  bool GetValue() const { return value_; }
  bool IsEqual(bool value) const { return value_ == value; }
  void SetValue(bool value) { value_ = value; }
  ZIZBoolean& operator=(bool value) {
    value_ = value;
    return *this;
  }
  ZIZBoolean& operator=(std::string_view text) {
    SetValueText(text);
    return *this;
  }
  // A literal reads as text, not as a pointer turned into true.
  ZIZBoolean& operator=(const char* text) { return *this = std::string_view(text); }

 protected:
  std::string CommandText() const { return value_ ? "yes" : "no"; }

 private:
  bool value_ = false;
};

// A boolean that may be unset: false and unset until a value is given. Unset, its display and
// command texts are empty and it is empty; set, it behaves as ZIZBoolean. Save and WriteText
// write "no" for an unset value.
class ZIZThreeStateBoolean : public ZIZBoolean {
 public:
  ZIZThreeStateBoolean() = default;
  ~ZIZThreeStateBoolean() override = default;
  ZIZThreeStateBoolean(const ZIZThreeStateBoolean&) = default;
  ZIZThreeStateBoolean& operator=(const ZIZThreeStateBoolean&) = default;

  std::string GetValueText() const override;
  // As ZIZBoolean's; the value becomes set when `text` is not empty and unset when it is.
  void SetValueText(std::string_view text) override;
  bool IsEmpty() const override { return !isSet_; }
  std::string GetText() const override;

  // Sets the value.
  ZIZThreeStateBoolean& operator=(bool value);
  ZIZThreeStateBoolean& operator=(std::string_view text) {
    SetValueText(text);
    return *this;
  }
  ZIZThreeStateBoolean& operator=(const char* text) { return *this = std::string_view(text); }

 private:
  bool isSet_ = false;
};
