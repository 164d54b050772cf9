#include "automation/objects/devices/device_factory.h"

#include "automation/objects/devices/device_object.h"
#include "automation/objects/devices/ha_device_object.h"
#include "automation/objects/devices/tape_library_object.h"

namespace lumivanex {
namespace {

template <class T, class I>
HRESULT Make(const SharedPtr<Device>& record, IDevice** out) {
  com::Instance<T>* made = nullptr;
  const HRESULT hr = com::Instance<T>::Create(&made);
  if (FAILED(hr)) return hr;
  com::Ptr<com::Instance<T>> object(made);
  object->SetDevice(record);
  I* asked = nullptr;
  const HRESULT queried = object->QueryInterface(I::kIid, reinterpret_cast<void**>(&asked));
  if (FAILED(queried)) return queried;
  *out = asked;
  return S_OK;
}

}  // namespace

HRESULT MakeDeviceObject(const SharedPtr<Device>& record, IDevice** out) {
  *out = nullptr;
  const std::string type = record.Get() ? record->GetDeviceType() : std::string();
  if (type == "Du Plane") return Make<CHADevice, IDevice>(record, out);
  if (type == "VTL") return Make<CVTLDevice, IVTLDevice>(record, out);
  if (type == "LSFS Disk") return Make<CLSFSDevice, ILSFSDevice>(record, out);
  return Make<CDevice, IDevice>(record, out);
}

}  // namespace lumivanex
