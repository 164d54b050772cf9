// Partners added to and removed from a running mirrored device, and the CHAP credentials towards
// one changed. The node that takes the administrator's request carries it to every partner
// first and applies it itself last; only an addition is taken back from the partners when it
// fails half way, since a partner that removed a node or took new credentials has nothing to
// return to.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/ha_enumerations.h"
#include "mirror_plugin/core/held_partners.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/header/header_creation.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/header/partner_removal.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/tasks/task_helpers.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr size_t kMaxPartners = 3;
constexpr uint32_t kLocalPartnersLimit = 1395;
constexpr uint16_t kEventPartnerAdded = 815;
constexpr uint16_t kEventPartnersRemoved = 816;
constexpr uint8_t kShutdownByRemoval = 3;
constexpr uint32_t kSchedulerPartnerRemoved = 3;

// The checks a description of a node that `user` will reach takes: an asynchronous replica on
// either side needs neither heartbeat channels nor a replicator of its own.
uint32_t ChecksFor(uint32_t user, uint32_t described) {
  if (user == ASYNCH_REPLICA || described == ASYNCH_REPLICA) {
    return kCheckAll & ~(kCheckHeartbeatChannel | kCheckReplicator);
  }
  return kCheckAll;
}

// A record's texts end at their first zero byte or at the end of the field.
std::string CredentialText(const char (&field)[kCredentialLength]) {
  return std::string(field, strnlen(field, sizeof field));
}

// The header's form of the CHAP record: none keeps no texts, CHAP its name and secret, mutual
// CHAP all four.
AuthenticationInfo HeaderAuthentication(const ChapRecord& chap) {
  AuthenticationInfo record;
  record.type = chap.type;
  if (chap.type != kAuthenticationChap && chap.type != kAuthenticationMutualChap) return record;
  record.has_login = record.has_passwd = true;
  record.login = CredentialText(chap.login);
  record.passwd = CredentialText(chap.password);
  if (chap.type == kAuthenticationMutualChap) {
    record.has_name = record.has_secret = true;
    record.name = CredentialText(chap.mutual_name);
    record.secret = CredentialText(chap.mutual_secret);
  }
  return record;
}

// The channels' form of the CHAP record; the caller wipes it.
CHAPAuthParams ChannelAuthentication(const ChapRecord& chap) {
  CHAPAuthParams params{};
  static_assert(sizeof params.szChapLogin == kCredentialLength);
  params.ChapAuthType = chap.type;
  std::memcpy(params.szChapLogin, chap.login, sizeof params.szChapLogin);
  std::memcpy(params.szChapPassword, chap.password, sizeof params.szChapPassword);
  std::memcpy(params.szMChapInitiatorName, chap.mutual_name, sizeof params.szMChapInitiatorName);
  std::memcpy(params.szMChapInitiatorSecret, chap.mutual_secret,
              sizeof params.szMChapInitiatorSecret);
  return params;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text.push_back(',');
    text.append(name);
  }
  return text;
}

}  // namespace

uint32_t CHADevice::AddPartner(const std::vector<Lv_Partner_Info>& given) {
  static const char kName[] = "CHADevice::AddPartner";
  FunctionTracer trace(kName);
  std::vector<Lv_Partner_Info> descriptions = given;
  // Sent to out of the lock, as a removal's partners are (CHADevice::RemovePartner).
  HeldPartners held;
  const std::vector<CHAPartnerNode*>& partners = held.partners();
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) held.Add(partner);
    if (descriptions.empty() || descriptions.size() - 1 != partners.size()) {
      LogAlways("%s: unable to process command. Invalid parameters passed.", kName);
      return os::kErrorInvalidParameter;
    }
    if (partners.size() >= kMaxPartners) {
      LogAlways("%s: unable to process command. Partners count limit reached.", kName);
      return os::kErrorNotCapable;
    }
    const Lv_Partner_Info& added = descriptions[0];
    uint32_t own_checks = ChecksFor(node_type_, added.node_type);
    if (failover_type_ == HA_FAILOVER_NODE_MAJORITY) own_checks &= ~kCheckHeartbeatChannel;
    bool valid = added.Valid(own_checks);
    for (size_t i = 0; valid && i < partners.size(); ++i) {
      valid = descriptions[i + 1].Valid(
          ChecksFor(partners[i]->GetNodeType(), descriptions[i + 1].node_type));
    }
    if (!valid) return os::kErrorInvalidData;
  }
  if (descriptions[0].node_type == ASYNCH_REPLICA && descriptions[0].replicator == kNotSet) {
    const uint32_t primary = PrimaryMirror();
    for (Lv_Partner_Info& description : descriptions) description.replicator = primary;
  }
  uint32_t result = os::kErrorSuccess;
  size_t accepted = 0;
  for (; accepted < partners.size(); ++accepted) {
    result = partners[accepted]->AddPartner(&descriptions[accepted + 1]);
    if (result != os::kErrorSuccess) {
      LogAlways("%s: unable to process command at the partner %s side.", kName,
                partners[accepted]->Name());
      break;
    }
  }
  if (result == os::kErrorSuccess) {
    result = AddPartner_i(&descriptions[0]);
    if (result == os::kErrorSuccess) return result;
    // Here the administrator named a node that is a partner already.
    if (result == os::kErrorAlreadyExists) result = os::kErrorInvalidParameter;
    LogAlways("%s: unable to process command. AddPartner_i() failed with error code %d.", kName,
              static_cast<int>(result));
  }
  for (size_t i = 0; i < accepted; ++i) {
    if (partners[i]->RemovePartner(descriptions[i + 1].target_name) != os::kErrorSuccess) {
      LogAlways("%s: ERROR: unable to revert changes at the partner %s side!", kName,
                partners[i]->Name());
    }
  }
  return result;
}

