#include "automation/objects/devices/device_object.h"

#include "automation/objects/text_out.h"

namespace lumivanex {

template <class I, const CLSID& kClsid>
HRESULT DeviceObject<I, kClsid>::RecordText(std::string (Device::*text)() const, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!record_.Get()) return RecordMissing();
  return TextOut(((*record_).*text)(), pVal);
}

template class DeviceObject<IDevice, CLSID_Device>;
template class DeviceObject<IHADevice, CLSID_HADevice>;
template class DeviceObject<IVTLDevice, CLSID_VTLDevice>;
template class DeviceObject<ILSFSDevice, CLSID_LSFSDevice>;

}  // namespace lumivanex
