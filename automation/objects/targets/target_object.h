// CTarget: one iSCSI target of a server, over its target record. The server object makes one per
// cached target and gives it the record. So far it answers its name; its other members, and the
// devices and permissions it will hold, come with the target object's own work and answer
// E_NOTIMPL until then. Single-threaded apartment object.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/target.h"
#include "platform/com/object.h"

namespace lumivanex {

class CTarget : public com::ObjectRoot,
                public com::DispatchImpl<ITarget>,
                public com::SupportErrorInfoImpl<ITarget>,
                public ObjectError {
 public:
  using Interfaces = com::InterfaceList<ITarget, ISupportErrorInfo>;

  CTarget() : ObjectError(CLSID_Target) {}

  void SetTarget(const SharedPtr<Target>& record) { record_ = record; }

  // The record's name; without a record code 13 (the target is missing) with the error text as
  // it stands; E_POINTER for a null out-pointer.
  HRESULT get_Name(BSTR* pVal) override;

  HRESULT get_Id(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Alias(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_IsClustered(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_Devices(IDevices**) override { return E_NOTIMPL; }
  HRESULT Refresh() override { return E_NOTIMPL; }
  HRESULT get_Permissions(IPermissions**) override { return E_NOTIMPL; }
  HRESULT AttachDevice(BSTR) override { return E_NOTIMPL; }
  HRESULT DetachDevice(BSTR) override { return E_NOTIMPL; }
  HRESULT DisconnectInitiator(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetPropertyValue(BSTR, BSTR*) override { return E_NOTIMPL; }

 private:
  SharedPtr<Target> record_;
};

}  // namespace lumivanex