uint32_t CHADevice::AddPartner_i(const Lv_Partner_Info* description) {
  static const char kName[] = "CHADevice::AddPartner_i";
  FunctionTracer trace(kName);
  partner_lock.enter_writer();
  const uint32_t result = AddPartnerLocked(kName, description);
  partner_lock.leave_writer();
  if (result == os::kErrorSuccess) {
    // The new partner holds no secret with this node until the administrator pairs the two.
    RegisterPartnerLinkLogins();
  }
  return result;
}

uint32_t CHADevice::AddPartnerLocked(const char* method, const Lv_Partner_Info* description) {
  if (description != nullptr) {
    CHAPartnerNode* present = PartnerNamed(description->target_name);
    if (present != nullptr && present->GetPriority() == description->priority &&
        present->GetNodeType() == description->node_type) {
      LogAlways("%s: %s is a partner already, with the same priority and type.", method,
                description->target_name.c_str());
      return os::kErrorAlreadyExists;
    }
  }
  if (description == nullptr || !header_ ||
      !header_->GetNamedNode(description->target_name.c_str(), true).empty() ||
      description->priority == priority_) {
    LogAlways("%s: unable to process command. Invalid parameter passed.", method);
    return os::kErrorInvalidParameter;
  }
  if (description->node_type == ASYNCH_REPLICA && header_->HasAsyncReplica()) {
    LogAlways("%s: unable to process command. An asynchronous replica already exists.", method);
    return os::kErrorAlreadyInitialized;
  }
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->GetPriority() == description->priority) {
      LogAlways("%s: unable to process command. Priority index %u already assigned to %s.",
                method, description->priority, partner->Name());
      return os::kErrorInvalidParameter;
    }
  }
  if (m_PartnerNodes.size() >= kMaxPartners) {
    LogAlways("%s: unable to process command. Partners count limit reached.", method);
    return kLocalPartnersLimit;
  }
  if (const uint32_t added = HAUtility::add_partner(*header_, header_path_.c_str(), *description);
      added != os::kErrorSuccess) {
    return added;
  }
  uint32_t index = 0;
  for (CHAPartnerNode* partner : m_PartnerNodes) index = std::max(index, partner->GetID());
  HeaderNodeRef node = header_->GetNamedNode(description->target_name.c_str(), false);
  const size_t before = m_PartnerNodes.size();
  // A partner added to a running mirror is no older mirror's: until the administrator pairs the
  // two, whoever logs in under its name (it may never come up) is refused, and its links carry
  // nothing from their first login on (marked before they are made).
  if (MarkPartnerMustProveLink(*header_, description->target_name) != 0) {
    remove_partners(*header_, {description->target_name});
    return os::kErrorFunctionFailed;
  }
  if (const uint32_t made = InitPartner_i(*description, index + 1, node); made != 0) {
    // The header keeps no partner that the device does not have.
    remove_partners(*header_, {description->target_name});
    return made;
  }
  MarkMustProveLink_i(m_PartnerNodes.back());
  if (description->node_type == SYNCH_MIRROR) m_PartnerNodes.back()->CountOutUntilSynchronized();
  ReportEventA(kEventPartnerAdded, {description->target_name});
  const std::vector<CHAPartnerNode*> others(m_PartnerNodes.begin(),
                                            m_PartnerNodes.begin() + static_cast<long>(before));
  if (const uint32_t acl = AddUpdateIqnsAclForPartners(others, {m_PartnerNodes.back()});
      acl != os::kErrorSuccess) {
    LogAlways("%s: add ACL record failed with error 0x%x!", method, acl);
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::RemovePartner(const std::string& text) {
  static const char kName[] = "CHADevice::RemovePartner";
  FunctionTracer trace(kName);
  std::vector<std::string> names;
  for (std::string& name : SplitText(text, ';')) {
    if (!name.empty()) names.push_back(std::move(name));
  }
  if (names.empty()) {
    LogAlways("%s: EXITing with error: partner name was not specified.", kName);
    return os::kErrorInvalidParameter;
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  HeldPartners named, remaining;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (const std::string& name : names) {
      CHAPartnerNode* partner = PartnerNamed(name);
      if (partner != nullptr) {
        named.Add(partner);
      } else if (recent_removals_.Holds(name)) {
        // A partner's administrator removed it at the same moment, and that request was
        // applied here before this one came to its checks.
        LogAlways("%s: %s was removed here already.", kName, name.c_str());
      } else {
        LogAlways("%s: unable to remove %s. There is no such partner node.", kName, name.c_str());
        return os::kErrorInvalidParameter;
      }
    }
    if (named.partners().empty()) return os::kErrorSuccess;
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (!named.Holds(partner)) remaining.Add(partner);
    }
  }
  // From here on a partner's request of the same removal joins this one (RemovalsUnderWay).
  const uint64_t under_way = removals_under_way_.Begin(names);
  // Out of the lock: a partner that takes a removal of its own at the same moment sends it here,
  // and its receiver takes the lock as a writer, so the two requests would each wait for the
  // other's answer until both time out.
  for (CHAPartnerNode* partner : named.partners()) {
    LogAlways("%s: Trying to send a shutdown command to the %s partner.", kName, partner->Name());
    const bool stopped =
        partner->SendHeartbeatPingShutdownCommand(kShutdownByRemoval, true) == os::kErrorSuccess;
    partner->ShutdownNode(!stopped);
    UpdateHdrStatus(partner, 0, false, false);
  }
  // Each remaining partner drops what the named ones hold in its sections before it waits for
  // its partner list, and a restore it runs meanwhile (a reader of that list) enters the
  // sections here too: a named node frozen while it held one here kept that restore refused,
  // and with it this request at the partner, until the entry's 30 s time-out.
  ReleaseSectionsOf(names);
  for (CHAPartnerNode* partner : remaining.partners()) {
    if (const uint32_t refused = partner->RemovePartner(text); refused != os::kErrorSuccess) {
      LogAlways("%s: EXITing with error: RemovePartner failed at %s partner side.", kName,
                partner->Name());
      // A partner whose same request joined this one was told the step is done here, and
      // removed the nodes itself: this node keeps the same list as that partner.
      if (removals_under_way_.Joined(under_way)) RemovePartner_i(names);
      removals_under_way_.End(under_way);
      return refused;
    }
  }
  for (CHAPartnerNode* partner : named.partners()) partner->AbandonPartner();
  // Until the step is applied here, a partner's same request joins it: applied a second time
  // beside it, that request waited behind it (the list's writer, behind the readers that wait
  // out the removed nodes), and the other requests of its link behind that, past the requester's
  // send time-out.
  const uint32_t removed = RemovePartner_i(names);
  removals_under_way_.End(under_way);
  // The last of the references may be this request's: the reply does not wait for the end of
  // a removed node that does not answer.
  for (CHAPartnerNode* partner : named.Release()) removed_partner_ends_.Drop(partner);
  return removed;
}

