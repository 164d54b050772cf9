#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/parameters.h"

// What the console's other parts read of a server's device and of its target, through one
// chain of interfaces each: IParameters, then the named parameters that devices and targets
// share, then the object's own readers.

class IDeviceParameters : public IParameters {
 public:
  virtual std::string GetDeviceName() const = 0;
  virtual std::string GetTargetName() const = 0;
};

class IDevice : public IDeviceParameters {
 public:
  // The symbolic name of the device's type; empty without a type.
  virtual std::string GetTypeSymName() const = 0;
  virtual std::string GetDeviceId() const = 0;
  virtual std::string GetHeaderPath() const = 0;
  // "file" as stored.
  virtual std::string GetFile() const = 0;
  // The size in bytes.
  virtual uint64_t GetSize() const = 0;
  virtual std::string GetSerialId() const = 0;
  virtual std::string GetHASerialId() const = 0;
  // The numeric id of the type's plug-in module; 0 without a type.
  virtual unsigned GetModuleId() const = 0;
  virtual std::string GetDeviceType() const = 0;
  virtual std::string GetModuleIdText() const = 0;
  // The LUN under which the device's target exports it; "-" when unknown.
  virtual std::string GetLun() const = 0;
  virtual std::string GetStorage() const = 0;
  virtual std::string GetParent() const = 0;
  virtual std::string GetCacheMode() const = 0;
  virtual int64_t GetCacheSizeMB() const = 0;
};

class IPermission;

class ITargetParameters : public IParameters {
 public:
  virtual std::string GetTargetName() const = 0;
};

class ITarget : public ITargetParameters {
 public:
  virtual int GetDeviceCount() const = 0;
  // The device at `index`; null outside the list.
  virtual IDevice* GetDevice(int index) const = 0;
  virtual int GetPermissionCount() const = 0;
  // The permission at `index`; null outside the list or for an empty entry.
  virtual IPermission* GetPermission(int index) const = 0;
  // "TargetLuns": the LUN entries of the target's devices, separated by ",".
  virtual std::string GetLunsText() const = 0;
  // "TargetDevices": the names of the target's devices, in the order of the LUN entries.
  virtual std::string GetDevicesText() const = 0;
};
