#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"

// The identity of one device across servers: the server's id of the device and the server.
// A plain value; one thread at a time.
class DeviceID {
 public:
  DeviceID() = default;
  DeviceID(const HostID& host, std::string deviceId) : deviceId_(std::move(deviceId)), host_(host) {}
  // A copy made through the other identity's operations.
  DeviceID(const DeviceID& other) : deviceId_(other.GetDeviceId()), host_(other.GetHostID()) {}
  DeviceID& operator=(const DeviceID& other) = default;
  virtual ~DeviceID() = default;

  virtual std::string GetDeviceId() const { return deviceId_; }
  virtual HostID GetHostID() const { return host_; }
  // The device ids are equal ignoring case and the servers are the same server.
  virtual bool IsSameDeviceID(const DeviceID& other) const;
  // No server and no device id.
  virtual bool IsEmpty() const { return host_.IsEmpty() && deviceId_.empty(); }

 private:
  std::string deviceId_;
  HostID host_;
};
