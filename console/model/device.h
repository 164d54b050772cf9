#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "console/model/device_info.h"
#include "console/model/device_interfaces.h"
#include "console/model/device_state.h"
#include "foundation/memory/shared_ptr.h"

class IConnection;
namespace xml {
class XmlElement;
}

// The parameters of a device that have a fixed name (GetDeviceParameterName gives the name).
enum class DeviceParameter {
  kDeviceName = 0,
  kTargetName = 1,
  kDeviceId = 2,
  kDeviceHeaderPath = 3,
  kFile = 4,
  kSerialId = 5,
  kHASerialId = 6,
  kDeviceType = 7,
  kState = 8,
  kStorage = 9,
  kParent = 10,
  kCacheMode = 11,
  kCacheSizeMB = 12,
  kMode = 13,
};

// The name of a fixed parameter; empty for any other value.
std::string GetDeviceParameterName(int index);
inline std::string GetDeviceParameterName(DeviceParameter parameter) {
  return GetDeviceParameterName(static_cast<int>(parameter));
}

// The console's picture of one device of a storage server: the named text parameters exactly as
// the server reported them, the device's type, the LUN under which its target exports it, and
// a state override that decides how lists and the tree draw it.
//
// A parameter text beginning with "#" carries a tag and a value joined by "=": GetParameter
// answers the value (the piece after the first "=", up to a further "="); a "#" text without
// "=" is answered whole. The fixed-name readers answer the stored text.
//
// Devices are shared through SharedPtr by the lists that hold them; two devices may share one
// parameter map (ShareParameters). No lock: the owner of the lists decides who reads and writes.
class Device : public IDevice {
 public:
  using ParameterMap = std::map<std::string, std::string>;

  Device();
  ~Device() override = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  std::string GetParameter(const std::string& name) const override;
  void GetParameterAt(int index, std::string& name, std::string& value) const override;
  std::string GetParameterName(int index) const override;
  int GetParameterCount() const override;
  std::string GetDeviceName() const override { return Stored(DeviceParameter::kDeviceName); }
  std::string GetTargetName() const override { return Stored(DeviceParameter::kTargetName); }
  std::string GetTypeSymName() const override;
  std::string GetDeviceId() const override { return Stored(DeviceParameter::kDeviceId); }
  std::string GetHeaderPath() const override { return Stored(DeviceParameter::kDeviceHeaderPath); }
  std::string GetFile() const override { return Stored(DeviceParameter::kFile); }
  // "size" in MiB when it is given; else "ImageSizeHigh" * 2^32 + "ImageSizeLow" (each cut to
  // 32 bits) when both are; else 0. A "size" whose byte count does not fit 64 bits gives 0.
  uint64_t GetSize() const override;
  std::string GetSerialId() const override { return Stored(DeviceParameter::kSerialId); }
  std::string GetHASerialId() const override { return Stored(DeviceParameter::kHASerialId); }
  unsigned GetModuleId() const override;
  std::string GetDeviceType() const override { return Stored(DeviceParameter::kDeviceType); }
  std::string GetModuleIdText() const override;
  std::string GetLun() const override { return lun_; }
  std::string GetStorage() const override { return Stored(DeviceParameter::kStorage); }
  std::string GetParent() const override { return Stored(DeviceParameter::kParent); }
  std::string GetCacheMode() const override { return Stored(DeviceParameter::kCacheMode); }
  // "CacheSizeMB" with automatic base ("0x" hexadecimal, a leading "0" octal); 0 when missing
  // or not a number.
  int64_t GetCacheSizeMB() const override;

  // "file" through GetParameter, so the "#" rule applies.
  virtual std::string GetFilePath() const { return GetParameter(GetDeviceParameterName(DeviceParameter::kFile)); }
  // Both device names are equal ignoring case; false for a null device.
  virtual bool IsSameDevice(const IDevice* other) const;
  // Draws the device as warned from now on, and sets "mode" to "8".
  virtual void ForceWarningMode();

  void SetDeviceType(const SharedPtr<DeviceInfo>& type) { type_ = type; }
  bool HasDeviceType() const { return type_.Get() != nullptr; }
  const SharedPtr<DeviceInfo>& GetDeviceInfo() const { return type_; }
  SharedPtr<ParameterMap> GetParameters() const { return parameters_; }
  bool HasParameter(const std::string& name) const;
  void SetParameter(const std::string& name, const std::string& value);
  // From now on reads and writes `other`'s map; nothing for an empty reference.
  void ShareParameters(const SharedPtr<Device>& other);
  void SetLun(const std::string& lun) { lun_ = lun; }

  // "state" as a decimal number (0 for a text that is none); 3 when missing.
  int GetState() const;
  // 8 in warning mode; else "mode" as a decimal number, 1 when missing or empty.
  int GetMode() const;
  std::string GetParameterOfKind(DeviceParameter parameter) const {
    return GetParameter(GetDeviceParameterName(parameter));
  }
  // The number after the type's symbolic name at the start of the device name ("imagefile12"
  // of the type "imagefile" gives 12); 0 otherwise.
  int GetNameNumber() const;
  std::string GetTypeCaption() const;
  SharedPtr<DeviceViewSpecification> GetViewSpecification() const;
  // The type's normal small icon, without the override.
  ui::Image GetTypeSmallIcon() const;

  // The override's small icon when there is one, else the type's normal one.
  ui::Image GetSmallIcon() const;
  // The type's normal large icon, the override's when there is one, and the not-attached one
  // (kept as the override's) when the device has neither a target nor a parent.
  ui::Image GetLargeIcon();
  const std::string& GetStateText() const { return state_.text; }
  int GetStateKind() const { return state_.kind; }
  // Recomputes the override: warning (9), error for a state other than 0 (4), not attached
  // without a target and a parent (5), else what the type's plug-in declares.
  void UpdateState();

 private:
  std::string Stored(DeviceParameter parameter) const;

  SharedPtr<DeviceInfo> type_;
  SharedPtr<ParameterMap> parameters_;
  bool warningMode_ = false;
  std::string lun_ = "-";
  DeviceStateOverride state_;
};

// The caption of a cache mode: "wb" Write-Back, "wt" Write-Through (exact comparison), anything
// else N/A; translated through the console's language.
std::string GetCacheModeCaption(const std::string& cacheMode);

// Builds a device from one device element of a server reply: every child with a non-empty text
// becomes a parameter (a later child of the same name replaces an earlier one); with
// `connection` the device gets its LUN from the connection's target lists, and its type from
// the registry with the connection admitting the type's module. Empty for an invalid element or
// one whose "DeviceName" is missing or empty. Any input is safe: nothing but the empty result
// comes of a malformed element.
SharedPtr<Device> CreateDeviceFromXml(const xml::XmlElement& element, const IConnection* connection);