uint32_t CHADevice::RemovePartner_i(const std::vector<std::string>& names) {
  static const char kName[] = "CHADevice::RemovePartner_i";
  FunctionTracer trace(kName);
  std::vector<CHAPartnerNode*> removed;
  std::vector<std::string> present;
  const std::string* first_absent = nullptr;
  size_t absent = 0;
  ReleaseSectionsOf(names);
  partner_lock.enter_writer();
  // A name that is no partner is one removed already: the same request may come twice when its
  // first answer was lost on one channel and it was sent again on the other.
  for (const std::string& name : names) {
    if (CHAPartnerNode* partner = PartnerNamed(name); partner != nullptr) {
      present.push_back(name);
      removed.push_back(partner);
    } else if (absent++ == 0) {
      first_absent = &name;
    }
  }
  // One line however long the list: it is written under the lock.
  if (absent != 0) {
    LogAlways("%s: %zu of the names are no partner (any more), the first %s: nothing to remove of "
              "them.",
              kName, absent, first_absent->c_str());
  }
  if (present.empty()) {
    partner_lock.leave_writer();
    return os::kErrorSuccess;
  }
  if (const uint32_t written = header_ ? remove_partners(*header_, present) : os::kErrorFunctionFailed;
      written != os::kErrorSuccess) {
    LogAlways("%s: unable to write changes to the device header.", kName);
    partner_lock.leave_writer();
    return written;
  }
  for (CHAPartnerNode* partner : removed) {
    m_PartnerNodes.erase(std::find(m_PartnerNodes.begin(), m_PartnerNodes.end(), partner));
  }
  recent_removals_.Record(present);
  partner_lock.leave_writer();
  // A restore that waits for a removed partner's link being logged in goes on at once.
  link_change_wake_.WakeAll();
  // Once for all of them, while every removed partner is still alive.
  if (const uint32_t acl = RemoveIqnsForPartnersAcl(removed); acl != os::kErrorSuccess) {
    LogAlways("%s: remove IQNs for partners ACL record failed with error 0x%x!", kName, acl);
  }
  RegisterPartnerLinkLogins();
  for (CHAPartnerNode* partner : removed) {
    if (partner->GetNodeType() == ASYNCH_REPLICA) {
      // The tracker must let go of the replica before the partner goes.
      if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported == 0) {
        ResetTracker_i();
      } else {
        CloseTracker_i();
      }
      Schedule_i(kSchedulerPartnerRemoved, nullptr);
    }
    DeletePartner_i(partner);
  }
  if (!TrackingActive(tracker_state.load()) && header_ != nullptr && header_->HasAsyncReplica()) {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (partner->GetNodeType() != ASYNCH_REPLICA) continue;
      if (const uint32_t tracking = InitTracker_i(partner); tracking != os::kErrorSuccess) {
        return tracking;
      }
      break;
    }
  }
  ReportEventA(kEventPartnersRemoved, {Joined(present)});
  return os::kErrorSuccess;
}

