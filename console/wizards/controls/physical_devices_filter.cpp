/*
 * Decides which device records pass by type, bus and address; a record must meet all three
 * conditions. Passes takes a ready pattern, so a caller can run AddressPattern once and test a
 * whole list without parsing the address text again.
 */
#include "console/wizards/controls/physical_devices_filter.h"

#include <algorithm>

#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

bool Lists(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&name](const std::string& listed) { return EqualsIgnoringCase(listed, name); });
}

}  // namespace

WWTSCSIAddress DeviceRecordAddress(const xml::XmlElement& device) {
  WWTSCSIAddress address;
  address.SetFromTexts(device.GetChildText("ScsiAdapter", "255"), device.GetChildText("ScsiBus", "255"),
                       device.GetChildText("ScsiTarget", "255"), device.GetChildText("ScsiLun", "255"));
  return address;
}

WWTSCSIAddress PhysicalDevicesFilter::AddressPattern() const {
  WWTSCSIAddress pattern = WWTSCSIAddress::ParseSCSIAddress(addressText);
  // In paired mode "1,0,3,5" becomes adapter 1, bus 0, target 3 and any LUN; the mask mode keeps
  // the 5.
  if (!pattern.IsEmpty() && addressMode == kPairedDevice) pattern.SetLun(WWTSCSIAddress::kUnknown);
  return pattern;
}

bool PhysicalDevicesFilter::Passes(const xml::XmlElement& device, const WWTSCSIAddress& pattern) const {
  std::string type;
  // A record without a device type fails even when no types are listed.
  if (!device.GetChildText("DeviceType", type)) return false;
  if (!deviceTypes.empty() && !Lists(deviceTypes, type)) return false;
  std::string bus;
  if (device.GetChildText("DeviceBusType", bus) && !busTypes.empty() && !Lists(busTypes, bus)) return false;
  if (!addressFilterOn || pattern.IsEmpty()) return true;
  return DeviceRecordAddress(device).Matches(pattern, true);
}
