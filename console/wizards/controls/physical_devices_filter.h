#pragma once

#include <string>
#include <vector>

#include "foundation/values/wwt_scsi_address.h"

namespace xml {
class XmlElement;
}

// Which of a server's physical devices (the "Device" records of "GetAllDevices") a devices list
// shows: by device type and bus type (any case; an empty list lets every one pass, a device
// without a bus type is not bus-filtered) and by SCSI address. The address text is four decimal
// numbers "adapter,bus,target,lun" (a missing one or a lun of "*" is any); in paired-device
// mode every LUN of that adapter, bus and target passes; an address that leaves all four any
// filters nothing, nor does a switched-off address filter.
struct PhysicalDevicesFilter {
  enum AddressMode { kMask = 0, kPairedDevice = 1 };

  std::vector<std::string> deviceTypes;
  std::vector<std::string> busTypes;
  std::string addressText;
  int addressMode = kPairedDevice;
  bool addressFilterOn = true;

  // The address pattern the text gives in this mode.
  WWTSCSIAddress AddressPattern() const;
  // Whether the record `device` passes; `pattern` is AddressPattern().
  bool Passes(const xml::XmlElement& device, const WWTSCSIAddress& pattern) const;
};

// The SCSI address of a "Device" record: ScsiAdapter, ScsiBus, ScsiTarget, ScsiLun (255 each
// when missing).
WWTSCSIAddress DeviceRecordAddress(const xml::XmlElement& device);