void CHADevice::ReleaseSectionsOf(const std::vector<std::string>& names) {
  if (!locks_) return;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (const std::string& name : names) {
    if (CHAPartnerNode* partner = PartnerNamed(name); partner != nullptr) {
      locks_->DropEntriesOf(partner->GetPriority());
    }
  }
}

void CHADevice::DeletePartner_i(CHAPartnerNode* partner) {
  partner_lock.enter_writer();
  RemovePartnerEventsFromQueue(static_cast<int32_t>(partner->GetID()));
  if (locks_ && HasStorage(node_type_)) {
    const bool both_mirrors = node_type_ == SYNCH_MIRROR && partner->GetNodeType() == SYNCH_MIRROR;
    locks_->RemovePartner(partner->GetPriority(), both_mirrors);
    if (both_mirrors) RemovePartnerAluaGroup(partner->GetPriority());
    if (reservation_engine_) reservation_engine_->ForgetRelativeTargetPort(partner->Name());
  }
  {
    // Nothing may name a partner once it is gone.
    CountingCriticalSectionGuard vote(&node_majority_lock_);
    if (node_majority_owner_ == partner) node_majority_owner_ = nullptr;
  }
  partner_lock.leave_writer();
  // Its channels' end waits out a command in flight to a partner that does not answer and its
  // logouts: the other partners' commands must not wait for it.
  removed_partner_ends_.Drop(partner);
}

uint32_t CHADevice::SetCHAPAuthParamsForPartner(const std::string& target,
                                                const ChapRecord& chap) {
  static const char kName[] = "CHADevice::SetCHAPAuthParamsForPartner";
  FunctionTracer trace(kName);
  LogInfo("%s: Params(p_pszPatnerTargetName  = %s, p_pCHAPAuthParams = 0x%p) ENTERed", kName,
          target.c_str(), static_cast<const void*>(&chap));
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* partner = PartnerNamed(target);
  if (partner == nullptr) {
    LogAlways("%s: Partner %s not found, exiting with error", kName, target.c_str());
    return os::kErrorInvalidParameter;
  }
  // The links to a partner that holds the mirror's link secret prove it, whatever credentials
  // the partner's target gives its clients: the administrator's are kept, not used for them.
  if (!partner->LinkSecretHeld()) {
    CHAPAuthParams params = ChannelAuthentication(chap);
    const uint32_t applied = partner->SetCHAPAuthParamsForAllChannels(&params);
    explicit_bzero(&params, sizeof params);
    if (applied != os::kErrorSuccess) return applied;
  }
  if (!header_) return os::kErrorFunctionFailed;
  HeaderNodeRef storage = header_->GetNamedNode(target.c_str(), false).GetFirstNodeStorage();
  const AuthenticationInfo record = HeaderAuthentication(chap);
  if (storage.empty() || storage.SetAuthentication(record) != 0) {
    return os::kErrorFunctionFailed;
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
