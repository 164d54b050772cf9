#pragma once

#include "foundation/values/host_id/host_id.h"

// What the background tasks read of the console's saved connections: by index, each one's
// server and whether it describes a storage appliance (has an appliance model). The connection
// store implements it (under its own lock, so the scheduler's thread may read it) and installs
// itself with SetSavedConnections while it exists.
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
