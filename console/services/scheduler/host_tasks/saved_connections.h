#pragma once

#include "foundation/values/host_id/host_id.h"

// What the background tasks read of the console's saved connections: by index, each one's
// server and whether it describes a storage appliance (has an appliance model). The data
// model's connections store implements it and installs itself with SetSavedConnections; UI
// thread.
class SavedConnections {
 public:
  virtual ~SavedConnections() = default;
  virtual int GetCount() const = 0;
  virtual HostID GetHostID(int index) const = 0;
  virtual bool HasApplianceModel(int index) const = 0;
};

// The installed store, or null while none is.
SavedConnections* GetSavedConnections();
void SetSavedConnections(SavedConnections* connections);
