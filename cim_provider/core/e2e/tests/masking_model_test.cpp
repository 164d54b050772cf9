// The masking model against the service: hardware IDs and privileges made from SPCs of real
// targets, the "SMI-S" allow rules the provider adds and removes on the service (read back
// through the test's own automation server object), and the removal of everything an SPC
// grants.

#include <string>
#include <vector>

#include "cim_provider/core/e2e/tests/resource_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "provider_config/configuration_manager.h"

namespace cim_provider_e2e {
namespace {

constexpr char kInitiatorA[] = "iqn.2026-12.local.lumivane:host-a";
constexpr char kInitiatorB[] = "iqn.2026-12.local.lumivane:host-b";

// A plain copy of one rule's texts and flag, so a listing can be compared after the automation
// objects are released.
struct ServerRule {
  std::string id, name, source, destination;
  bool allow = false;
};

// Adopt takes over the BSTR the getter allocated, so it is freed here. A failing getter is
// recorded as a test failure but does not end the test.
std::string Text(IACLRule* rule, HRESULT (IACLRule::*getter)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_EQ((rule->*getter)(&text), S_OK);
  return com::Bstr::Adopt(text).Utf8();
}

// Gives each test a running service, a loaded model and two targets that exist on both sides.
// HardwareID and PrivilegeIDs work on the model, ServerRules and ServerHoldsRule ask the service,
// and Authorize changes both, so a test can check that the two sides agree.
class MaskingModel : public ResourceOnService {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnService::SetUp());
    // The pass runs before the targets are made, so their SPCs enter the model through MakeSPC and
    // not through the pass.
    ASSERT_NO_FATAL_FAILURE(Pass());
    ASSERT_NO_FATAL_FAILURE(MakeSPC("smis-t1", &t1_));
    ASSERT_NO_FATAL_FAILURE(MakeSPC("smis-t2", &t2_));
  }
  // A target made on the service for `alias`, and its SPC in the model.
  void MakeSPC(const std::string& alias, Single_Instance<LUMIVANE_iSCSINode>* spc) {
    // CreateLumivaneTarget gives the name before the id, while AddTargetToStorageSystem takes the
    // id before the name. Both are strings, so a swap would compile unnoticed.
    std::string name, id;
    ASSERT_EQ(resource_->CreateLumivaneTarget(alias, kSystem, &name, &id), 0) << LogText();
    ASSERT_TRUE(resource_->AddTargetToStorageSystem(alias, id, name, kSystem, nullptr, spc));
    ASSERT_TRUE(*spc);
  }
  // A failure is recorded without ending the test, so the result can be null; tests that go on to
  // use its fields should assert on it first.
  Single_Instance<LUMIVANE_StorageHardwareID> HardwareID(const std::string& initiator) {
    Single_Instance<LUMIVANE_StorageHardwareID> made;
    EXPECT_TRUE(resource_->CreateStorageHardwareID(kSystem, nullptr, initiator, &made)) << LogText();
    return made;
  }
  // The allow rule of `initiator` on `spc` on the service and its privilege in the model; the
  // rule's id.
  std::string Authorize(const std::string& initiator, const LUMIVANE_iSCSINode* spc) {
    // The rule has to be made first, because its id becomes the last part of the privilege's
    // InstanceID.
    std::string id;
    EXPECT_EQ(resource_->AddLumivaneACL_Allow_Initiator_On_Target(spc->Name.value.str(), spc->ElementName.value.str(),
                                                                  initiator, kSystem, &id),
              0)
        << LogText();
    EXPECT_TRUE(resource_->CreateAuthorizedPrivilege(spc, HardwareID(initiator).get(), id));
    return id;
  }
  // The service's access rules as the test's own server object lists them, in order; without
  // `masking`, the masking rules of the targets the provider made are left out.
  std::vector<ServerRule> ServerRules(bool masking = false) {
    com::Ptr<IACLRules> rules;
    EXPECT_EQ(Observer()->get_ACLRules(rules.Out()), S_OK);
    std::vector<ServerRule> listed;
    // Stays 0 when no collection was given, so the loop is skipped and the list comes back empty.
    LONG count = 0;
    if (rules) rules->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
      com::Variant item;
      // Item takes the index variant by value, hence the dereference; the temporary that owns it
      // lives until the call is over.
      rules->Item(com::Variant::Int32(i).get()[0], item.Out());
      com::Ptr<IACLRule> rule;
      // An element that is no access rule leaves `rule` null and is skipped, so the returned list
      // can be shorter than `count`.
      if (item->vt == VT_DISPATCH) item->pdispVal->QueryInterface(IID_IACLRule, rule.OutVoid());
      if (!rule) continue;
      VARIANT_BOOL allow = VARIANT_FALSE;
      rule->get_Allow(&allow);
      // Tests can thus count the initiators' rules alone: after one Authorize the list has one
      // entry, although the targets made in SetUp brought masking rules with them.
      if (!masking && Text(rule.get(), &IACLRule::get_Name).rfind("SMI-S_masking_", 0) == 0) continue;
      listed.push_back({Text(rule.get(), &IACLRule::get_Id), Text(rule.get(), &IACLRule::get_Name),
                        Text(rule.get(), &IACLRule::get_Source), Text(rule.get(), &IACLRule::get_Destination),
                        allow != VARIANT_FALSE});
    }
    return listed;
  }
  // Lists the rules afresh on each call, so it sees a removal made just before. Masking rules are
  // left out of that list, so the id of one gives false.
  bool ServerHoldsRule(const std::string& id) {
    for (const ServerRule& rule : ServerRules()) {
      if (rule.id == id) return true;
    }
    return false;
  }
  // The ids come in the order of the map; comparisons with a literal vector therefore also check
  // that t1's privilege stands before t2's.
  std::vector<std::string> PrivilegeIDs() {
    std::vector<std::string> ids;
    for (const auto* privilege : All(resource_->m_AuthorizedPrivilegeMap)) ids.push_back(privilege->InstanceID.value.str());
    return ids;
  }
  // Builds the expected id independently of the provider: for host-a and rule 11 it ends in
  // ":host-a:ACLID:11". The provider later reads the rule id back out of this text, so the format
  // is more than a label.
  static std::string PrivilegeID(const LUMIVANE_iSCSINode* spc, const std::string& initiator, const std::string& rule) {
    return "LUMIVANE:AuthorizedPrivilege:" + spc->Name.value.str() + ":" + initiator + ":ACLID:" + rule;
  }

  // t1_ is made before t2_, and several tests put a privilege on t1_ first to prove that a search
  // does not stop at the initiator's first one.
  Single_Instance<LUMIVANE_iSCSINode> t1_, t2_;
};

