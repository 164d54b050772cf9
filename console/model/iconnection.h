#pragma once

#include <string>

#include "console/model/device_types_registry.h"

class ITarget;
class IPermission;

// What the model's readers and plug-ins ask of a server's connection: its state, its targets and
// server-wide permissions, its short text, and whether the server's product admits a device
// plug-in module (a feature). The connection owns the targets and permissions; the pointers stay
// valid while it holds them. Used on the thread that owns the connection.
class IConnection : public IModuleFilter {
 public:
  // 0 while the console is connected and logged in, 1 otherwise.
  virtual int GetState() const = 0;
  virtual int GetTargetCount() const = 0;
  // The target at `index`; null outside the list.
  virtual ITarget* GetTargetAt(int index) const = 0;
  virtual int GetPermissionCount() const = 0;
  // The server-wide permission at `index`; null outside the list.
  virtual IPermission* GetPermissionAt(int index) const = 0;
  // The server's short text (host name, or address and port).
  virtual std::string GetHostText() const = 0;
  // The server's product has a plug-in record of that uid.
  virtual bool SupportsFeature(int uid) const = 0;
  bool IsModuleAdmitted(unsigned moduleId) const override {
    return SupportsFeature(static_cast<int>(moduleId));
  }
};
