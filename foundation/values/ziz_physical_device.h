#pragma once

#include <string>
#include <string_view>

#include "foundation/values/wwt_scsi_address.h"
#include "foundation/values/ziz_type.h"

// A physical disk of a server as the wizard's device lists show it: its type, SCSI inquiry
// text, name, identifier, bus type, SCSI address (unknown until set) and whether it is mounted;
// the field names are the element names of the server's device list. Its texts and type name
// are empty; it is empty without an identifier. It is not saved to XML, never equals a text and
// ignores SetValueText.
class ZIZPhysicalDevice : public ZIZType {
 public:
  ZIZPhysicalDevice(std::string_view deviceType, std::string_view scsiInquiry,
                    std::string_view deviceName, std::string_view deviceId, bool deviceMounted,
                    std::string_view deviceBusType)
      : deviceType_(deviceType),
        scsiInquiry_(scsiInquiry),
        deviceName_(deviceName),
        deviceId_(deviceId),
        deviceBusType_(deviceBusType),
        deviceMounted_(deviceMounted) {}
  ~ZIZPhysicalDevice() override = default;
  ZIZPhysicalDevice(const ZIZPhysicalDevice&) = default;
  ZIZPhysicalDevice& operator=(const ZIZPhysicalDevice&) = default;

  std::string GetValueText() const override { return {}; }
  // Always false.
  bool CheckCondition(const IWizardCondition& condition,
                      IWizardExecutionContext& context) const override;
  bool IsEqualToText(std::string_view) const override { return false; }
  void SetValueText(std::string_view) override {}
  std::string GetTypeName() const override { return {}; }
  bool IsEmpty() const override { return deviceId_.empty(); }

  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement&) override { return true; }
  void WriteText(const xml::XmlElement&) const override {}
  std::string GetText() const override { return {}; }

  const std::string& GetDeviceName() const { return deviceName_; }
  const std::string& GetScsiInquiry() const { return scsiInquiry_; }
  const std::string& GetDeviceBusType() const { return deviceBusType_; }
  bool IsDeviceMounted() const { return deviceMounted_; }
  const WWTSCSIAddress& GetScsiAddress() const { return scsiAddress_; }
  void SetScsiAddress(const WWTSCSIAddress& address) { scsiAddress_.Assign(address); }

 private:
  std::string deviceType_;
  std::string scsiInquiry_;
  std::string deviceName_;
  std::string deviceId_;
  std::string deviceBusType_;
  WWTSCSIAddress scsiAddress_;
  bool deviceMounted_;
};