// Making the same hardware ID twice must succeed both times and leave one instance, one dependency
// and one setting association.
TEST_F(MaskingModel, OneInitiatorHasOneHardwareIDWithItsDependencyAndSettingHoweverOftenItIsMade) {
  const auto first = HardwareID(kInitiatorA);
  const auto again = HardwareID(kInitiatorA);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->InstanceID.value.str(), std::string("LUMIVANE:StorageHardwareID:") + kSystem + ":" + kInitiatorA);
  EXPECT_EQ(first->ElementName.value.str(), std::string("StorageHardwareID_") + kSystem + ":" + kInitiatorA);
  EXPECT_EQ(first->StorageID.value.str(), kInitiatorA);
  EXPECT_EQ(first->IDType.value, 5);
  // The second call hands back an instance with the same key, so a caller need not know whether
  // the ID was there before.
  EXPECT_TRUE(key_eq(first.get(), again.get()));
  EXPECT_EQ(resource_->m_StorageHardwareIDMap.size(), 1u);
  ASSERT_EQ(resource_->m_HardwareIDDependencyMap.size(), 1u);
  EXPECT_EQ(resource_->m_HardwareIDDependencyMap[0]->Antecedent->Name.value.str(),
            std::string("StorageHardwareIDManagementService_") + kSystem);
  ASSERT_EQ(resource_->m_HardwareIDClientSettingDataMap.size(), 1u);
  // The setting's id ends with the system's name and holds no initiator: it belongs to the system,
  // and hardware IDs are associated with it.
  EXPECT_EQ(resource_->m_HardwareIDClientSettingDataMap[0]->SettingData->InstanceID.value.str(),
            std::string("LUMIVANE:StorageClientSettingData:") + kSystem);
  // Names are compared exactly: another letter case is another initiator.
  std::string upper = kInitiatorA;
  // toupper is undefined for a negative char, hence the detour through unsigned char.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(HardwareID(upper));
  // The upper-case name made a second instance, where a comparison without regard to case would
  // have left the size at 1.
  EXPECT_EQ(resource_->m_StorageHardwareIDMap.size(), 2u);
}

