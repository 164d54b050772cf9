#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/values/ziz_type.h"

// An IPv4 address parameter: four octets, the first octet of the dotted text first (network
// byte order). Its display and command texts are the dotted decimal "a.b.c.d"; its type name is
// "ipaddress"; it is empty at 0.0.0.0. Texts are read by the socket library's classic parser
// (dotted decimal and its shorter, octal and hexadecimal forms); a text that is no address, and
// the parser's failure value 255.255.255.255 itself, give 0.0.0.0.
class WWTIPAddress : public ZIZType {
 public:
  WWTIPAddress() = default;
  WWTIPAddress(uint8_t first, uint8_t second, uint8_t third, uint8_t fourth)
      : octets_{first, second, third, fourth} {}
  explicit WWTIPAddress(std::string_view text) : octets_(ParseIPAddress(text).octets_) {}
  ~WWTIPAddress() override = default;
  WWTIPAddress(const WWTIPAddress&) = default;
  WWTIPAddress& operator=(const WWTIPAddress&) = default;

  std::string GetValueText() const override;
  // Always false.
  bool CheckCondition(const IWizardCondition& condition,
                      IWizardExecutionContext& context) const override;
  bool IsEqualToText(std::string_view text) const override;
  void SetValueText(std::string_view text) override { octets_ = ParseIPAddress(text).octets_; }
  std::string GetTypeName() const override { return "ipaddress"; }
  bool IsEmpty() const override;

  bool Save(const xml::XmlElement& element) const override;
  // Takes the element's text when it can be read and is not empty; otherwise changes nothing.
  bool Load(const xml::XmlElement& element) override;
  void WriteText(const xml::XmlElement& element) const override;
  std::string GetText() const override { return GetValueText(); }

  // The four octets as one value in memory order (network byte order), as socket addresses take
  // it.
  virtual uint32_t GetAddress() const;

  void Assign(const WWTIPAddress& other) { octets_ = other.octets_; }
  WWTIPAddress& operator=(std::string_view text) {
    SetValueText(text);
    return *this;
  }
  bool IsEqual(const WWTIPAddress& other) const { return octets_ == other.octets_; }
  // The first octet is 127.
  bool IsLoopback() const { return octets_[0] == 127; }

  static WWTIPAddress ParseIPAddress(std::string_view text);

 private:
  std::array<uint8_t, 4> octets_{};
};
