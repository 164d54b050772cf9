// CInitiator: the name of one initiator connected to a target, as the server reported it.
// Single-threaded apartment object.
#pragma once

#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"

namespace lumivanex {

class CInitiator : public com::ObjectRoot,
                   public com::DispatchImpl<IInitiator>,
                   public com::SupportErrorInfoImpl<IInitiator>,
                   public ObjectError {
 public:
  using Interfaces = com::InterfaceList<IInitiator, ISupportErrorInfo>;

  CInitiator() : ObjectError(CLSID_Initiator), name_(std::u16string_view()) {}

  // For the owner.
  void SetName(const std::string& name) { name_ = com::Bstr(std::string_view(name)); }

  // E_POINTER for a null out-pointer, without error information.
  HRESULT get_Name(BSTR* pVal) override;

 private:
  com::Bstr name_;
};

}  // namespace lumivanex