TEST_F(MaskingModel, AHardwareIDNeedsTheSystemsClientSettingAndManagementService) {
  // Takes away the instances a hardware ID is tied to, so the creation has nothing to associate it
  // with.
  resource_->ClearMemory(true);
  Single_Instance<LUMIVANE_StorageHardwareID> made;
  EXPECT_FALSE(resource_->CreateStorageHardwareID(kSystem, nullptr, kInitiatorA, &made));
  EXPECT_FALSE(made);
  EXPECT_NE(LogText().find(std::string("Can't find default instance of pStorageClientSettingData for StorageSystem '") +
                           kSystem + "'. StorageSystem is not properly initialized."),
            std::string::npos);
  // The refusal comes without a trace: no hardware ID is left behind that lacks its associations.
  EXPECT_EQ(resource_->m_StorageHardwareIDMap.size(), 0u);
}

TEST_F(MaskingModel, AnInitiatorOnTwoTargetsHasOnePrivilegeOnEachAndARepeatAddsNothing) {
  const auto a = HardwareID(kInitiatorA);
  // The rule ids here are made up; the model stores the text and does not ask the service for the
  // rule.
  EXPECT_TRUE(resource_->CreateAuthorizedPrivilege(t1_.get(), a.get(), "11"));
  EXPECT_TRUE(resource_->CreateAuthorizedPrivilege(t2_.get(), a.get(), "12"));
  // The third rule repeats the second pair: the initiator's privilege on t2 is found although
  // its first privilege is the one on t1.
  EXPECT_TRUE(resource_->CreateAuthorizedPrivilege(t2_.get(), a.get(), "13"));
  // The repeat returned true but changed nothing: t2's privilege still carries rule 12, and 13
  // appears nowhere.
  EXPECT_EQ(PrivilegeIDs(), (std::vector<std::string>{PrivilegeID(t1_.get(), kInitiatorA, "11"),
                                                      PrivilegeID(t2_.get(), kInitiatorA, "12")}));
  // Each privilege has one subject and one target association, so two privileges give two of each,
  // while both share the single hardware ID.
  EXPECT_EQ(resource_->m_AuthorizedSubjectMap.size(), 2u);
  EXPECT_EQ(resource_->m_AuthorizedTargetMap.size(), 2u);
  EXPECT_EQ(resource_->m_StorageHardwareIDMap.size(), 1u);
  const LUMIVANE_AuthorizedPrivilege* privilege = resource_->m_AuthorizedPrivilegeMap[0];
  EXPECT_EQ(privilege->ElementName.value.str(), "AuthorizedPrivilege_" + t1_->Name.value.str() + ":" + kInitiatorA);
  EXPECT_TRUE(privilege->PrivilegeGranted.value);
  // Compared as a vector, so both the values and their order have to match.
  EXPECT_EQ(std::vector<uint16_t>(privilege->Activities.value.begin(), privilege->Activities.value.end()),
            (std::vector<uint16_t>{5, 6}));
  // Index 1 is the association made for t2, the second one added.
  const LUMIVANE_AuthorizedTarget* target = resource_->m_AuthorizedTargetMap[1];
  EXPECT_EQ(target->TargetElement->Name.value.str(), t2_->Name.value.str());
  EXPECT_EQ(target->Privilege->InstanceID.value.str(), PrivilegeID(t2_.get(), kInitiatorA, "12"));

  EXPECT_FALSE(resource_->CreateAuthorizedPrivilege(nullptr, a.get(), "14"));
  EXPECT_FALSE(resource_->CreateAuthorizedPrivilege(t1_.get(), nullptr, "14"));
  EXPECT_NE(LogText().find("Pointer to instance of LUMIVANE_StorageHardwareID class instance = NULL."),
            std::string::npos);
  // Neither call with a null argument added a privilege.
  EXPECT_EQ(resource_->m_AuthorizedPrivilegeMap.size(), 2u);
}

