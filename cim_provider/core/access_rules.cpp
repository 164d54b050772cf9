// The server side of the masking model: the "SMI-S" access rules the provider adds and removes
// and the connection mode of a target. Each operation opens and closes its own connection.

#include <string>

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/masking_rules.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/server_session.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// The low 16 bits of the automation library's failure for a rule name the server holds already.
constexpr HRESULT kRuleNameNotUnique = 16;

}  // namespace

// Returns 0 with the new rule's id in *ruleID, 6 when the server already holds a rule of that
// name, and 1 for other failures.
int Resource::AddLumivaneACL_Allow_Initiator_On_Target(const std::string& targetName, const std::string& targetAlias,
                                                       const std::string& initiator, const std::string& /*systemName*/,
                                                       std::string* ruleID) {
  LUMIVANE_TRACE("cimple::Resource::AddLumivaneACL_Allow_Initiator_On_Target");
  // Stands outside the try block, so the session lasts through the handler and ends when the
  // method returns, by whichever path.
  ServerSession session(*this);
  if (!session.connected()) return 1;
  try {
    // Initiator "iqn.a" and alias "disk1" give "SMI-S_iqn.a_disk1". The beginning is what
    // ValidateACLRule asks of a rule name, and the rest ties it to the pair, so adding the same
    // pair again meets a name already in use.
    const com::Bstr name(std::string("SMI-S_").append(initiator).append("_").append(targetAlias));
    const com::Bstr source(initiator);
    const com::Bstr destination(targetName);
    const com::Bstr anyInterface("");
    com::Ptr<IACLRule> rule;
    com::Call(m_LumivaneServer.get(), &ILumivaneServer::AddACLRule, name.get(), source.get(), destination.get(),
              anyInterface.get(), VARIANT_TRUE, rule.Out());
    if (!rule) {
      LogLine(0, kFacilityResource,
              "Failed to add Initiator ACL rule on Lumivane Server ( Initiator = '%s', Target = '%s', )",
              initiator.c_str(), targetName.c_str());
      return 1;
    }
    *ruleID = TextOf(rule.get(), &IACLRule::get_Id);
    // The rule is added last: the masking rule of a target the provider made goes behind it.
    KeepMaskingRuleLast(m_LumivaneServer.get(), targetName);
    return 0;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "AddLumivaneACL_Allow_Initiator_On_Target: LumivaneX Error: %s",
            error.description().c_str());
    // Only the low 16 bits are compared, so the severity and facility bits do not matter:
    // 0x80040010 leaves 0x0010, which is 16, and the method returns 6.
    return (error.code() & 0xFFFF) == kRuleNameNotUnique ? 6 : 1;
  }
}

// Removes the rule on the server only. The model's privilege is left to DeleteAuthorizedPrivilege,
// which also yields the id that is passed here.
int Resource::RemoveLumivaneACL(const std::string& ruleID) {
  LUMIVANE_TRACE("cimple::Resource::RemoveLumivaneACL");
  ServerSession session(*this);
  if (!session.connected()) return 1;
  try {
    const com::Bstr id(ruleID);
    com::Call(m_LumivaneServer.get(), &ILumivaneServer::RemoveACLRule, id.get());
    return 0;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "RemoveLumivaneACL: LumivaneX Error: %s", error.description().c_str());
    return 1;
  }
}

// Does the work for both connection modes, 0 for success and 1 for failure. The node is checked
// first, so a null one opens no connection.
int Resource::SetTargetClustered(const LUMIVANE_iSCSINode* spc, bool clustered) {
  if (spc == nullptr) {
    LogLine(0, kFacilityResource, "Pointer to instance of LUMIVANE_iSCSINode class instance = NULL.");
    return 1;
  }
  ServerSession session(*this);
  if (!session.connected()) return 1;
  try {
    // The node's name and "yes" or "no" go as named parameters. Failure is known only from a
    // com::CallError.
    ExecuteServerCommand("setTargetClustered", {{"TargetName", spc->Name.value.str()}, {"clustered", clustered ? "yes" : "no"}});
    return 0;
  } catch (const com::CallError& error) {
    // Both modes share this handler, so the message names the public method that the call came
    // through.
    LogLine(0, kFacilityResource, "%s: LumivaneX Error: %s",
            clustered ? "SetTargetMuliConnectionMode" : "SetTargetSingleConnectionMode", error.description().c_str());
    return 1;
  }
}

int Resource::SetTargetSingleConnectionMode(const LUMIVANE_iSCSINode* spc) {
  LUMIVANE_TRACE("cimple::Resource::SetTargetSingleConnectionMode");
  return SetTargetClustered(spc, false);
}

int Resource::SetTargetMuliConnectionMode(const LUMIVANE_iSCSINode* spc) {
  LUMIVANE_TRACE("cimple::Resource::SetTargetMuliConnectionMode");
  return SetTargetClustered(spc, true);
}

}  // namespace cimple
