#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/persistence.h"

class ILanguageDataProvider;

// Which events a rule takes: a code mask (bit g stands for the event codes g * 256 to
// g * 256 + 255), a severity mask (bit s for severity s: 1 information, 2 warning, 3 error;
// only the low byte counts) and the server's identifier of the rule, the cookie, empty until
// the server stored it. A value.
class ServerEventRuleFilter : public ISerializable {
 public:
  ServerEventRuleFilter() = default;
  ServerEventRuleFilter(int32_t maskCode, int32_t maskSeverity)
      : maskCode_(maskCode), maskSeverity_(maskSeverity) {}
  ~ServerEventRuleFilter() override = default;

  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads "cookie", "maskCode" and "maskSeverity"; an empty element changes nothing.
  bool Load(const xml::XmlElement& element) override;
  // The caller owns the copy.
  ServerEventRuleFilter* Clone() const { return new ServerEventRuleFilter(*this); }

  int32_t GetMaskCode() const { return maskCode_; }
  uint8_t GetMaskSeverity() const { return static_cast<uint8_t>(maskSeverity_ & 0xFF); }
  const std::string& GetCookie() const { return cookie_; }
  void SetMasks(int32_t maskCode, int32_t maskSeverity) {
    maskCode_ = maskCode;
    maskSeverity_ = maskSeverity;
  }
  // The server stored the rule and it takes some severity.
  bool IsValid() const { return !cookie_.empty() && maskSeverity_ != 0; }
  bool IsDefined() const { return IsValid(); }

  // The name of the code group with base code `groupCode` (256 to 1792 in steps of 256, and
  // 4095 for all codes) through `phrases`, or the console's texts when null; empty for any
  // other number.
  static std::string GetCodeGroupName(int32_t groupCode, const ILanguageDataProvider* phrases);

 private:
  int32_t maskCode_ = 0;
  int32_t maskSeverity_ = 0;
  std::string cookie_;
};