TEST_F(MaskingModel, DeletingThePrivilegeOnTheSecondTargetFindsItAndGivesItsRuleAndHardwareID) {
  const auto a = HardwareID(kInitiatorA);
  ASSERT_TRUE(resource_->CreateAuthorizedPrivilege(t1_.get(), a.get(), "11"));
  // A rule id that holds the mark itself: the id is the text after the last one.
  ASSERT_TRUE(resource_->CreateAuthorizedPrivilege(t2_.get(), a.get(), "x:ACLID:42"));
  // Start values that the provider would not produce, so an output that was written shows.
  std::string hardwareID = "untouched", rule = "untouched";
  // A missing privilege counts as success with a logged warning; callers have to look at the
  // outputs to learn whether anything was deleted.
  EXPECT_TRUE(resource_->DeleteAuthorizedPrivilege(t2_.get(), kInitiatorB, &hardwareID, &rule));
  EXPECT_EQ(hardwareID + rule, "untoucheduntouched") << "no privilege of host-b: nothing to do";
  EXPECT_NE(LogText().find(std::string("WARNING. Can't find AuthorizedPrivilege with its associations specified for "
                                       "deletion ( for StorageID = '") +
                           kInitiatorB + "'). Can't proceed with deletion."),
            std::string::npos);

  EXPECT_TRUE(resource_->DeleteAuthorizedPrivilege(t2_.get(), kInitiatorA, &hardwareID, &rule));
  // The InstanceID ends in ":ACLID:x:ACLID:42". Cutting at the first mark would give "x:ACLID:42";
  // cutting at the last gives "42".
  EXPECT_EQ(rule, "42");
  EXPECT_EQ(hardwareID, a->InstanceID.value.str());
  EXPECT_EQ(PrivilegeIDs(), std::vector<std::string>{PrivilegeID(t1_.get(), kInitiatorA, "11")});
  // One subject and one target association went with the privilege; those of t1 have to survive
  // although they name the same initiator.
  EXPECT_EQ(resource_->m_AuthorizedSubjectMap.size(), 1u);
  ASSERT_EQ(resource_->m_AuthorizedTargetMap.size(), 1u);
  EXPECT_EQ(resource_->m_AuthorizedTargetMap[0]->TargetElement->Name.value.str(), t1_->Name.value.str());
  // The log lines name the whole InstanceID, including the part of the rule id before the last
  // mark.
  const std::string removed = PrivilegeID(t2_.get(), kInitiatorA, "x:ACLID:42");
  for (const char* line : {"AuthorizedSubject instance from Map was removed (Privilege InstanceID = '",
                           "AuthorizedPrivilege instance from Map was removed (Privilege InstanceID = '",
                           "AuthorizedTarget instance from Map was removed (Privilege InstanceID = '"}) {
    EXPECT_NE(LogText().find(line + removed + "')."), std::string::npos) << line;
  }
  // A null SPC is an error, unlike an initiator without a privilege, which gave true above.
  EXPECT_FALSE(resource_->DeleteAuthorizedPrivilege(nullptr, kInitiatorA, &hardwareID, &rule));
}

