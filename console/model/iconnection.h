#pragma once

#include "console/model/device_types_registry.h"

class ITarget;

// What the model's readers ask of a server's connection: its targets, and whether the server's
// product admits a device plug-in module. The connection owns the targets; the pointers stay
// valid while it holds them. Used on the thread that owns the connection.
class IConnection : public IModuleFilter {
 public:
  virtual int GetTargetCount() const = 0;
  // The target at `index`; null outside the list.
  virtual ITarget* GetTargetAt(int index) const = 0;
};
