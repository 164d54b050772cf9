// CPermission: one CHAP permission record shown to scripts. The owner (the server object, a
// target object) attaches the record before handing the object out; one made by a script
// through the class object has none and shows empty texts. Single-threaded apartment object.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/permission.h"
#include "platform/com/object.h"

namespace lumivanex {

class CPermission : public com::ObjectRoot,
                    public com::DispatchImpl<IPermission>,
                    public com::SupportErrorInfoImpl<IPermission>,
                    public ObjectError {
 public:
  using Interfaces = com::InterfaceList<IPermission, ISupportErrorInfo>;

  CPermission() : ObjectError(CLSID_Permission) {}

  // Attaches `record`; an empty pointer is ignored and the previous record stays.
  void SetPermission(const SharedPtr<Permission>& record);

  // The record's texts as the server listed them, secrets included (never logged); E_POINTER
  // for a null out-pointer, without error information.
  HRESULT get_localName(BSTR* pVal) override;
  HRESULT get_localSecret(BSTR* pVal) override;
  HRESULT get_peerName(BSTR* pVal) override;
  HRESULT get_peerSecret(BSTR* pVal) override;

 private:
  SharedPtr<Permission> record_;
};

}  // namespace lumivanex