TEST_F(MaskingModel, AHardwareIDGoesOnlyWhenNoPrivilegeUsesIt) {
  const auto a = HardwareID(kInitiatorA);
  ASSERT_TRUE(resource_->CreateAuthorizedPrivilege(t1_.get(), a.get(), "11"));
  const std::string id = a->InstanceID.value.str();
  // Refused while t1 still grants the initiator access; the checks below show that the refusal
  // left both associations in place too.
  EXPECT_FALSE(resource_->DeleteStorageHardwareID(kSystem, id));
  EXPECT_NE(LogText().find("Can't proceed with deletion of StorageHardwareID while any of associated "
                           "AuthorizedPrivilege exists (AuthorizedPrivilegeInstanceID = '" +
                           PrivilegeID(t1_.get(), kInitiatorA, "11") + "')."),
            std::string::npos);
  EXPECT_EQ(resource_->m_StorageHardwareIDMap.size(), 1u);
  EXPECT_EQ(resource_->m_HardwareIDDependencyMap.size(), 1u);
  EXPECT_EQ(resource_->m_HardwareIDClientSettingDataMap.size(), 1u);

  // Deleting an unknown id succeeds, so a repeated deletion does no harm; an unknown system fails,
  // even with an id that exists.
  EXPECT_TRUE(resource_->DeleteStorageHardwareID(kSystem, "LUMIVANE:StorageHardwareID:none")) << "not in the model";
  EXPECT_FALSE(resource_->DeleteStorageHardwareID("Other_System", id)) << "no management service";
  EXPECT_NE(LogText().find("Failed to find StorageHardwareIDManagementServiceInstance for Storage System "
                           "'Other_System'."),
            std::string::npos);

  std::string hardwareID, rule;
  // This order is required: the privilege goes first and hands back the id of the hardware ID,
  // which is then free to be deleted.
  ASSERT_TRUE(resource_->DeleteAuthorizedPrivilege(t1_.get(), kInitiatorA, &hardwareID, &rule));
  EXPECT_TRUE(resource_->DeleteStorageHardwareID(kSystem, hardwareID));
  EXPECT_EQ(resource_->m_StorageHardwareIDMap.size(), 0u);
  // The associations go together with the hardware ID, so none is left pointing at a missing
  // instance.
  EXPECT_EQ(resource_->m_HardwareIDDependencyMap.size(), 0u);
  EXPECT_EQ(resource_->m_HardwareIDClientSettingDataMap.size(), 0u);
}

TEST_F(MaskingModel, ATargetCountsThePrivilegesOnItsOwnSystemOnly) {
  const auto a = HardwareID(kInitiatorA);
  const auto b = HardwareID(kInitiatorB);
  ASSERT_TRUE(resource_->CreateAuthorizedPrivilege(t1_.get(), a.get(), "11"));
  ASSERT_TRUE(resource_->CreateAuthorizedPrivilege(t1_.get(), b.get(), "12"));
  ASSERT_TRUE(resource_->CreateAuthorizedPrivilege(t2_.get(), a.get(), "13"));
  // An SPC of the same Name on another system.
  Single_Instance<LUMIVANE_iSCSINode> elsewhere(clone(t2_.get()));
  // Changes the clone alone; t2_ keeps its system, and the two now differ in nothing but
  // SystemName.
  elsewhere->SystemName.set("Other_System");
  ASSERT_TRUE(resource_->CreateAuthorizedPrivilege(elsewhere.get(), b.get(), "14"));
  // Four privileges exist: 11 and 12 count for t1, 13 for t2. Number 14 has t2's Name but the
  // other system, so t2 stays at 1; a match by Name alone would give 2.
  EXPECT_EQ(resource_->GetCountOfAuthorizedTargetForNode(t1_.get()), 2u);
  EXPECT_EQ(resource_->GetCountOfAuthorizedTargetForNode(t2_.get()), 1u);
  // No node gives 0, not an error, so the number alone does not tell a null node from one without
  // privileges.
  EXPECT_EQ(resource_->GetCountOfAuthorizedTargetForNode(nullptr), 0u);
  EXPECT_NE(LogText().find("iSCSINode with Name '" + t1_->Name.value.str() + "' has 2 associated AuthorizedTarget "
                           "instances."),
            std::string::npos);
}

// Each refused case breaks a single condition, so the logged reason shows which check turned it
// down.
TEST_F(MaskingModel, OnlySimpleAllowingSmisRulesAreValid) {
  struct Case {
    const char* name;
    const char* source;
    const char* destination;
    bool allow;
    bool valid;
    // The log text expected for a refusal; null for a valid rule, where the log is not looked at.
    const char* refusal;
  };
  // The bare prefix "SMI-S" is enough for a name. "X_SMI-S" holds the prefix in the wrong place,
  // and a '|' marks a source or destination as a list.
  const Case cases[] = {
      {"SMI-S_a_t1", kInitiatorA, "iqn.t1", true, true, nullptr},
      {"SMI-S", kInitiatorA, "iqn.t1", true, true, nullptr},
      {"smi-s_a_t1", kInitiatorA, "iqn.t1", true, false, "ACL rule Name 'smi-s_a_t1' is NOT valid (must begin with 'SMI-S')."},
      {"X_SMI-S", kInitiatorA, "iqn.t1", true, false, "ACL rule Name 'X_SMI-S' is NOT valid (must begin with 'SMI-S')."},
      {"SMI-S_list", "iqn.a|iqn.b", "iqn.t1", true, false,
       "ACL rule Source 'iqn.a|iqn.b' is NOT valid (must be simple, not complex)."},
      {"SMI-S_list", kInitiatorA, "iqn.t1|iqn.t2", true, false,
       "ACL rule Destination 'iqn.t1|iqn.t2' is NOT valid (must be simple, not complex)."},
      {"SMI-S_deny", kInitiatorA, "iqn.t1", false, false, "ACL rule Allow '0' is NOT valid (must be 'true')."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resource::ValidateACLRule(c.name, c.source, c.destination, c.allow), c.valid) << c.name;
    if (c.refusal != nullptr) {
      // The log is searched as a whole, so the refusal texts have to differ between cases;
      // otherwise an earlier case could satisfy a later one.
      EXPECT_NE(LogText().find(c.refusal), std::string::npos) << c.refusal;
    }
  }
}

