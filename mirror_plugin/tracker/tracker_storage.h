// What the changed-block tracker needs of the storage under its mirrored device: the sector
// transfers of a journal device, whether the storage keeps snapshots of its own (the tracker then
// keeps no journals) and the folder of its image, where journals of a storage location named
// without a folder go. The mirrored device's underlying storage offers it; any thread may call.
#pragma once

#include <string>

#include "mirror_plugin/tracker/journal_device.h"

namespace duplane {

class TrackerStorage : public JournalDevice {
 public:
  virtual bool SupportsSnapshots() = 0;
  // The Windows path of the folder that holds the storage's image; empty when it has none.
  virtual std::string ImageFolder() = 0;
};

}  // namespace duplane
