// The server object's CHAP permissions and access rules: the checks of the caller's values, the
// command, and the refreshes around it.
#include <string_view>

#include "automation/core/log/library_log.h"
#include "automation/core/log/log_enter_leave.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/objects/object_making.h"
#include "automation/core/utilities/text_utilities.h"
#include "automation/objects/access_rules/acl_rule_object.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/network/iqn_names.h"
#include "foundation/values/host_id/host_id.h"

namespace lumivanex {
namespace {

// A CHAP secret's bounds, in UTF-16 code units as scripts count them.
constexpr std::size_t kShortestSecret = 12;
constexpr std::size_t kLongestSecret = 16;

// Both ends belong to the range: 12 and 16 units pass, 11 and 17 are refused. The count is taken
// on the BSTR, before the UTF-8 conversion, so a secret of 12 accented letters counts as 12
// although its UTF-8 form takes more bytes.
bool SecretLengthFits(BSTR secret) {
  const std::size_t length = com::View(secret).size();
  return length >= kShortestSecret && length <= kLongestSecret;
}

// Tests the BSTR in place, so a secret can be checked without first making a UTF-8 copy of it.
bool Empty(BSTR text) { return com::View(text).empty(); }

}  // namespace

// An empty TargetName asks for a server-wide permission, any other for one of that target. The
// checks run from the caller's values to those that need the server's lists, and the first that
// fails decides the error the script sees.
HRESULT CLumivaneServer::AddCHAP(BSTR TargetName, BSTR localName, BSTR localSecret, BSTR peerName, BSTR peerSecret) {
  LogEnterLeave trace("CLumivaneServer::AddCHAP");
  const std::string target = com::ToUtf8(TargetName);
  const std::string local = com::ToUtf8(localName);
  const std::string peer = com::ToUtf8(peerName);
  LogManager& log = LogManager::Instance();
  // Names the target and both CHAP names only; the two secrets are left out of the log line on
  // purpose and must stay out when it is changed.
  log.LogInfo("AddCHAP( TargetName=%s localName=%s peerName=%s)", target.c_str(), local.c_str(), peer.c_str());
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (local.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Target CHAP name is not set.");
  if (Empty(localSecret)) return ReportServerError(LUMIVANE_ERR_ERROR, "Target CHAP secret is not set.");
  if (!SecretLengthFits(localSecret)) {
    return ReportServerError(LUMIVANE_ERR_ERROR,
                             "The length of the Target CHAP Secret is incorrect: it should be between 12 and 16 characters.");
  }
  // The initiator's half is optional, but only as a whole: with both values empty the block is
  // skipped, with either one given both are required. A peerSecret of 12 characters and no
  // peerName ends in "Initiator CHAP name is not set."
  if (!peer.empty() || !Empty(peerSecret)) {
    if (peer.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Initiator CHAP name is not set.");
    if (Empty(peerSecret)) return ReportServerError(LUMIVANE_ERR_ERROR, "Initiator CHAP secret is not set.");
    if (!SecretLengthFits(peerSecret)) {
      return ReportServerError(
          LUMIVANE_ERR_ERROR,
          "The length of the Initiator CHAP Secret is incorrect: it should be between 12 and 16 characters.");
    }
  }
  // The name lookups and GetTarget below answer from the caches, so these are re-read first;
  // otherwise a permission or target that changed on the service since the last refresh would be
  // judged by old data.
  Refresh();
  // A local name has to be free in the server-wide list and in the lists of all cached targets,
  // whichever of them the new permission is meant for.
  if (IsPermissionExists(local) || IsTargetPermissionExists(local)) {
    constexpr char kExists[] = "Permission with the specified name already exists";
    log.LogError(0, "AddCHAP: %s", kExists);
    return ReportServerError(LUMIVANE_ERR_ERROR, kExists);
  }
  log.LogInfo("%s", "AddChap: Permission doesn't exists!");
  SharedPtr<Target> cached;
  // The lookup runs only for a non-empty name. Past this check a null `cached` therefore means
  // that no target was asked for, and the command below relies on that.
  if (!target.empty() && !(cached = GetTarget(target)).Get()) {
    return ReportServerError(LUMIVANE_ERR_ERROR, "Target does not exist");
  }
  LVCommandBuilder command("addPermission");
  command.AddParam("target", cached.Get() ? cached->GetName() : "");
  // Despite its name this parameter carries the CHAP local name; the iSCSI target goes in "target"
  // above, which is empty for a server-wide permission.
  command.AddParam("targetName", local);
  command.AddParam("targetSecret", com::ToUtf8(localSecret));
  command.AddParam("peerName", peer);
  command.AddParam("peerSecret", com::ToUtf8(peerSecret));
  CLVResponse reply(Profile::kAutomation);
  // A command that could not be delivered returns its own HRESULT. A reply that came but is not OK
  // is reported below, with the service's description joined directly to the library's text.
  if (const HRESULT hr = SendCommandTo(hostId_.ToHostID(), command, reply); FAILED(hr)) return hr;
  if (!reply.IsOK()) {
    return ReportServerError(LUMIVANE_ERR_ERROR, std::string("Permission was not added correctly.").append(reply.GetDescription()));
  }
  // The reply is not used to update the caches: the new permission reaches them by this second
  // reading of the lists.
  Refresh();
  return S_OK;
}

// The name is looked for in one list only: the named target's, or the server-wide one when
// TargetName is empty. A server-wide permission is not found when a target is given, nor the other
// way round.
HRESULT CLumivaneServer::RemoveCHAP(BSTR permissionName, BSTR TargetName, VARIANT_BOOL forceRemove) {
  LogEnterLeave trace("CLumivaneServer::RemoveCHAP");
  const std::string name = com::ToUtf8(permissionName);
  const std::string target = com::ToUtf8(TargetName);
  LogManager::Instance().LogInfo(">>RemoveCHAP( permissionName=%s targetName=%s forceRemove=%s)", name.c_str(),
                                 target.c_str(), forceRemove ? "true" : "false");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (name.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "The permission name is empty.");
  // The id sent below comes from a cached record, so the records have to be current before the
  // lookup.
  Refresh();
  SharedPtr<Permission> permission;
  if (!target.empty()) {
    const SharedPtr<Target> cached = GetTarget(target);
    if (!cached.Get()) return ReportServerError(LUMIVANE_ERR_ERROR, "Target does not exist");
    permission = cached->FindPermission(name);
  } else {
    permission = LookupPermission(name);
  }
  if (!permission.Get()) return ReportServerError(LUMIVANE_ERR_ERROR, "Permission with the specified name does not exists");
  LVCommandBuilder command("removePermission");
  // The service is told the id, not the name. The caller's spelling matters for the lookup alone,
  // which is why a name in another letter case still removes the right permission.
  command.AddParam("permission", permission->GetId());
  command.AddParam("force", forceRemove ? "yes" : "no");
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = SendCommandTo(hostId_.ToHostID(), command, reply); FAILED(hr)) return hr;
  if (!reply.IsOK()) {
    return ReportServerError(LUMIVANE_ERR_ERROR,
                             std::string("Permission was not removed correctly.").append(reply.GetDescription()));
  }
  Refresh();
  return S_OK;
}

HRESULT CLumivaneServer::AddACLRule(BSTR ruleName, BSTR Source, BSTR Destination, BSTR Interface, VARIANT_BOOL Allow,
                                    IACLRule** retVal) {
  LogEnterLeave trace("CLumivaneServer::AddACLRule");
  ClearObjectError();
  // Checked ahead of the other arguments, since the result is written through this pointer at the
  // end.
  if (!retVal) return E_POINTER;
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  const std::string name = com::ToUtf8(ruleName);
  const std::string sources = com::ToUtf8(Source);
  const std::string destinations = com::ToUtf8(Destination);
  const std::string interfaces = com::ToUtf8(Interface);
  if (name.empty()) return ReportServerError(LUMIVANE_ERR_ACL_RULE_NAME_EMPTY);
  if (sources.empty() && destinations.empty() && interfaces.empty()) {
    return ReportServerError(LUMIVANE_ERR_ACL_RULE_DESCRIPTORS_NOT_SET);
  }
  Refresh();
  if (aclRuleCache_->HasRuleNamed(name)) return ReportServerError(LUMIVANE_ERR_ACL_RULE_NAME_NOT_UNIQUE);
  // The lists are joined by "|" and judged piece by piece: a valid IQN followed by "|not an iqn"
  // fails on its second piece, while an empty list passes. Sources get no such check, as they may
  // be addresses or initiator names.
  if (!EveryPiece(destinations, "|", [](const std::string& piece) { return IsValidIqn(piece); })) {
    return ReportServerError(LUMIVANE_ERR_ACL_RULE_IQN_DESCRIPTOR_IS_INVALID);
  }
  if (!EveryPiece(interfaces, "|", [](const std::string& piece) { return IsIPv4AddressStrict(piece); })) {
    return ReportServerError(LUMIVANE_ERR_ACL_RULE_INTERFACE_ADDRESS_INVALID);
  }
  LVCommandBuilder command("addACLPolicy");
  command.AddParam("action", Allow ? "allow" : "deny");
  // -1 puts the rule at the end: added after a single rule at position 0, it gets position 1.
  command.AddParam("position", "-1");
  command.AddParam("ruleName", name);
  command.AddParam("sources", sources);
  command.AddParam("destinations", destinations);
  command.AddParam("interfaces", interfaces);
  CLVResponse reply(Profile::kAutomation);
  if (const HRESULT hr = SendCommandTo(hostId_.ToHostID(), command, reply); FAILED(hr)) return hr;
  if (!reply.IsOK()) {
    return ReportServerError(LUMIVANE_ERR_ERROR, std::string("ACL rule was not added correctly.").append(reply.GetDescription()));
  }
  Refresh();
  // A list that shows no rule of exactly that name leaves the script a null object, never what
  // its variable held before.
  *retVal = nullptr;
  // The rule is found again by its name in the list just re-read. That is enough to identify it
  // because HasRuleNamed refused a name already in use before the command went out.
  for (int32_t i = 0; i < aclRuleCache_->GetCount(); ++i) {
    const SharedPtr<ACLRule> rule = aclRuleCache_->GetRule(i);
    if (!rule.Get() || rule->GetName() != name) continue;
    com::Ptr<com::Instance<CACLRule>> object;
    if (const HRESULT hr = MakeObject(&object); FAILED(hr)) return hr;
    object->SetRecord(rule);
    return HandOut(object, retVal);
  }
  return S_OK;
}

// No refresh comes first: the id goes out as the caller gave it, and the service decides whether
// such a rule exists.
HRESULT CLumivaneServer::RemoveACLRule(BSTR ruleID) {
  LogEnterLeave trace("CLumivaneServer::RemoveACLRule");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  const std::string id = com::ToUtf8(ruleID);
  if (id.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Rule id is empty.");
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::RemoveACLPolicy(hostId_.ToHostID(), &reply, id, 0);
  if (sent != LumivaneFacade::kResponseOk) return NotSent(sent, reply);
  // A description counts as a refusal even when the other two tests pass, so only a reply without
  // any text is taken as a removal.
  if (!reply.IsOK() || !reply.IsSucceeded() || !reply.GetDescription().empty()) {
    return ReportServerError(LUMIVANE_ERR_ERROR, std::string("ACL rule was not removed correctly.").append(reply.GetDescription()));
  }
  Refresh();
  return S_OK;
}

}  // namespace lumivanex
