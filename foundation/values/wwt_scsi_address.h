#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/values/ziz_type.h"

// The SCSI address of a disk: adapter, bus, target and LUN, each 0 to 254; 255 means unknown,
// and in a pattern any. Its display and command texts are the four numbers joined by ", ", or
// the translation of IDS_ISCSI_ADDRESS_UNKNOWN when all four are unknown; its type name is
// empty; it is empty when all four are unknown. It is not saved to XML and never equals a text.
class WWTSCSIAddress : public ZIZType {
 public:
  static constexpr uint8_t kUnknown = 255;

  WWTSCSIAddress() = default;
  WWTSCSIAddress(uint8_t adapter, uint8_t bus, uint8_t target, uint8_t lun)
      : adapter_(adapter), bus_(bus), target_(target), lun_(lun) {}
  ~WWTSCSIAddress() override = default;
  WWTSCSIAddress(const WWTSCSIAddress&) = default;
  WWTSCSIAddress& operator=(const WWTSCSIAddress&) = default;

  std::string GetValueText() const override;
  // Always false.
  bool CheckCondition(const IWizardCondition& condition,
                      IWizardExecutionContext& context) const override;
  bool IsEqualToText(std::string_view) const override { return false; }
  // All four fields become ParseSCSIAddress of the text.
  void SetValueText(std::string_view text) override { Assign(ParseSCSIAddress(text)); }
  std::string GetTypeName() const override { return {}; }
  bool IsEmpty() const override;

  // Nothing is written or read.
  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement&) override { return true; }
  void WriteText(const xml::XmlElement&) const override {}
  std::string GetText() const override { return GetValueText(); }

  // True when both addresses are unknown, or when every field equals the pattern's, a field the
  // pattern leaves unknown matching anything when `wildcard` is set.
  virtual bool Matches(const WWTSCSIAddress& pattern, bool wildcard) const;

  // Each field becomes the decimal number of its text cut to 8 bits.
  void SetFromTexts(std::string_view adapter, std::string_view bus, std::string_view target,
                    std::string_view lun);
  void SetLun(uint8_t lun) { lun_ = lun; }
  void Assign(const WWTSCSIAddress& other) { *this = other; }

  // Up to four ","-separated numbers (empty pieces skipped) in the order adapter, bus, target,
  // LUN, each cut to 8 bits; a LUN of "*" is unknown, and fields the text leaves out stay
  // unknown.
  static WWTSCSIAddress ParseSCSIAddress(std::string_view text);

 private:
  uint8_t adapter_ = kUnknown;
  uint8_t bus_ = kUnknown;
  uint8_t target_ = kUnknown;
  uint8_t lun_ = kUnknown;
};
