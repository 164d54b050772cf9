#pragma once

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/report/report_record.h"

class Device;

// A device's row of a target page's devices list: five cells (name, LUN, type, state, size),
// each a line of 14-point markup. Every device text is escaped before it enters the markup;
// the plain texts stay in the cells for sorting. UI thread; the list owns it.
class DevicesListRecord : public ui::ReportRecord {
 public:
  // `icon`: the number of the device's picture in the list's image manager (0: none).
  DevicesListRecord(const SharedPtr<Device>& device, uint32_t icon);
  // Gives every cell its markup.
  void BuildMarkup();
  SharedPtr<Device> GetDevice() const { return device_; }

 private:
  SharedPtr<Device> device_;
};

// The caption of the device's type in the language of the plug-in that owns it (as written
// without such a plug-in); the service's type name for a device of no known type.
std::string DeviceTypeDisplayName(const Device& device);
// "Active" (0), "Non-active" (1), "Disabled" (3) in the current language; empty for any other
// state.
std::string DeviceStateText(int state);
// The size in gigabytes from 1 GiB on, else in megabytes, with two decimals at most and the unit.
std::string DeviceSizeText(uint64_t bytes);
