/*
 * Carries a masking change over to the targets that a mirrored device has on its partner nodes.
 * Resource::ChangeMaskedPartnerTargets decides whether the device needs it, gathers the partner
 * records and the pool, and calls ChangePartnerTargets. That function reads the nodes' logins from
 * the pool description, connects to one node at a time and runs the change on the partner targets
 * found there. The changes are closures made by AdmitInitiators and WithdrawInitiators. A failing
 * call on a partner travels as com::CallError up to ChangePartnerTargets, which logs it and
 * answers 1.
 */
#include "cim_provider/core/partner_masking.h"

#include <algorithm>
#include <cstdlib>

#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/masking_rules.h"
#include "cim_provider/core/pool_parameters.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/server_login.h"
#include "cim_provider/core/server_session.h"
#include "platform/com/bstr.h"
#include "platform/com/call_error.h"
#include "platform/com/runtime.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// The low 16 bits of the automation library's failure for a rule name the server holds already.
constexpr HRESULT kRuleNameNotUnique = 16;

// ASCII letters lowered, nothing else changed: how host and target names are compared.
std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A partner node as the pool description names it.
struct PartnerLogin {
  // The port stays text, as the description gives it, and becomes a number only at login.
  std::string host, port, login, password;
};

// The second node always; with `third`, the third when the description names its address, port
// and login.
bool PartnerLoginsOf(const std::string& poolName, bool third, std::vector<PartnerLogin>* logins) {
  PartnerLogin second;
  // The second node needs its four parameters: the first one missing ends the search with false
  // and leaves `logins` as it was.
  if (!GetConcretePoolParameter(poolName, "partnerHostName", &second.host) ||
      !GetConcretePoolParameter(poolName, "partnerPortNumber", &second.port) ||
      !GetConcretePoolParameter(poolName, "partnerUserName", &second.login) ||
      !GetConcretePoolParameter(poolName, "partnerPassword", &second.password)) {
    return false;
  }
  logins->push_back(second);
  PartnerLogin node3;
  // An incomplete third node is left out and the answer is still true. A target held only there is
  // then reported by ChangePartnerTargets as held by no node.
  if (third && GetConcretePoolParameter(poolName, "thirdNodeIP", &node3.host) &&
      GetConcretePoolParameter(poolName, "thirdNodePort", &node3.port) &&
      GetConcretePoolParameter(poolName, "thirdNodeLogin", &node3.login) &&
      GetConcretePoolParameter(poolName, "thirdNodePassword", &node3.password)) {
    logins->push_back(node3);
  }
  // The creation named the nodes by their lower-case addresses.
  for (PartnerLogin& login : *logins) login.host = Lowered(login.host);
  return true;
}

// A connection to one partner node, closed when it ends.
class PartnerConnection {
 public:
  // Throws com::CallError with the node's reason when it cannot be reached or logged in to.
  explicit PartnerConnection(const PartnerLogin& login) {
    com::Ptr<ILumivaneX> root;
    const HRESULT made = CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_ILumivaneX, root.OutVoid());
    // A creation that succeeds but gives no object is turned into E_POINTER, so that the caller's
    // one catch handles both cases.
    if (FAILED(made) || !root) throw com::CallError(FAILED(made) ? made : E_POINTER, "cannot create LumivaneX");
    LogInToServer(root.get(), {login.host, std::atol(login.port.c_str()), login.login, login.password, std::nullopt},
                  &m_server);
    com::Call(m_server.get(), &ILumivaneServer::Refresh);
  }
  ~PartnerConnection() {
    if (m_server) m_server->Disconnect();
  }
  // A copy would disconnect the same server a second time, or while the other connection still
  // uses it.
  PartnerConnection(const PartnerConnection&) = delete;
  PartnerConnection& operator=(const PartnerConnection&) = delete;

  // The pointer stays the connection's own and must not be used after the connection ends.
  ILumivaneServer* server() const { return m_server.get(); }

  // The names of the node's targets.
  std::vector<std::string> TargetNames() const {
    com::Ptr<ITargets> targets;
    com::Call(m_server.get(), &ILumivaneServer::get_Targets, targets.Out());
    std::vector<std::string> names;
    // The test of `targets` covers a call that succeeds without giving a list; the node then
    // counts as holding no target.
    for (long i = 0; targets && i < CountOf(targets.get()); ++i) {
      names.push_back(TextOf(ItemOf<ITarget>(targets.get(), i, IID_ITarget).get(), &ITarget::get_Name));
    }
    return names;
  }

 private:
  com::Ptr<ILumivaneServer> m_server;
};

