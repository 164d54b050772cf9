// The privileges of the masking model: one per initiator and SPC, tied to its hardware ID by an
// AuthorizedSubject and to its SPC by an AuthorizedTarget, with the id of the server rule it
// stands for at the end of its InstanceID; and the check of which server rules the model takes.

#include <string>
#include <vector>

#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// Keeps the three maps of the masking model in step: a privilege, the subject that ties it to a
// hardware ID and the target that ties it to an SPC are added together and removed together.
// Creation and deletion both find an existing set through FindHeldPrivilege, by SPC name and
// storage ID. The server rule's id has no field of its own: creation writes it at the end of the
// InstanceID, and deletion reads it back from there. DeleteAllAuthorizedPrivilegeOfSPC then uses
// that id to remove the rule on the server.
constexpr char kRuleIDMark[] = ":ACLID:";
// AddLumivaneACL_Allow_Initiator_On_Target begins its rule names with the same text. If the two
// differed, ValidateACLRule would turn down the provider's own rules.
constexpr char kRulePrefix[] = "SMI-S";

// The null check shared by the methods that take an SPC; it also writes the log line, so callers
// just return.
bool HasSPC(const LUMIVANE_iSCSINode* spc) {
  if (spc != nullptr) return true;
  LogLine(0, kFacilityResource, "Pointer to instance of LUMIVANE_iSCSINode class instance = NULL.");
  return false;
}

// The server rule id a privilege's InstanceID carries: the text after its last ":ACLID:".
std::string RuleIDOf(const std::string& privilegeID) {
  // The last mark counts, because the SPC name and storage ID stand before it and could contain
  // the same text. "LUMIVANE:AuthorizedPrivilege:T:I:ACLID:42" gives "42".
  const size_t mark = privilegeID.rfind(kRuleIDMark);
  // sizeof includes the terminating zero: the mark has 7 characters, sizeof gives 8, and 1 less
  // skips exactly the mark. An ID without a mark yields an empty string, which callers take as no
  // rule to remove.
  return mark == std::string::npos ? std::string() : privilegeID.substr(mark + sizeof kRuleIDMark - 1);
}

// The privilege, with its subject and target, that one initiator holds on one SPC.
struct HeldPrivilege {
  // Either both pointers are set or both are null. They refer to entries of the resource's maps,
  // so they are good only until those entries are removed.
  LUMIVANE_AuthorizedSubject* subject = nullptr;
  LUMIVANE_AuthorizedTarget* target = nullptr;
};

// Every privilege of the initiator is looked at: an initiator with privileges on several SPCs
// holds the one asked for wherever it stands among them.
HeldPrivilege FindHeldPrivilege(const Resource& resource, const std::string& spcName,
                                       const std::string& storageID) {
  // The filter drops subjects with a null reference, which is why the loop body can follow
  // Privilege and PrivilegedElement without checking them.
  for (LUMIVANE_AuthorizedSubject* subject :
       AllWhere(resource.m_AuthorizedSubjectMap, [&](const LUMIVANE_AuthorizedSubject& s) {
         return s.Privilege != nullptr && s.PrivilegedElement != nullptr &&
                s.PrivilegedElement->StorageID.value == storageID;
       })) {
    const std::string privilegeID = subject->Privilege->InstanceID.value.str();
    Resource::LogPrivilegeFound(storageID, subject->PrivilegedElement->InstanceID.value.str());
    // Subject and target are matched by the text of the privilege's InstanceID and not by pointer,
    // so they need not refer to the same privilege object.
    LUMIVANE_AuthorizedTarget* target =
        FirstWhere(resource.m_AuthorizedTargetMap, [&](const LUMIVANE_AuthorizedTarget& t) {
          return t.Privilege != nullptr && t.TargetElement != nullptr && t.TargetElement->Name.value == spcName &&
                 t.Privilege->InstanceID.value == privilegeID;
        });
    // This privilege is for another SPC, so the search goes on. If an initiator has privileges on
    // A and B and B is asked for, the subject for A ends here and the one for B is returned.
    if (target == nullptr) continue;
    LogLine(2, kFacilityResource,
            "AuthorizedTarget found for AuthorizedPrivilege and iSCSINode (AuthorizedPrivilegeInstanceID = '%s', "
            "iSCSINodeName = '%s'). Next we will try to check iSCHINode.",
            privilegeID.c_str(), spcName.c_str());
    return {subject, target};
  }
  return {};
}

}  // namespace

void Resource::LogPrivilegeFound(const std::string& storageID, const std::string& hardwareInstanceID) {
  LogLine(2, kFacilityResource,
          "AuthorizedPrivilege found for StorageHardwsreID (StorageID = '%s', InstanceID = '%s'). Next we will try to "
          "check iSCHINode.",
          storageID.c_str(), hardwareInstanceID.c_str());
}

