// A device of a storage server as a reply's "Device" element describes it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "automation/model/servers/lv_host_id.h"
#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

namespace lumivanex {

class Target;

// The target records of a server by target name, as the server object caches them.
using TargetTable = std::map<std::string, SharedPtr<Target>>;

// The device-type record a device may carry; nothing in this library attaches one.
class DeviceInfo {
 public:
  virtual ~DeviceInfo() = default;
};

// What scripts' device objects read of a device.
class ILVDevice {
 public:
  virtual std::string GetName() const = 0;
  virtual std::string GetDeviceType() const = 0;
  virtual ~ILVDevice() = default;
  virtual std::string GetTargetName() const = 0;
  virtual std::string GetDeviceId() const = 0;
  virtual std::string GetTypeText() const = 0;
  virtual std::string GetLun() const = 0;
  virtual std::string GetLunId() const = 0;
  virtual int32_t GetTypeNumber() const = 0;
  virtual void Update(SharedPtr<class Device> other) = 0;
  virtual LVHostID GetHostID() const = 0;
  virtual std::string GetEui64Id() const = 0;
  virtual std::string GetParam(const std::string& name) const = 0;
};

// The named texts of one "Device" element (names compared case-sensitively), the server the
// device lives on and the logical unit numbers its target gives it. Records are shared through
// SharedPtr by the server's cache, target records and device objects; one thread uses them.
class Device : public ILVDevice {
 public:
  using Parameters = std::map<std::string, std::string>;

  Device();

  std::string GetName() const override { return GetParam("DeviceName"); }
  std::string GetDeviceType() const override { return GetParam("DeviceType"); }
  std::string GetTargetName() const override { return GetParam("TargetName"); }
  std::string GetDeviceId() const override { return GetParam("DeviceId"); }
  // Without a type record: the empty text and 0.
  std::string GetTypeText() const override;
  std::string GetLun() const override { return lun_; }
  std::string GetLunId() const override { return lunId_; }
  int32_t GetTypeNumber() const override;
  // Takes (and from now on shares) the other record's parameters; the LUN, host and type record
  // stay. Without a target name afterwards the LUN id is dropped. An empty pointer changes nothing.
  void Update(SharedPtr<Device> other) override;
  LVHostID GetHostID() const override { return host_; }
  std::string GetEui64Id() const override { return GetParam("Eui64Id"); }
  // The value stored under exactly `name`; the empty text for an absent or empty name.
  std::string GetParam(const std::string& name) const override;

  // 3 without "state"; else its leading decimal number (blanks and a sign allowed, 0 without
  // digits, held within 32 bits).
  int32_t GetState() const;
  SharedPtr<Parameters> GetParameters() const { return parameters_; }
  // The LUN of the device's position in the target's comma-separated device list: the part of
  // that position's LUN entry before "-". Nothing changes when the device is not listed there
  // or the LUN list has no such entry.
  void SetLunFromTarget(const std::string& luns, const std::string& devices);
  void SetLunId(const std::string& lunId) { lunId_ = lunId; }

 private:
  friend SharedPtr<Device> CreateDeviceFromXml(const xml::XmlElement&, const LVHostID&,
                                               const TargetTable*);
  SharedPtr<DeviceInfo> typeRecord_;
  SharedPtr<Parameters> parameters_;
  LVHostID host_;
  std::string lun_;
  std::string lunId_;
};

// A record of every child of `element` that has a text, on `host`; the LUN and LUN id from the
// entry of `targets` that names the device's target (names compared ignoring case). Empty when
// the element is no element or has no "DeviceName" with a text.
SharedPtr<Device> CreateDeviceFromXml(const xml::XmlElement& element, const LVHostID& host,
                                      const TargetTable* targets = nullptr);

// The "DeviceName" of the first "Device" of a reply's "response" element; empty when the body
// does not parse or holds none.
std::string GetDeviceNameFromReply(const std::string& body);

}  // namespace lumivanex
