#include "automation/objects/network/network_interface_object.h"

#include "automation/objects/text_out.h"

namespace lumivanex {
namespace {

// What an object without a record shows.
const LumivaneNetworkInterface& NoInterface() {
  static const LumivaneNetworkInterface none("", "", "", "");
  return none;
}

}  // namespace

void CNetworkInterface::SetInterface(const SharedPtr<LumivaneNetworkInterface>& record) {
  if (record.Get()) record_ = record;
}

HRESULT CNetworkInterface::get_IPAddress(BSTR* pVal) {
  return TextOut((record_.Get() ? *record_ : NoInterface()).GetAddress().GetValueText(), pVal);
}

HRESULT CNetworkInterface::get_Port(BSTR* pVal) {
  return TextOut((record_.Get() ? *record_ : NoInterface()).GetPort().GetValueText(), pVal);
}

HRESULT CNetworkInterface::get_SubnetMask(BSTR* pVal) {
  return TextOut((record_.Get() ? *record_ : NoInterface()).GetMask().GetValueText(), pVal);
}

HRESULT CNetworkInterface::get_MACAddress(BSTR* pVal) {
  return TextOut((record_.Get() ? *record_ : NoInterface()).GetMACAddress(), pVal);
}

}  // namespace lumivanex
