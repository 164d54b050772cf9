/*
 * Exposes one access rule record to scripts and carries changes of it to the record's server.
 * Getters go through Read, which checks the out-pointer and the record before touching either.
 * Setters check their input, send a command and end in EndChange, which turns the outcome into an
 * HRESULT and on success calls Refresh to replace record_ with what the server now reports. The
 * default rule takes its own path, with separate facade calls for reading and for changing its
 * action.
 */
#include "automation/objects/access_rules/acl_rule_object.h"

#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/acl_rules.h"
#include "automation/objects/text_out.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/network/iqn_names.h"
#include "foundation/values/host_id/host_id.h"

namespace lumivanex {
namespace {

constexpr char kNotUpdated[] = "ACL rule was not updated correctly.";

// Builds the form in which lists are both shown and sent, so put_Allow can pass a list back
// through it. Entries "a" and "b" give "a|b"; a missing list gives the empty text and missing
// entries are skipped without leaving a separator.
template <class Descriptors>
std::string Joined(const SharedPtr<Descriptors>& list) {
  std::string text;
  if (!list.Get()) return text;
  for (const auto& entry : *list) {
    if (!entry.Get()) continue;
    if (!text.empty()) text += "|";
    text += entry->GetText();
  }
  return text;
}

}  // namespace

HRESULT CACLRule::Failure(const std::string& message) {
  SetErrorText(message);
  return ReportObjectError(LUMIVANE_ERR_ERROR);
}

// The pointer is tested first, so a bad one returns E_POINTER without setting an error text, even
// when the record is missing too. The reader can then dereference both arguments.
template <class Out, class Reader>
HRESULT CACLRule::Read(Out* pVal, Reader read) {
  if (!IsWritable(pVal)) return E_POINTER;
  if (!record_.Get()) return NoRecord();
  return read(*record_, pVal);
}

HRESULT CACLRule::get_Name(BSTR* pVal) {
  return Read(pVal, [](const ACLRule& r, BSTR* out) { return TextOut(r.GetName(), out); });
}

HRESULT CACLRule::get_Position(LONG* pVal) {
  return Read(pVal, [](const ACLRule& r, LONG* out) {
    *out = r.GetPosition();
    return S_OK;
  });
}

HRESULT CACLRule::get_Id(BSTR* pVal) {
  return Read(pVal, [](const ACLRule& r, BSTR* out) { return TextOut(r.GetId(), out); });
}

HRESULT CACLRule::get_Source(BSTR* pVal) {
  return Read(pVal, [](const ACLRule& r, BSTR* out) { return TextOut(Joined(r.GetSources()), out); });
}

HRESULT CACLRule::get_Destination(BSTR* pVal) {
  return Read(pVal, [](const ACLRule& r, BSTR* out) { return TextOut(Joined(r.GetDestinations()), out); });
}

HRESULT CACLRule::get_Interface(BSTR* pVal) {
  return Read(pVal, [](const ACLRule& r, BSTR* out) { return TextOut(Joined(r.GetInterfaces()), out); });
}

// VARIANT_TRUE is -1, not 1, so the comparison's bool is mapped explicitly instead of being stored
// as it is.
HRESULT CACLRule::get_Allow(VARIANT_BOOL* pVal) {
  return Read(pVal, [](const ACLRule& r, VARIANT_BOOL* out) {
    *out = r.GetAction() == ACLRule::kAllow ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

// A lost connection or a refused reply leaves the old record in place. An accepted reply replaces
// it, possibly with nothing when the rule's id is no longer listed.
HRESULT CACLRule::Refresh() {
  if (!record_.Get()) return NoRecord();
  // The host is copied before record_ is replaced, because the new record needs it and the old one
  // may be destroyed by the assignment.
  const LVHostID host = record_->GetHost();
  CLVResponse reply(Profile::kAutomation);
  const bool isDefault = record_->IsDefault();
  const int sent = isDefault ? LumivaneFacade::GetDefaultACLPolicy(host.ToHostID(), &reply)
                             : LumivaneFacade::GetACL(host.ToHostID(), &reply, 0);
  if (sent != LumivaneFacade::kResponseOk) return ConnectionLost();
  if (!reply.IsOK()) return S_OK;
  if (isDefault) {
    record_ = ParseDefaultACLRule(reply.GetXmlText(), host);
  } else {
    record_ = FindACLRuleById(reply.GetXmlText(), record_->GetId());
    // FindACLRuleById is not given the host, so it is set here; without it the next command from
    // this object would have no server to go to.
    if (record_.Get()) record_->SetHost(host);
  }
  return S_OK;
}

// Sending failures are told apart from refusals first, since `reply` holds an answer to judge only
// once the command went through.
HRESULT CACLRule::EndChange(int sent, const CLVResponse& reply, const std::string& refusedMessage) {
  if (sent != LumivaneFacade::kResponseOk) return NotSent(sent, reply);
  if (!reply.IsOK()) return Failure(refusedMessage);
  // The change stands even when its re-read cannot reach the server: the error state then
  // holds that failure and the member still succeeds.
  Refresh();
  // The record is empty here when the re-read list no longer contains the rule, and the caller
  // then gets the missing-record failure although the server accepted the change.
  return record_.Get() ? S_OK : NoRecord();
}

// Callers must have checked record_, which supplies the rule id and the host. The command carries
// the action, the name and all three lists, so a caller changing one value passes the others
// along.
HRESULT CACLRule::SendUpdate(const std::string& action, const std::string& name, const std::string& sources,
                             const std::string& destinations, const std::string& interfaces) {
  LVCommandBuilder command("updateACLPolicy");
  command.AddParam("ruleID", record_->GetId());
  command.AddParam("action", action);
  command.AddParam("ruleName", name);
  command.AddParam("sources", sources);
  command.AddParam("destinations", destinations);
  command.AddParam("interfaces", interfaces);
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = SendCommandTo(record_->GetHost().ToHostID(), command, reply); FAILED(hr)) return hr;
  // A sending failure has already returned above, so EndChange is told that sending succeeded and
  // has only the server's answer to judge.
  return EndChange(LumivaneFacade::kResponseOk, reply, std::string(kNotUpdated).append(reply.GetDescription()));
}

HRESULT CACLRule::put_Allow(VARIANT_BOOL value) {
  if (!record_.Get()) return NoRecord();
  // Testing against zero accepts 1 as well as VARIANT_TRUE as allow; comparing with VARIANT_TRUE
  // would turn 1 into deny.
  const std::string action = ACLRule::ActionToText(value != 0 ? ACLRule::kAllow : ACLRule::kDeny);
  if (!record_->IsDefault()) {
    return SendUpdate(action, record_->GetName(), Joined(record_->GetSources()), Joined(record_->GetDestinations()),
                      Joined(record_->GetInterfaces()));
  }
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::SetDefaultACLPolicy(record_->GetHost().ToHostID(), &reply, action);
  return EndChange(sent, reply, std::string(kNotUpdated).append(reply.GetDescription()));
}

HRESULT CACLRule::SetRulePosition(LONG Position) {
  ClearObjectError();
  // The value is checked before the record, so -2 is reported as an incorrect position even on an
  // object without a record, while -1 and 0 pass.
  if (Position < -1) return Failure("Incorrect value for position. It must be greater than or equal to -1");
  if (!record_.Get()) return NoRecord();
  if (record_->IsDefault()) return Failure("You can't change position of the default rule!");
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::OrderACLPolicy(record_->GetHost().ToHostID(), &reply, record_->GetId(),
                                                  std::to_string(Position));
  return EndChange(sent, reply, reply.GetDescription());
}

HRESULT CACLRule::Update(BSTR Name, BSTR _source, BSTR Destination, BSTR _interface) {
  ClearObjectError();
  if (!record_.Get()) return NoRecord();
  const std::string name = com::ToUtf8(Name);
  const std::string sources = com::ToUtf8(_source);
  const std::string destinations = com::ToUtf8(Destination);
  const std::string interfaces = com::ToUtf8(_interface);
  if (!record_->IsDefault()) {
    if (name.empty()) return Failure("Rule name is empty.");
    // An unchanged name skips the look-up, because the rule's own entry in the server's list would
    // otherwise count as a duplicate. When the list cannot be read, the name goes to the server
    // without this check.
    if (name != record_->GetName()) {
      CLVResponse listed(Profile::kAutomation);
      if (LumivaneFacade::GetACL(record_->GetHost().ToHostID(), &listed, 0) == LumivaneFacade::kResponseOk &&
          listed.IsOK()) {
        ACLRules rules;
        rules.ParseRules(listed.GetXmlText(), record_->GetHost());
        if (rules.HasRuleNamed(name)) return Failure("Rule name must be unique.");
      }
    }
  }
  // One filled list is enough; the update is refused here only when all three are empty.
  if (sources.empty() && destinations.empty() && interfaces.empty()) {
    return Failure("One of the necessary rule objects (source, destination or ) has not been set.");
  }
  // Each part between the separators is tested by itself, so one malformed name among several
  // refuses the whole update before anything is sent.
  if (!EveryPiece(destinations, "|", [](const std::string& piece) { return IsValidIqn(piece); })) {
    return Failure("Destanation target IQN has invalid format");
  }
  if (!EveryPiece(interfaces, "|", [](const std::string& piece) { return IsIPv4AddressStrict(piece); })) {
    return Failure("Interface address has invalid format");
  }
  // The default rule is turned away after the list checks, so a malformed list is reported first;
  // its name is not checked at all.
  if (record_->IsDefault()) return Failure("This function not avaliable for default rule.");
  // The action comes from the record, so an update changes the name and lists but not whether the
  // rule allows or denies.
  return SendUpdate(ACLRule::ActionToText(record_->GetAction()), name, sources, destinations, interfaces);
}

}  // namespace lumivanex
