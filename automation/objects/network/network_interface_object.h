// CNetworkInterface: one network-interface record shown to scripts as texts. The owner attaches
// the record before handing the object out; one without a record shows 0.0.0.0, port 0 and an
// empty MAC address. Single-threaded apartment object.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/network_interface.h"
#include "platform/com/object.h"

namespace lumivanex {

class CNetworkInterface : public com::ObjectRoot,
                          public com::DispatchImpl<INetworkInterface>,
                          public com::SupportErrorInfoImpl<INetworkInterface>,
                          public ObjectError {
 public:
  using Interfaces = com::InterfaceList<INetworkInterface, ISupportErrorInfo>;

  CNetworkInterface() : ObjectError(CLSID_NetworkInterface) {}

  // Attaches `record`; an empty pointer is ignored and the previous record stays.
  void SetInterface(const SharedPtr<LumivaneNetworkInterface>& record);

  // Address and mask dotted ("10.0.0.5"), the port in decimal, the MAC text as the server wrote
  // it; E_POINTER for a null out-pointer, without error information.
  HRESULT get_IPAddress(BSTR* pVal) override;
  HRESULT get_Port(BSTR* pVal) override;
  HRESULT get_SubnetMask(BSTR* pVal) override;
  HRESULT get_MACAddress(BSTR* pVal) override;

 private:
  SharedPtr<LumivaneNetworkInterface> record_;
};

}  // namespace lumivanex
