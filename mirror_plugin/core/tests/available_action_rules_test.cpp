// Which administrative actions a node offers, by the facts its device gathers: the blanket
// refusals, the rules' first matching reasons and the storage's own records.
#include "mirror_plugin/core/available_action_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace duplane {
namespace {

// The keys are compared as whole strings, so a key renamed in the rules has to be renamed here
// too.
constexpr char kInactive[] = "IDS_COMMON_ACTION_RESPONSE_DEVICE_IS_INACTIVE";
constexpr char kNoStorage[] = "IDS_HA_ACTION_RESPONSE_NODE_HASNOT_UNDERLYING_STORAGE";
constexpr char kWitness[] = "IDS_HA_ACTION_RESPONSE_UNAVAILABLE_FOR_WITNESS_NODE";
constexpr char kVersions[] = "IDS_HA_ACTION_RESPONSE_NODES_VERSIONS_DIFFERENT";
constexpr char kAllSynchronized[] =
    "IDS_HA_ACTION_RESPONSE_AVAILABLE_ONLY_FOR_ALL_SYNCHRONIZED_NODES";
constexpr char kPartnerSynchronized[] =
    "IDS_HA_ACTION_RESPONSE_RESTORE_NOT_AVAILABLE_BECAUSE_PARTNER_NODE_IS_SYNCHRONIZED";
constexpr char kSynchronizing[] = "IDS_HA_ACTION_RESPONSE_NOT_AVAILABLE_WHILE_SYNCHRONIZATION";
constexpr char kNoDefragmentation[] =
    "IDS_HA_ACTION_RESPONSE_DEFRAGMENTATION_NOT_SUPPORTED_BY_UNDERLYING_STORAGE";
constexpr char kNoAddLun[] = "IDS_HA_ACTION_RESPONSE_ADD_LUN_NOT_SUPPORTED_BY_UNDERLYING_STORAGE";
constexpr char kAvailable[] = "";

// The position counts as well as the name: the first test compares the whole result with this
// order, and the second reads entries 1, 2 and 3 by index.
const std::vector<std::string> kOrder = {"ReplicationManager",
                                         "SnapshotManager",
                                         "Defragmentation",
                                         "AddLun",
                                         "AuthChapChange",
                                         "SetDelayForSynchronization",
                                         "AddPartner",
                                         "RemovePartner",
                                         "ExtendDevSize",
                                         "ReserveDevSize",
                                         "ChangePartnerInterfaces",
                                         "SetAutoSyncPriority",
                                         "KestrinMountAll",
                                         "CreateSnapshot",
                                         "DeleteSnapshot",
                                         "MountSnapshot",
                                         "SynchronizeNode",
                                         "RestoreNode"};

// Sets only the name and the availability; the error fields keep the defaults of ActionRecord.
ActionRecord Supported(const std::string& name) {
  ActionRecord record;
  record.name = name;
  record.available = true;
  return record;
}

// A synchronized synchronous node whose storage supports everything, all partners synchronized.
ActionFacts Healthy() {
  // Fields not named here, such as versions_differ and synchronizing, keep their defaults. Each
  // case starts from these facts and changes only what it is about.
  ActionFacts f;
  f.active = f.attached = f.snapshot_supported = f.extend_supported = true;
  f.sync_status = 1;
  f.node_type = 1;
  f.all_synchronized = f.some_synchronized = true;
  return f;
}

// Runs a table of facts through DecideAvailableActions with the same storage records throughout,
// so differences between the cases come from the facts alone.
TEST(AvailableActionRules, EachCaseGivesTheFirstMatchingReason) {
  struct Case {
    const char* what;
    ActionFacts facts;
    // An action left out of the map is still checked for its name, place and error source, but not
    // for its availability.
    std::map<std::string, std::string> expected;  // action -> its message key, "" available
  };
  // Both records stay in use for the witness case, which nevertheless expects kNoStorage for these
  // two actions: the node type outweighs what the storage reports.
  const std::vector<ActionRecord> storage = {Supported("Defragmentation"), Supported("AddLun")};
  ActionFacts inactive = Healthy();
  inactive.active = false;
  ActionFacts witness = Healthy();
  witness.node_type = 8;
  ActionFacts versions = Healthy();
  versions.versions_differ = true;
  ActionFacts partner_behind = Healthy();
  // some_synchronized stays true, so this stands for partners of which some, but not all, are
  // synchronized.
  partner_behind.all_synchronized = false;
  ActionFacts restore_behind_synchronized = Healthy();
  // The status has to leave 1 here, since with 1 both SynchronizeNode and RestoreNode are refused
  // as already synchronized and the partner's state would not show.
  restore_behind_synchronized.sync_status = 3;
  restore_behind_synchronized.all_synchronized = false;
  ActionFacts restore_while_synchronizing = restore_behind_synchronized;
  // Copied from the case before, with these two facts turned round, so the reason expected for
  // RestoreNode moves from kPartnerSynchronized to kSynchronizing.
  restore_while_synchronizing.some_synchronized = false;
  restore_while_synchronizing.synchronizing = true;
  std::map<std::string, std::string> all_inactive, all_available;
  for (const std::string& name : kOrder) {
    all_inactive[name] = kInactive;
    all_available[name] = kAvailable;
  }
  // Even a healthy node refuses two of the 18 actions: being synchronized, it has nothing to
  // synchronize or restore.
  all_available["SynchronizeNode"] = "IDS_HA_ACTION_RESPONSE_NODE_IS_ALREADY_SYNCHRONIZED";
  all_available["RestoreNode"] = "IDS_HA_ACTION_RESPONSE_NODE_IS_ALREADY_SYNCHRONIZED";
  const Case cases[] = {
      {"a healthy node", Healthy(), all_available},
      {"an inactive node refuses all", inactive, all_inactive},
      {"a witness node",
       witness,
       {{"SnapshotManager", kNoStorage},
        {"Defragmentation", kNoStorage},
        {"AddLun", kNoStorage},
        {"CreateSnapshot", kNoStorage},
        {"DeleteSnapshot", kNoStorage},
        {"MountSnapshot", kNoStorage},
        {"ReserveDevSize", kNoStorage},
        {"ExtendDevSize", kNoStorage},
        {"AddPartner", kWitness},
        {"RemovePartner", kWitness},
        {"SetDelayForSynchronization", kWitness},
        {"SynchronizeNode", kWitness},
        {"RestoreNode", kWitness},
        {"ReplicationManager", kAvailable},
        {"AuthChapChange", kAvailable}}},
      {"a partner of another version",
       versions,
       {{"CreateSnapshot", kVersions}, {"AddPartner", kVersions}, {"MountSnapshot", kAvailable}}},
      {"a synchronous partner not synchronized",
       partner_behind,
       {{"CreateSnapshot", kAvailable},
        {"ReserveDevSize", kAllSynchronized},
        {"ExtendDevSize", kAllSynchronized},
        {"KestrinMountAll", kAllSynchronized}}},
      {"restore beside a synchronized partner",
       restore_behind_synchronized,
       {{"RestoreNode", kPartnerSynchronized}, {"SynchronizeNode", kAvailable}}},
      {"restore while a partner synchronizes",
       restore_while_synchronizing,
       {{"RestoreNode", kSynchronizing}}},
  };
  for (const Case& c : cases) {
    // Adds the case's description to a failure message, which otherwise would not tell which row
    // of the table failed.
    SCOPED_TRACE(c.what);
    const std::vector<ActionRecord> actions = DecideAvailableActions(c.facts, storage);
    // Has to stop the test on a mismatch, because the loop below uses the same index for kOrder
    // and a longer result would read past its end.
    ASSERT_EQ(actions.size(), kOrder.size());
    for (size_t i = 0; i < actions.size(); ++i) {
      EXPECT_EQ(actions[i].name, kOrder[i]);
      // Holds for the storage's two records as well: they arrive without a source of their own and
      // are expected to leave with this one.
      EXPECT_EQ(actions[i].error_source, "Duplane");
      const auto expected = c.expected.find(actions[i].name);
      if (expected == c.expected.end()) continue;
      // The three checks belong together. For AddPartner on the witness node, the action must be
      // unavailable, its key must be kWitness and its error string must hold some text, whose
      // wording is not compared.
      EXPECT_EQ(actions[i].available, expected->second.empty()) << actions[i].name;
      EXPECT_EQ(actions[i].error_message_key, expected->second) << actions[i].name;
      EXPECT_EQ(actions[i].error_string.empty(), expected->second.empty()) << actions[i].name;
    }
  }
}

// Covers what the storage contributes: a refusal it reports is passed on with its own words, and
// an action it does not mention is refused by the rules.
TEST(AvailableActionRules, TheStoragesOwnRecordsAndOmissionsCount) {
  ActionRecord refused;
  refused.name = "Defragmentation";
  refused.available = false;
  refused.error_source = "Vorlanset";
  refused.error_string = "The image is being compacted.";
  refused.error_message_key = "IDS_IMAGE_COMPACTING";
  // The node is healthy, so the refusal can only come from the storage's record. AddLun is missing
  // from the list, which lets the same call serve the check of an omission below.
  const std::vector<ActionRecord> actions = DecideAvailableActions(Healthy(), {refused});
  // Index 2 is Defragmentation in kOrder, and index 3 below is AddLun.
  const ActionRecord& defragmentation = actions[2];
  EXPECT_FALSE(defragmentation.available);
  EXPECT_EQ(defragmentation.error_source, "Vorlanset");
  EXPECT_EQ(defragmentation.error_string, "The image is being compacted.");
  EXPECT_EQ(defragmentation.error_message_key, "IDS_IMAGE_COMPACTING");
  // A storage that does not list an action it must support refuses it.
  EXPECT_EQ(actions[3].error_message_key, kNoAddLun);
  // With no records at all Defragmentation is refused under the rules' own key, where the call
  // above kept the storage's key.
  const std::vector<ActionRecord> unlisted = DecideAvailableActions(Healthy(), {});
  EXPECT_EQ(unlisted[2].error_message_key, kNoDefragmentation);
  EXPECT_TRUE(unlisted[1].available) << "the snapshot manager needs no record of the storage";
}

}  // namespace
}  // namespace duplane
