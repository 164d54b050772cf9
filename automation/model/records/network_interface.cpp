#include "automation/model/records/network_interface.h"

namespace lumivanex {

bool NetworkInterface::IsSameAddress(const SharedPtr<LumivaneNetworkInterface>& other) const {
  return other.Get() != nullptr && address_.IsEqual(other->GetAddress());
}

LumivaneNetworkInterface::LumivaneNetworkInterface(const std::string& address,
                                                   const std::string& port,
                                                   const std::string& mask, const std::string& mac)
    : NetworkInterface(WWTIPAddress::ParseIPAddress(address)),
      port_(port, Profile::kAutomation),
      mask_(WWTIPAddress::ParseIPAddress(mask)),
      mac_(mac) {}

std::string LumivaneNetworkInterface::GetText() const {
  return NetworkInterface::GetText() + ":" + port_.GetValueText();
}

bool LumivaneNetworkInterface::IsEmpty() const {
  return GetAddress().IsEqual(WWTIPAddress(0, 0, 0, 0)) || port_.IsEmpty();
}

bool LumivaneNetworkInterface::Matches(const WWTIPAddress& address, const ZIZPortNumber& port,
                                       const WWTIPAddress& mask, const std::string& mac) const {
  return GetAddress().IsEqual(address) && port_.IsEqual(port) && mask_.IsEqual(mask) &&
         mac_ == mac;
}

bool LumivaneNetworkInterface::IsEqual(const SharedPtr<LumivaneNetworkInterface>& other) const {
  return other.Get() != nullptr &&
         Matches(other->GetAddress(), other->port_, other->mask_, other->mac_);
}

}  // namespace lumivanex