// Returns false only for a null argument. An initiator that already holds a privilege on the SPC
// counts as success.
bool Resource::CreateAuthorizedPrivilege(const LUMIVANE_iSCSINode* spc, const LUMIVANE_StorageHardwareID* hardwareID,
                                         const std::string& ruleID) {
  LUMIVANE_TRACE("cimple::Resource::CreateAuthorizedPrivilege");
  if (!HasSPC(spc)) return false;
  if (hardwareID == nullptr) {
    LogLine(0, kFacilityResource, "Pointer to instance of LUMIVANE_StorageHardwareID class instance = NULL.");
    return false;
  }
  const std::string spcName = spc->Name.value.str();
  const std::string storageID = hardwareID->StorageID.value.str();
  // The existing privilege stays as it is, with the rule id it was made with; the ruleID passed in
  // is not recorded.
  if (FindHeldPrivilege(*this, spcName, storageID).target != nullptr) return true;

  // With SPC "T", storage ID "I" and rule "42" the InstanceID becomes
  // "LUMIVANE:AuthorizedPrivilege:T:I:ACLID:42". The rule id has to come last, since RuleIDOf
  // takes everything after the mark.
  auto* privilege = LUMIVANE_AuthorizedPrivilege::create(false);
  privilege->InstanceID.set(std::string("LUMIVANE:AuthorizedPrivilege:")
                                .append(spcName)
                                .append(":")
                                .append(storageID)
                                .append(kRuleIDMark)
                                .append(ruleID));
  privilege->ElementName.set(std::string("AuthorizedPrivilege_").append(spcName).append(":").append(storageID));
  privilege->PrivilegeGranted.set(true);
  privilege->Activities.set({5, 6});
  auto* subject = Linked(&LUMIVANE_AuthorizedSubject::Privilege, privilege, &LUMIVANE_AuthorizedSubject::PrivilegedElement,
                         hardwareID);
  auto* target =
      Linked(&LUMIVANE_AuthorizedTarget::Privilege, privilege, &LUMIVANE_AuthorizedTarget::TargetElement, spc);
  // All three go in, since FindHeldPrivilege needs both the subject and the target to see the
  // privilege again. Both associations are built before the privilege is handed to Keep.
  Keep(m_AuthorizedPrivilegeMap, privilege);
  Keep(m_AuthorizedSubjectMap, subject);
  Keep(m_AuthorizedTargetMap, target);
  return true;
}

// Finding nothing to delete is also answered with true, and then neither output is written.
// Callers should pass empty strings, so that an empty rule id afterwards means there is none to
// remove.
bool Resource::DeleteAuthorizedPrivilege(const LUMIVANE_iSCSINode* spc, const std::string& storageID,
                                         std::string* hardwareInstanceID, std::string* ruleID) {
  LUMIVANE_TRACE("cimple::Resource::DeleteAuthorizedPrivilege");
  if (!HasSPC(spc)) return false;
  const HeldPrivilege held = FindHeldPrivilege(*this, spc->Name.value.str(), storageID);
  // The subject's reference serves as the key to look up the map's own privilege, which is the
  // object that the removal below is given.
  const LUMIVANE_AuthorizedPrivilege* privilege =
      held.subject == nullptr ? nullptr : m_AuthorizedPrivilegeMap.lookup(held.subject->Privilege);
  if (held.target == nullptr || privilege == nullptr) {
    LogLine(2, kFacilityResource,
            "WARNING. Can't find AuthorizedPrivilege with its associations specified for deletion ( for StorageID = "
            "'%s'). Can't proceed with deletion.",
            storageID.c_str());
    return true;
  }
  // The texts are copied out before anything is removed, as the log lines and the outputs still
  // need them once the entries are gone.
  const std::string privilegeID = privilege->InstanceID.value.str();
  const std::string hardwareID = held.subject->PrivilegedElement->InstanceID.value.str();
  *ruleID = RuleIDOf(privilegeID);
  RemoveOwn(m_AuthorizedSubjectMap, held.subject);
  LogLine(2, kFacilityResource, "AuthorizedSubject instance from Map was removed (Privilege InstanceID = '%s').",
          privilegeID.c_str());
  RemoveOwn(m_AuthorizedPrivilegeMap, privilege);
  LogLine(2, kFacilityResource, "AuthorizedPrivilege instance from Map was removed (Privilege InstanceID = '%s').",
          privilegeID.c_str());
  RemoveOwn(m_AuthorizedTargetMap, held.target);
  LogLine(2, kFacilityResource, "AuthorizedTarget instance from Map was removed (Privilege InstanceID = '%s').",
          privilegeID.c_str());
  *hardwareInstanceID = hardwareID;
  return true;
}

unsigned Resource::GetCountOfAuthorizedTargetForNode(const LUMIVANE_iSCSINode* spc) {
  LUMIVANE_TRACE("cimple::Resource::GetCountOfAuthorizedTargetForNode");
  if (!HasSPC(spc)) return 0;
  const auto count = static_cast<unsigned>(
      AllWhere(m_AuthorizedTargetMap, [&](const LUMIVANE_AuthorizedTarget& t) {
        // The system name is compared as well, so a node of the same name on another system is not
        // counted.
        return t.TargetElement != nullptr && t.TargetElement->Name.value == spc->Name.value &&
               t.TargetElement->SystemName.value == spc->SystemName.value;
      }).size());
  LogLine(2, kFacilityResource, "iSCSINode with Name '%s' has %u associated AuthorizedTarget instances.",
          spc->Name.value.c_str(), count);
  return count;
}