TEST_F(MaskingModel, TheProvidersAllowRuleIsNamedForInitiatorAndAliasAndIsMadeOnce) {
  std::string id;
  ASSERT_EQ(resource_->AddLumivaneACL_Allow_Initiator_On_Target(t1_->Name.value.str(), "smis-t1", kInitiatorA, kSystem,
                                                                &id),
            0)
      << LogText();
  EXPECT_FALSE(id.empty());
  const std::vector<ServerRule> rules = ServerRules();
  // Masking rules are filtered out of this list, so the one entry is the rule just made.
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].id, id);
  // The name is built from the prefix, the initiator and the alias, not the target's IQN, which
  // stands in the destination.
  EXPECT_EQ(rules[0].name, std::string("SMI-S_") + kInitiatorA + "_smis-t1");
  EXPECT_EQ(rules[0].source, kInitiatorA);
  EXPECT_EQ(rules[0].destination, t1_->Name.value.str());
  EXPECT_TRUE(rules[0].allow);
  // The masking rule of the target the provider made stays last, behind the initiator's rule.
  const std::vector<ServerRule> all = ServerRules(true);
  // A lower bound, as the unfiltered list may also hold rules for the other target.
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all.back().name, "SMI-S_masking_" + t1_->Name.value.str());
  EXPECT_EQ(all.back().source, "");
  EXPECT_FALSE(all.back().allow);

  std::string again;
  // Result 6 says that the rule exists already. It is neither 0 nor the error 1, and the id output
  // stays empty, so a caller cannot learn the existing rule's id from it.
  EXPECT_EQ(resource_->AddLumivaneACL_Allow_Initiator_On_Target(t1_->Name.value.str(), "smis-t1", kInitiatorA, kSystem,
                                                                &again),
            6);
  EXPECT_EQ(again, "");
  EXPECT_EQ(ServerRules().size(), 1u);

  EXPECT_EQ(resource_->RemoveLumivaneACL(id), 0) << LogText();
  EXPECT_TRUE(ServerRules().empty());
  // Unlike the model's deletions of unknown ids, removing a rule the service does not have is an
  // error.
  EXPECT_EQ(resource_->RemoveLumivaneACL(id), 1) << "the rule is gone";
  EXPECT_NE(LogText().find("RemoveLumivaneACL: LumivaneX Error: "), std::string::npos);
}

