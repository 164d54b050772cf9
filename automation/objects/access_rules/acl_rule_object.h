// CACLRule: one access rule of a server, over its rule record. The server object makes one per
// cached rule, and keeps one for the default rule that it gives each refresh's default rule. So
// far it answers its name; its other members come with the access-rule objects' own work and
// answer E_NOTIMPL until then. Single-threaded apartment object.
#pragma once

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/acl_rule.h"
#include "platform/com/object.h"

namespace lumivanex {

class CACLRule : public com::ObjectRoot,
                 public com::DispatchImpl<IACLRule>,
                 public com::SupportErrorInfoImpl<IACLRule>,
                 public ObjectError {
 public:
  using Interfaces = com::InterfaceList<IACLRule, ISupportErrorInfo>;

  CACLRule() : ObjectError(CLSID_ACLRule) {}

  // Gives the object `record`, also an empty one (a server without a default rule).
  void SetRecord(const SharedPtr<ACLRule>& record) { record_ = record; }

  // The rule's name; without a record code 12 with the error text as it stands; E_POINTER for a
  // null out-pointer.
  HRESULT get_Name(BSTR* pVal) override;

  HRESULT get_Position(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Id(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Source(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Destination(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Interface(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Allow(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Allow(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT SetRulePosition(LONG) override { return E_NOTIMPL; }
  HRESULT Update(BSTR, BSTR, BSTR, BSTR) override { return E_NOTIMPL; }

 private:
  SharedPtr<ACLRule> record_;
};

}  // namespace lumivanex