bool SameName(const std::string& a, const std::string& b) { return Lowered(a) == Lowered(b); }

// Whether `rule` is an allow rule of the provider's on the target `targetName`.
bool IsProvidersAllowRule(IACLRule* rule, const std::string& targetName) {
  VARIANT_BOOL allow = VARIANT_FALSE;
  com::Call(rule, &IACLRule::get_Allow, &allow);
  // The prefix is the one AdmitInitiators gives its rules, so the two must change together.
  // Searching backwards from position 0 matches only at the start of the name. Deny rules and
  // rules under other names are left alone by the withdrawal.
  return allow != VARIANT_FALSE && TextOf(rule, &IACLRule::get_Name).rfind("SMI-S_", 0) == 0 &&
         SameName(TextOf(rule, &IACLRule::get_Destination), targetName);
}

}  // namespace

int ChangePartnerTargets(const std::string& poolName, const std::vector<LUMIVANE_HAPartner>& partners,
                         const char* what, const PartnerTargetChange& change) {
  if (partners.empty()) return 0;
  std::vector<PartnerLogin> logins;
  // One partner needs only the second node's login; with two or more, the third node is looked up
  // as well.
  if (!PartnerLoginsOf(poolName, partners.size() > 1, &logins)) {
    LogLine(0, kFacilityResource, "Can't %s on the partner nodes: Storage Pool '%s' names no partner node.", what,
            poolName.c_str());
    return 1;
  }
  // Runs parallel to `partners`. A target is marked once its change has succeeded, so it is not
  // changed again when a later node holds the same name.
  std::vector<bool> done(partners.size(), false);
  for (const PartnerLogin& login : logins) {
    // Stops before connecting to a node that has nothing left to do: when the second node holds
    // both targets of two partners, the third is not contacted.
    if (std::all_of(done.begin(), done.end(), [](bool d) { return d; })) break;
    // Covers the connection, the reading of the names and the change alike. Leaving the block by
    // an exception disconnects the node before the line is logged, and the nodes after it are not
    // tried.
    try {
      const PartnerConnection partner(login);
      const std::vector<std::string> held = partner.TargetNames();
      for (size_t p = 0; p < partners.size(); ++p) {
        const std::string& target = partners[p].TargetName;
        // A target this node does not hold is no failure yet, since the next node may hold it.
        if (done[p] || std::none_of(held.begin(), held.end(), [&](const std::string& n) { return SameName(n, target); })) {
          continue;
        }
        change(partner.server(), target);
        done[p] = true;
      }
    } catch (const com::CallError& error) {
      LogLine(0, kFacilityResource, "Can't %s on partner node %s:%s: %s", what, login.host.c_str(),
              login.port.c_str(), error.description().c_str());
      return 1;
    }
  }
  // Only now, with the nodes gone through, is a target without a mark known to be held by none of
  // them.
  for (size_t p = 0; p < partners.size(); ++p) {
    if (done[p]) continue;
    LogLine(0, kFacilityResource, "Can't %s on the partner nodes: no node of Storage Pool '%s' holds target '%s'.",
            what, poolName.c_str(), partners[p].TargetName.c_str());
    return 1;
  }
  return 0;
}

