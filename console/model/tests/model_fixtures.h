#pragma once

// What the model's tests share: reply elements parsed from text, and registries made afresh.
#include <string>

#include "console/model/device_types_registry.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace model_testing {

// The root element of `text`, which the test keeps alive through `document`.
inline xml::XmlElement Parse(xml::XmlDocument& document, const std::string& text) {
  document.Create();
  if (!document.LoadXml(text)) return {};
  return document.GetRoot();
}

// A server's reply whose "response" holds `value` as its "Value".
inline std::string ValueReply(const std::string& value) {
  return "<response><Value>" + value + "</Value></response>";
}

// A type record as a plug-in description makes it, with distinct pictures for its icons.
inline SharedPtr<DeviceInfo> Type(const std::string& symName, const std::string& typeName,
                                  int groupId = 0) {
  return SharedPtr<DeviceInfo>(new DeviceInfo(symName, groupId, typeName, "1", {}, typeName + " caption",
                                              false));
}

// The process-wide device types registry, empty at the start and the end of each test.
class FreshDeviceTypes {
 public:
  FreshDeviceTypes() { FreeDeviceTypesRegistry(); }
  ~FreshDeviceTypes() { FreeDeviceTypesRegistry(); }
  DeviceTypesRegistry& operator*() const { return GetDeviceTypesRegistry(); }
  DeviceTypesRegistry* operator->() const { return &GetDeviceTypesRegistry(); }
};

}  // namespace model_testing
