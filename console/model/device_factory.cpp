#include <vector>

#include "console/model/device.h"
#include "console/model/device_interfaces.h"
#include "console/model/device_types_registry.h"
#include "console/model/iconnection.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

std::vector<std::string> Split(const std::string& text, const char* separator) {
  std::vector<std::string> pieces;
  SplitString(text, pieces, separator);
  return pieces;
}

// The LUN of `device` from the targets of `connection` named `targetName`: the entry of
// "TargetLuns" at the position where "TargetDevices" names the device, up to its first "-".
// Later matches win.
void FindLun(Device& device, const std::string& targetName, const IConnection& connection) {
  for (int t = 0; t < connection.GetTargetCount(); ++t) {
    const ITarget* target = connection.GetTargetAt(t);
    if (target == nullptr || !EqualsIgnoringCase(target->GetTargetName(), targetName)) continue;
    const std::vector<std::string> luns = Split(target->GetLunsText(), ",");
    const std::vector<std::string> names = Split(target->GetDevicesText(), ",");
    for (std::size_t j = 0; j < names.size() && j < luns.size(); ++j) {
      if (EqualsIgnoringCase(names[j], device.GetDeviceName())) {
        device.SetLun(Split(luns[j], "-").front());
      }
    }
  }
}

}  // namespace

SharedPtr<Device> CreateDeviceFromXml(const xml::XmlElement& element, const IConnection* connection) {
  if (!element.IsValid()) return {};
  if (element.GetChildText("DeviceName", "").empty()) return {};
  SharedPtr<Device> device(new Device());
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    const std::string text = child.GetText();
    if (!text.empty()) device->SetParameter(child.GetName(), text);
  }
  const std::string targetName = element.GetChildText("TargetName", "");
  if (!targetName.empty() && connection != nullptr) FindLun(*device, targetName, *connection);
  device->SetDeviceType(GetDeviceTypesRegistry().FindTypeForDevice(*device, connection));
  return device;
}