// A rule is taken only if it has the provider's name prefix, a single source, a single destination
// and allows access. A rule "SMI-S_x" with source "a|b" is refused for the '|', since a privilege
// stands for one initiator on one SPC.
bool Resource::ValidateACLRule(const std::string& name, const std::string& source, const std::string& destination,
                               bool allow) {
  LUMIVANE_TRACE("cimple::Resource::ValidateACLRule");
  if (name.rfind(kRulePrefix, 0) != 0) {
    LogLine(2, kFacilityResource, "ACL rule Name '%s' is NOT valid (must begin with '%s').", name.c_str(), kRulePrefix);
    return false;
  }
  if (source.find('|') != std::string::npos) {
    LogLine(2, kFacilityResource, "ACL rule Source '%s' is NOT valid (must be simple, not complex).", source.c_str());
    return false;
  }
  if (destination.find('|') != std::string::npos) {
    LogLine(2, kFacilityResource, "ACL rule Destination '%s' is NOT valid (must be simple, not complex).",
            destination.c_str());
    return false;
  }
  if (!allow) {
    // This branch is reached only when allow is false, so the value logged is a constant 0.
    LogLine(2, kFacilityResource, "ACL rule Allow '%u' is NOT valid (must be 'true').", 0u);
    return false;
  }
  return true;
}

// Goes on after a failed step: each failure is logged and the next step or initiator follows. The
// result is therefore false only for a null SPC, and true does not say that every rule was
// removed.
bool Resource::DeleteAllAuthorizedPrivilegeOfSPC(const LUMIVANE_iSCSINode* spc) {
  LUMIVANE_TRACE("cimple::Resource::DeleteAllAuthorizedPrivilegeOfSPC");
  if (!HasSPC(spc)) return false;
  // The initiators are noted first: each deletion changes the maps.
  std::vector<std::string> storageIDs;
  for (const LUMIVANE_AuthorizedTarget* target :
       AllWhere(m_AuthorizedTargetMap, [&](const LUMIVANE_AuthorizedTarget& t) {
         return t.TargetElement != nullptr && t.TargetElement->DeviceID.value == spc->DeviceID.value;
       })) {
    if (target->Privilege == nullptr) {
      LogLine(1, kFacilityResource, "WARNING: Pointer to instance of LUMIVANE_AuthorizedPrivilege class instance = NULL.");
      continue;
    }
    const LUMIVANE_AuthorizedSubject* subject =
        FirstWhere(m_AuthorizedSubjectMap, [&](const LUMIVANE_AuthorizedSubject& s) {
          // A subject that matches but has no hardware ID is logged and passed over, so the search
          // may still find another. What it returns has a PrivilegedElement that can be read
          // without a check.
          if (s.Privilege == nullptr || s.Privilege->InstanceID.value != target->Privilege->InstanceID.value) return false;
          if (s.PrivilegedElement != nullptr) return true;
          LogLine(1, kFacilityResource, "WARNING: Pointer to instance of LUMIVANE_AuthorizedSubject class instance = NULL.");
          return false;
        });
    if (subject != nullptr) storageIDs.push_back(subject->PrivilegedElement->StorageID.value.str());
  }
  const std::string spcName = spc->Name.value.str();
  const std::string systemName = spc->SystemName.value.str();
  for (const std::string& storageID : storageIDs) {
    LogLine(2, kFacilityResource,
            "sInitiatorPortIDs for iSCSINode (iSCSINodeName = '%s') found: %s. Start of delete of ACL and Authorized "
            "Privilege, Subject and Target.",
            spcName.c_str(), storageID.c_str());
    // Declared inside the loop so that each initiator starts with empty texts. Otherwise a
    // deletion that finds nothing would leave the previous initiator's ids in place, and they
    // would be used again below.
    std::string hardwareID;
    std::string ruleID;
    if (!DeleteAuthorizedPrivilege(spc, storageID, &hardwareID, &ruleID)) {
      LogLine(1, kFacilityResource,
              "WARNING: Failed DeleteAuthorizedPrivilege. iSCSINode (iSCSINodeName = '%s'), sInitiatorPortIDs = %s.",
              spcName.c_str(), storageID.c_str());
    }
    if (!DeleteStorageHardwareID(systemName, hardwareID)) {
      LogLine(1, kFacilityResource,
              "WARNING: Failed DeleteStorageHardwareID. SystemName = '%s', sLinkedStorageHardwareInstanceID = %s.",
              systemName.c_str(), hardwareID.c_str());
    }
    // The server's rule goes last, after the model's entries, because its id is known only from
    // the deleted privilege. Each removal opens a connection of its own.
    if (!ruleID.empty() && RemoveLumivaneACL(ruleID) != 0) {
      LogLine(0, kFacilityResource,
              "Failed to remove ACL rule from storage system '%s' for Initiator = '%s' and Target = '%s' (id = '%s') ).",
              systemName.c_str(), storageID.c_str(), spcName.c_str(), ruleID.c_str());
    }
  }
  return true;
}

}  // namespace cimple