int Resource::ChangeMaskedPartnerTargets(const std::string& deviceID, const char* what,
                                         const PartnerTargetChange& change) {
  const auto descriptor = std::find_if(
      m_HADeviceAndTargetDescriptors.begin(), m_HADeviceAndTargetDescriptors.end(),
      [&](const LUMIVANE_HADeviceAndTargetDescriptor& d) { return d.DeviceID == deviceID; });
  // A device without a record here is not a mirrored one the provider knows, so there is nothing
  // to change and the answer is success.
  if (descriptor == m_HADeviceAndTargetDescriptors.end()) return 0;
  // Copied out of the record, so that the steps below do not depend on its place in the list.
  const std::string primary = descriptor->PrimaryTargetName;
  const std::string volumeName = descriptor->VolumeName;
  ServerSession session(*this);
  // Has to come before the use of m_LumivaneServer below, which needs the connected session.
  if (!session.connected()) {
    LogLine(0, kFacilityResource, "Can't %s on the partner nodes of HA device '%s': the server cannot be reached.",
            what, deviceID.c_str());
    return 1;
  }
  try {
    // The primary target decides for the partners: when it has no masking rule, their targets are
    // left as they are.
    if (!HasMaskingRule(m_LumivaneServer.get(), primary)) return 0;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "Can't %s on the partner nodes of HA device '%s': LumivaneX Error: %s", what,
            deviceID.c_str(), error.description().c_str());
    return 1;
  }
  std::vector<LUMIVANE_HAPartner> partners;
  if (!GetHADevicePartners(deviceID, &partners)) {
    LogLine(0, kFacilityResource, "Can't get HA partners list for HADevice. DeviceID = '%s'", deviceID.c_str());
    return 1;
  }
  const LUMIVANE_ConcretePool* pool = GetStoragePoolOfVolume(volumeName);
  if (pool == nullptr) {
    LogLine(0, kFacilityResource, "Can't %s on the partner nodes of HA device '%s': its Storage Pool is not known.",
            what, deviceID.c_str());
    return 1;
  }
  // The pool's ResourceSubType, not its Name, is what the pool description is looked up by.
  return ChangePartnerTargets(pool->ResourceSubType.value.str(), partners, what, change);
}

PartnerTargetChange AdmitInitiators(const std::vector<std::string>& initiators, const std::string& alias) {
  // Captured by value, because the closure runs after AdmitInitiators has returned and the
  // caller's arguments may be gone.
  return [initiators, alias](ILumivaneServer* partner, const std::string& targetName) {
    for (const std::string& initiator : initiators) {
      // Initiator iqn.a with alias disk1 gives the rule name SMI-S_iqn.a_disk1. WithdrawInitiators
      // later finds the rule by this prefix.
      const com::Bstr name(std::string("SMI-S_").append(initiator).append("_").append(alias));
      const com::Bstr source(initiator);
      const com::Bstr destination(targetName);
      const com::Bstr anyInterface("");
      com::Ptr<IACLRule> rule;
      try {
        com::Call(partner, &ILumivaneServer::AddACLRule, name.get(), source.get(), destination.get(),
                  anyInterface.get(), VARIANT_TRUE, rule.Out());
      } catch (const com::CallError& error) {
        // Only the low half of the code is compared: 0x80040010 leaves 0x0010, which is 16, and
        // the existing rule is accepted. Other failures go on to the catch in
        // ChangePartnerTargets.
        if ((error.code() & 0xFFFF) != kRuleNameNotUnique) throw;
      }
      // Done after each initiator, also when its rule was there already, so that a failure at a
      // later initiator does not leave the earlier ones' rules behind the masking rule.
      KeepMaskingRuleLast(partner, targetName);
    }
  };
}

PartnerTargetChange WithdrawInitiators(const std::vector<std::string>& initiators) {
  return [initiators](ILumivaneServer* partner, const std::string& targetName) {
    com::Ptr<IACLRules> rules;
    com::Call(partner, &ILumivaneServer::get_ACLRules, rules.Out());
    std::vector<std::string> ids;
    for (long r = 0; rules && r < CountOf(rules.get()); ++r) {
      const auto rule = ItemOf<IACLRule>(rules.get(), r, IID_IACLRule);
      if (!IsProvidersAllowRule(rule.get(), targetName)) continue;
      const std::string source = TextOf(rule.get(), &IACLRule::get_Source);
      // The initiator must match the rule's source exactly, letter case included, whereas target
      // names are compared without regard to case.
      if (!initiators.empty() && std::find(initiators.begin(), initiators.end(), source) == initiators.end()) continue;
      ids.push_back(TextOf(rule.get(), &IACLRule::get_Id));
    }
    // Removed after the scan: each removal refreshes the list being read.
    for (const std::string& id : ids) com::Call(partner, &ILumivaneServer::RemoveACLRule, com::Bstr(id).get());
  };
}

}  // namespace cimple