TEST_F(MaskingModel, RemovingWhatASecondTargetGrantsRemovesItsPrivilegesRulesAndUnusedHardwareIDs) {
  // host-a is authorized on both targets and host-b on t2 alone, so removing t2's grants must
  // treat the two hardware IDs differently.
  const std::string a1 = Authorize(kInitiatorA, t1_.get());
  const std::string a2 = Authorize(kInitiatorA, t2_.get());
  const std::string b2 = Authorize(kInitiatorB, t2_.get());
  ASSERT_EQ(ServerRules().size(), 3u);

  // One call has to clean both sides: the privileges and unused hardware IDs in the model, and the
  // matching rules on the service.
  EXPECT_TRUE(resource_->DeleteAllAuthorizedPrivilegeOfSPC(t2_.get())) << LogText();
  EXPECT_EQ(PrivilegeIDs(), std::vector<std::string>{PrivilegeID(t1_.get(), kInitiatorA, a1)});
  EXPECT_TRUE(ServerHoldsRule(a1));
  // The ids stored in the privileges lead to these rules, so a wrongly parsed id would show here
  // as a rule that stayed.
  EXPECT_FALSE(ServerHoldsRule(a2)) << LogText();
  EXPECT_FALSE(ServerHoldsRule(b2));
  // host-a keeps its hardware ID for t1; host-b's went with its last privilege.
  ASSERT_EQ(resource_->m_StorageHardwareIDMap.size(), 1u);
  EXPECT_EQ(resource_->m_StorageHardwareIDMap[0]->StorageID.value.str(), kInitiatorA);
  // host-b's dependency went with its hardware ID, which leaves the one of host-a.
  EXPECT_EQ(resource_->m_HardwareIDDependencyMap.size(), 1u);
  EXPECT_EQ(resource_->GetCountOfAuthorizedTargetForNode(t2_.get()), 0u);
  EXPECT_FALSE(resource_->DeleteAllAuthorizedPrivilegeOfSPC(nullptr));
}

TEST_F(MaskingModel, APassGivesTheRulesOfOneInitiatorOnTwoTargetsTwoPrivilegesAlsoWhenOneRepeats) {
  std::string first, second;
  // These two calls make rules on the service but no privileges in the model; those have to come
  // from the pass below.
  ASSERT_EQ(resource_->AddLumivaneACL_Allow_Initiator_On_Target(t1_->Name.value.str(), "smis-t1", kInitiatorA, kSystem,
                                                                &first),
            0);
  ASSERT_EQ(resource_->AddLumivaneACL_Allow_Initiator_On_Target(t2_->Name.value.str(), "smis-t2", kInitiatorA, kSystem,
                                                                &second),
            0);
  // A third rule of another name for the second pair.
  const com::Bstr name("SMI-S_again"), source(kInitiatorA), destination(t2_->Name.value.str()), any("");
  com::Ptr<IACLRule> again;
  // Added through the test's own server object, so the provider meets this rule for the first time
  // when it loads.
  ASSERT_EQ(Observer()->AddACLRule(name.get(), source.get(), destination.get(), any.get(), VARIANT_TRUE, again.Out()),
            S_OK);
  {
    // The write guard covers both the clearing and the loading, and its block ends before the
    // checks, so the lock is free again by then.
    RefreshLockWriteGuard guard(&resource_->m_RefreshLock);
    // Without this, what an earlier pass left could hide whether the rules are turned into
    // privileges correctly.
    resource_->ClearMemory(true);
    ASSERT_TRUE(resource_->LoadDataFromLumivaneService()) << LogText();
  }
  EXPECT_EQ(resource_->m_StorageHardwareIDMap.size(), 1u);
  // Three rules become two privileges. For t2 the rule listed first wins, so its privilege carries
  // `second` and not the id of "SMI-S_again".
  EXPECT_EQ(PrivilegeIDs(), (std::vector<std::string>{PrivilegeID(t1_.get(), kInitiatorA, first),
                                                      PrivilegeID(t2_.get(), kInitiatorA, second)}));
  EXPECT_EQ(resource_->GetCountOfAuthorizedTargetForNode(t2_.get()), 1u);
}

TEST_F(MaskingModel, TheServerOperationsFailWithOneWhenTheServiceIsAway) {
  // The SPCs stay usable, as they are instances of the model; only the calls that need the service
  // can fail.
  ASSERT_NO_FATAL_FAILURE(StopService());
  std::string id = "untouched";
  EXPECT_EQ(resource_->AddLumivaneACL_Allow_Initiator_On_Target(t1_->Name.value.str(), "smis-t1", kInitiatorA, kSystem,
                                                                &id),
            1);
  // A failed call leaves the id output as it was, so callers have to go by the result and not by
  // the text.
  EXPECT_EQ(id, "untouched");
  // The id need not exist: without the service the result is 1 either way.
  EXPECT_EQ(resource_->RemoveLumivaneACL("1"), 1);
  EXPECT_EQ(resource_->SetTargetSingleConnectionMode(t1_.get()), 1);
  EXPECT_EQ(resource_->SetTargetMuliConnectionMode(t1_.get()), 1);
}

}  // namespace
}  // namespace cim_provider_e2e
