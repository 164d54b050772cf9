#include "automation/model/records/device.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/reply_body.h"
#include "automation/model/records/target.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace lumivanex {

namespace {

// The part before "-" of the LUN entry at the position of `name` in `devices`; no value when
// the name is not listed or the LUN list is too short. The last matching position wins.
bool LunOfDevice(const std::string& name, const std::string& luns, const std::string& devices,
                 std::string& lun) {
  std::vector<std::string> lunList;
  std::vector<std::string> deviceList;
  SplitString(luns, lunList, ",");
  SplitString(devices, deviceList, ",");
  bool found = false;
  for (std::size_t j = 0; j < deviceList.size(); ++j) {
    if (!EqualsIgnoringCase(name, deviceList[j]) || j >= lunList.size()) continue;
    std::vector<std::string> pieces;
    SplitString(lunList[j], pieces, "-");
    lun = pieces.empty() ? std::string() : pieces.front();
    found = true;
  }
  return found;
}

}  // namespace

Device::Device() : parameters_(new Parameters) {}

std::string Device::GetTypeText() const { return {}; }

int32_t Device::GetTypeNumber() const { return 0; }

void Device::Update(SharedPtr<Device> other) {
  if (other.Get() == nullptr) return;
  parameters_ = other->parameters_;
  if (GetTargetName().empty()) lunId_.clear();
}

std::string Device::GetParam(const std::string& name) const {
  if (name.empty()) return {};
  const auto found = parameters_->find(name);
  return found == parameters_->end() ? std::string() : found->second;
}

int32_t Device::GetState() const {
  const auto found = parameters_->find("state");
  if (found == parameters_->end()) return 3;
  const long value = std::strtol(found->second.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void Device::SetLunFromTarget(const std::string& luns, const std::string& devices) {
  LunOfDevice(GetName(), luns, devices, lun_);
}

SharedPtr<Device> CreateDeviceFromXml(const xml::XmlElement& element, const LVHostID& host,
                                      const TargetTable* targets) {
  if (!element.IsValid()) return {};
  if (element.GetChildText("DeviceName", "").empty()) return {};
  SharedPtr<Device> device(new Device);
  device->host_ = host;
  const xml::XmlNodeList nodes = element.GetChildNodes();
  const int count = nodes.GetCount();
  for (int i = 0; i < count; ++i) {
    const xml::XmlElement node = nodes.GetItem(i);
    if (!node.IsValid()) continue;
    const std::string name = node.GetName();
    const std::string text = node.GetText();
    if (!text.empty()) (*device->parameters_)[name] = text;
    if (!EqualsIgnoringCase(name, "TargetName") || targets == nullptr) continue;
    for (const auto& [targetName, target] : *targets) {
      if (target.Get() == nullptr || !EqualsIgnoringCase(targetName, text)) continue;
      LunOfDevice(device->GetName(), target->GetTargetLuns(), target->GetTargetDevices(),
                  device->lun_);
      device->lunId_ = target->GetLunByEui64Id(device->GetEui64Id());
    }
  }
  return device;
}

std::string GetDeviceNameFromReply(const std::string& body) {
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) return {};
  const xml::XmlElement device = response.GetChild("Device");
  if (!device.IsValid()) return {};
  return device.GetChildText("DeviceName", "");
}

}  // namespace lumivanex
