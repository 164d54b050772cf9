// CACLRule: one access rule of a server, over its rule record. The server object makes one per
// cached rule (the ACLRules collection), keeps one for the default rule that each refresh gives
// the server's default rule, and makes one for a rule its AddACLRule added. A change goes to the
// record's server on its main connection; after the server accepted it the object reads its own
// record again (a rule the server no longer lists leaves the object without a record). An object
// without a record, one made directly by its class identifier included, fails every member with
// "ACL rule does not exists".
//
// Failures are code 5 ("Error: ", a line feed and the message) with the ACLRule coclass as
// source; an unwritable out-pointer gives E_POINTER alone. Single-threaded apartment object; the
// commands block until the reply or the client's time-out.
#pragma once

#include <string>

#include "automation/core/LumivaneX.h"
#include "automation/core/errors/object_error.h"
#include "automation/model/records/acl_rule.h"
#include "platform/com/object.h"

class CLVResponse;

namespace lumivanex {

class CACLRule : public com::ObjectRoot,
                 public com::DispatchImpl<IACLRule>,
                 public com::SupportErrorInfoImpl<IACLRule>,
                 public ObjectError {
 public:
  using Interfaces = com::InterfaceList<IACLRule, ISupportErrorInfo>;

  CACLRule() : ObjectError(CLSID_ACLRule) {}

  // Gives the object `record`; an empty one leaves it without a record.
  void SetRecord(const SharedPtr<ACLRule>& record) { record_ = record; }

  // The record's values: Position 0 for the first rule of the server's list, -2 for the default
  // rule; the lists as their entries' texts joined by "|"; Allow VARIANT_TRUE for an allow rule.
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT get_Position(LONG* pVal) override;
  HRESULT get_Id(BSTR* pVal) override;
  HRESULT get_Source(BSTR* pVal) override;
  HRESULT get_Destination(BSTR* pVal) override;
  HRESULT get_Interface(BSTR* pVal) override;
  HRESULT get_Allow(VARIANT_BOOL* pVal) override;

  // Sends the new action (any non-zero value allows) with the rule's name and lists unchanged;
  // the default rule's through the server's default policy.
  HRESULT put_Allow(VARIANT_BOOL value) override;
  // -1 and every value from 0 up are sent as they are; below -1 and the default rule are
  // refused unsent.
  HRESULT SetRulePosition(LONG Position) override;
  // The rule's new name and lists, sent exactly as given once they pass the checks (a unique
  // name, valid destination IQNs and interface addresses); the default rule is refused.
  HRESULT Update(BSTR Name, BSTR _source, BSTR Destination, BSTR _interface) override;

 private:
  HRESULT Failure(const std::string& message);
  HRESULT NoRecord() { return Failure("ACL rule does not exists"); }
  // The getters' frame: an unwritable out-pointer, then a missing record.
  template <class Out, class Reader>
  HRESULT Read(Out* pVal, Reader read);
  // What follows a change that went out: "Connection lost", the refusal's `refusedMessage`, or
  // the refresh of the record.
  HRESULT EndChange(int sent, const CLVResponse& reply, const std::string& refusedMessage);
  // Reads the record again from the server; see EndChange.
  HRESULT Refresh();
  HRESULT SendUpdate(const std::string& action, const std::string& name, const std::string& sources,
                     const std::string& destinations, const std::string& interfaces);

  SharedPtr<ACLRule> record_;
};

}  // namespace lumivanex
