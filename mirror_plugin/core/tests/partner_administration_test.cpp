// Partners added to and removed from a running mirrored device created from its header, the
// existing partners scripted nodes over real logins: what each partner is sent, what is taken
// back when a partner refuses, and what the header and the device keep; and the CHAP
// credentials towards a partner changed; a partner's long host name in the device's information.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/tests/header_backed_device.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/header/partner_description_record.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/runtime/tests/scoped_refusal_limits.h"
#include "platform/os/clock.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "tests/support/loopback_block.h"

namespace duplane::testing {
namespace {

constexpr char kA[] = "iqn.2026-12.local.lumivane:a";
constexpr char kB[] = "iqn.2026-12.local.lumivane:b";
constexpr char kNew[] = "iqn.2026-12.local.lumivane:new";

Lv_Partner_Info Described(uint32_t type, uint32_t priority, const char* name = kNew) {
  Lv_Partner_Info description(name);
  description.node_type = type;
  description.priority = priority;
  ChannelAddress channel{};
  std::strcpy(channel.partner_address, test_support::LoopbackBlock::SilentAddress().c_str());
  channel.partner_port = 3260;
  if (type == SYNCH_MIRROR || type == ASYNCH_REPLICA) description.sync_channels.push_back(channel);
  if (type == SYNCH_MIRROR || type == HEARTBEAT_NODE) {
    description.heartbeat_channels.push_back(channel);
  }
  return description;
}

// The descriptions of added nodes as they reached a partner, in order.
std::vector<Lv_Partner_Info> AddedAt(ScriptedLun& lun) {
  std::vector<Lv_Partner_Info> added;
  for (const ArrivedCommand& arrived : lun.Arrived()) {
    if (arrived.cdb[1] != COMMAND_HA_ADD_PARTNER_REQUEST) continue;
    Lv_Partner_Info description;
    EXPECT_EQ(ReadPartnerDescriptionRecord(arrived.data.data(), arrived.data.size(), &description),
              0u);
    added.push_back(description);
  }
  return added;
}

// The name lists a partner was asked to remove, in order.
std::vector<std::string> RemovalsAt(ScriptedLun& lun) {
  std::vector<std::string> removals;
  for (const ArrivedCommand& arrived : lun.Arrived()) {
    if (arrived.cdb[1] != COMMAND_HA_REMOVE_PARTNER) continue;
    removals.emplace_back(reinterpret_cast<const char*>(arrived.data.data()));
  }
  return removals;
}

// `partner`'s ENTER of `device`'s restore section, as its receiver takes it: the device's answer
// (1 accepted, 2 refused).
uint32_t EnterRestoreSection(CHADevice& device, const char* partner) {
  constexpr uint64_t kEntry = 0x42;
  SessionList session(partner, "");
  Control command(COMMAND_HA_DIST_CRIT_SECTION_CMD, 2, 4,
                  uint64_t{kSectionRestore} | uint64_t{DIST_CRIT_SECTION_COMMAND_ID_ENTER} << 16 |
                      kEntry << 32);
  command.record.m_SessionInfo = &session.bytes;
  device.OnScsiOp_CustomControl(&command.record);
  EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiGood);
  return static_cast<uint32_t>(LittleEndian(command.data.data(), 4));
}

class PartnerAdministrationTest : public HeaderBackedDeviceTest {
 protected:
  // `partner`'s request to remove `name`, as this node's receiver takes it: the SCSI status.
  uint32_t RemovalFrom(const char* partner, const std::string& name) {
    SessionList session(partner, "");
    Control command(COMMAND_HA_REMOVE_PARTNER, 1, static_cast<uint32_t>(name.size() + 1));
    std::memcpy(command.data.data(), name.c_str(), name.size() + 1);
    command.record.m_SessionInfo = &session.bytes;
    device_->OnScsiOp_CustomControl(&command.record);
    return static_cast<uint32_t>(command.record.m_ScsiStatus);
  }
  // The node names the header on disk lists, this node's own entry included.
  std::vector<std::string> HeaderNodes() {
    HeaderDocument header;
    EXPECT_EQ(header.Open(kHeaderPath, true), 0);
    HeaderNodeList nodes;
    header.ListNodes(nodes, true);
    std::vector<std::string> names;
    for (HeaderNodeRef& node : nodes) names.push_back(node.GetText().c_str());
    return names;
  }
  // The events of added and removed partners, without those of the links.
  std::vector<EventRecordingDevice::Event> AdministrationEvents() {
    std::vector<EventRecordingDevice::Event> events;
    for (const auto& event : device_->events()) {
      if (event.code == 815 || event.code == 816) events.push_back(event);
    }
    return events;
  }
};

TEST_F(PartnerAdministrationTest, AWitnessJoinsEveryNodeWithOneDescriptionEach) {
  Create({kA});
  const std::string before = HeaderText();
  // One description too many for a device of one partner.
  EXPECT_EQ(device_->AddPartner({Described(WITNESS_NODE, 3), Described(WITNESS_NODE, 3),
                                 Described(WITNESS_NODE, 3)}),
            87u);
  EXPECT_TRUE(AddedAt(lun(0)).empty());
  EXPECT_EQ(HeaderText(), before);

  ASSERT_EQ(device_->AddPartner({Described(WITNESS_NODE, 3), Described(WITNESS_NODE, 3)}), 0u);
  const std::vector<Lv_Partner_Info> sent = AddedAt(lun(0));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target_name, kNew);
  EXPECT_EQ(sent[0].node_type, static_cast<uint32_t>(WITNESS_NODE));
  EXPECT_EQ(PartnerNames(), (std::vector<std::string>{kA, kNew}));
  EXPECT_EQ(HeaderNodes(), (std::vector<std::string>{"Duplane", kA, kNew}));
  EXPECT_EQ(Partners()[1]->GetID(), Partners()[0]->GetID() + 1);
  EXPECT_EQ(AdministrationEvents(), (std::vector<EventRecordingDevice::Event>{{815, {kNew}}}));
}

// A mirror added to the running device may hold anything, and nothing it missed before was
// marked here: a node removed while it was stopped and added back at once still holds its old
// "in step", and once continued it reports its restore and its status as before. Its notices are
// answered but not taken while this node serves, until it was seen synchronizing; the notices
// of the run that synchronizes it then bring it in step. Taken, the node served in step without
// the writes made while it was out.
TEST_F(PartnerAdministrationTest, AnAddedMirrorIsTakenInStepOnlyOnceSeenSynchronizing) {
  Create({kA});
  device_->set_is_node_active(true);
  ASSERT_EQ(device_->AddPartner({Described(SYNCH_MIRROR, 3), Described(SYNCH_MIRROR, 3)}), 0u);
  CHAPartnerNode* added = Partners().at(1);
  ASSERT_EQ(added->Name(), std::string(kNew));
  ASSERT_EQ(added->GetSyncStatus(), uint32_t{HA_SYNC_STATUS_NOT_SYNCHRONIZED});
  SessionList link(kNew, kNew, ssc::kAuthenticationPartnerLink | ssc::kAuthenticationMutual);
  const auto answer = [&](Control&& command) {
    command.record.m_SessionInfo = &link.bytes;
    device_->OnScsiOp_CustomControl(&command.record);
    return command.record.m_ScsiStatus;
  };
  const auto restored = [&] { return answer(Control(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY)); };
  const auto reports = [&](uint32_t status) {
    const std::vector<uint8_t> record = EncodeSyncStatusRecord(2, {status, 100, 1, 0, 0});
    Control notice(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY, 2,
                   static_cast<uint32_t>(record.size()));
    std::copy(record.begin(), record.end(), notice.data.begin());
    return answer(std::move(notice));
  };
  EXPECT_EQ(restored(), ssc::kScsiGood);
  EXPECT_EQ(added->GetSyncStatus(), uint32_t{HA_SYNC_STATUS_NOT_SYNCHRONIZED})
      << "an added node was taken in step on the notice of its restore";
  EXPECT_EQ(reports(HA_SYNC_STATUS_SYNCHRONIZED), ssc::kScsiGood);
  EXPECT_EQ(added->GetSyncStatus(), uint32_t{HA_SYNC_STATUS_NOT_SYNCHRONIZED})
      << "an added node was taken in step on the notice of its status";
  EXPECT_FALSE(added->TakesOwnWordOfInStep());
  // A node that is itself out of the mirror takes the word: that partner may hold the copy.
  device_->set_is_node_active(false);
  EXPECT_TRUE(added->TakesOwnWordOfInStep());
  device_->set_is_node_active(true);
  // Its synchronisation from another node is reported here as it goes, and its end is taken.
  EXPECT_EQ(reports(HA_SYNC_STATUS_SYNCHRONIZING), ssc::kScsiGood);
  EXPECT_EQ(added->GetSyncStatus(), uint32_t{HA_SYNC_STATUS_SYNCHRONIZING});
  EXPECT_EQ(restored(), ssc::kScsiGood);
  EXPECT_EQ(added->GetSyncStatus(), uint32_t{HA_SYNC_STATUS_SYNCHRONIZED});
  // The partner that was there before the addition is taken at its word as ever.
  EXPECT_TRUE(Partners().at(0)->TakesOwnWordOfInStep());
}

TEST_F(PartnerAdministrationTest, AnInvalidAdditionReachesNoPartnerAndLeavesTheHeader) {
  Create({kA});
  const std::string before = HeaderText();
  Lv_Partner_Info unnamed = Described(SYNCH_MIRROR, 3, "");
  Lv_Partner_Info no_heartbeat = Described(SYNCH_MIRROR, 3);
  no_heartbeat.heartbeat_channels.clear();
  struct Case {
    const char* what;
    std::vector<Lv_Partner_Info> descriptions;
    uint32_t result;
  };
  const Case cases[] = {
      {"no description", {}, 87},
      {"a nameless node", {unnamed, Described(SYNCH_MIRROR, 3)}, 13},
      {"a mirror without heartbeat for this node", {no_heartbeat, Described(SYNCH_MIRROR, 3)}, 13},
      {"a mirror without heartbeat for the partner", {Described(SYNCH_MIRROR, 3), no_heartbeat},
       13},
      {"this node's own priority", {Described(WITNESS_NODE, 1), Described(WITNESS_NODE, 1)}, 87},
      {"the partner's priority", {Described(WITNESS_NODE, 2), Described(WITNESS_NODE, 2)}, 87},
      {"a name the header has", {Described(WITNESS_NODE, 3, kA), Described(WITNESS_NODE, 3, kA)},
       87},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(device_->AddPartner(c.descriptions), c.result) << c.what;
  }
  EXPECT_EQ(HeaderText(), before);
  EXPECT_EQ(PartnerNames(), std::vector<std::string>{kA});
  // The scripted partner accepted the last three, which this node refused itself, and was
  // asked to take each back.
  EXPECT_EQ(AddedAt(lun(0)).size(), 3u);
  EXPECT_EQ(RemovalsAt(lun(0)), (std::vector<std::string>{kNew, kNew, kA}));
  EXPECT_TRUE(AdministrationEvents().empty());
}

TEST_F(PartnerAdministrationTest, TheSecondPartnerRefusingMakesTheFirstRemoveTheNodeAgain) {
  Create({kA, kB});
  const std::string before = HeaderText();
  lun(1).ScriptControl(COMMAND_HA_ADD_PARTNER_REQUEST, {CheckCondition(0x05, 0x24, 0x00)});
  EXPECT_NE(device_->AddPartner({Described(WITNESS_NODE, 4), Described(WITNESS_NODE, 4),
                                 Described(WITNESS_NODE, 4)}),
            0u);
  EXPECT_EQ(AddedAt(lun(0)).size(), 1u);
  EXPECT_EQ(RemovalsAt(lun(0)), std::vector<std::string>{kNew});
  EXPECT_TRUE(RemovalsAt(lun(1)).empty());
  EXPECT_EQ(HeaderText(), before);
  EXPECT_EQ(PartnerNames(), (std::vector<std::string>{kA, kB}));
}

TEST_F(PartnerAdministrationTest, AReplicaIsDescribedWithTheLowestMirrorAsItsReplicator) {
  Create({kA});
  Lv_Partner_Info replica = Described(ASYNCH_REPLICA, 3);
  EXPECT_EQ(device_->AddPartner({replica, replica}), 0u);
  const std::vector<Lv_Partner_Info> sent = AddedAt(lun(0));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].replicator, 1u) << "the lowest priority among the header's mirrors";
  EXPECT_TRUE(RemovalsAt(lun(0)).empty());
  EXPECT_EQ(HeaderNodes(), (std::vector<std::string>{"Duplane", kA, kNew}));
  EXPECT_NE(device_->tracker_state.load(), 0u) << "this node replicates to it";
  // The replica goes again, and with it whatever tracked the writes it was to follow.
  ASSERT_EQ(device_->RemovePartner(kNew), 0u);
  EXPECT_EQ(HeaderNodes(), (std::vector<std::string>{"Duplane", kA}));
  EXPECT_EQ(device_->tracker_state.load(), 0u);
}

TEST_F(PartnerAdministrationTest, RemovingNamesEachPartnerOnceInNameOrder) {
  Create({kB, kA, "iqn.2026-12.local.lumivane:c"});
  const std::string before = HeaderText();
  EXPECT_EQ(device_->RemovePartner(std::string(kA) + ";iqn.2026-12.local.lumivane:z"), 87u);
  EXPECT_EQ(device_->RemovePartner(";"), 87u);
  EXPECT_EQ(HeaderText(), before);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(RemovalsAt(lun(i)).empty()) << i;

  const std::string text = std::string(kB) + ";" + kA + ";" + kB;
  ASSERT_EQ(device_->RemovePartner(text), 0u);
  // The remaining partner gets the text as it came; the removed ones are shut down once each.
  EXPECT_EQ(RemovalsAt(lun(2)), std::vector<std::string>{text});
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(RemovalsAt(lun(i)).empty()) << i;
    EXPECT_EQ(lun(i).ControlCount(COMMAND_HA_HB_PING_SHUTDOWN), 1u) << i;
  }
  EXPECT_EQ(PartnerNames(), std::vector<std::string>{"iqn.2026-12.local.lumivane:c"});
  EXPECT_EQ(HeaderNodes(), (std::vector<std::string>{"Duplane", "iqn.2026-12.local.lumivane:c"}));
  EXPECT_EQ(AdministrationEvents(),
            (std::vector<EventRecordingDevice::Event>{{816, {std::string(kA) + "," + kB}}}));
}

TEST_F(PartnerAdministrationTest, ARemainingPartnerRefusingStopsTheRemovalWithoutTakingItBack) {
  Create({kA, kB});
  const std::string before = HeaderText();
  lun(1).ScriptControl(COMMAND_HA_REMOVE_PARTNER, {CheckCondition(0x05, 0x24, 0x00)});
  EXPECT_NE(device_->RemovePartner(kA), 0u);
  EXPECT_EQ(HeaderText(), before);
  EXPECT_EQ(PartnerNames(), (std::vector<std::string>{kA, kB}));
  EXPECT_EQ(Partners()[0]->GetSyncStatus(), 3u) << "the named partner stays shut down";
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_ADD_PARTNER_REQUEST), 0u);
}

// A named node that took the restore section here and then stopped answering (frozen) is let go
// of before the remaining partner is asked: that partner's restore enters the section here too,
// and refused until the entry's 30 s time-out, it kept the partner's own part of the removal,
// and so this request, waiting. The remaining partner refusing shows the order: the entry is
// gone all the same.
TEST_F(PartnerAdministrationTest, TheNamedPartnersSectionEntriesGoBeforeTheOthersAreAsked) {
  Create({kA, kB});
  ASSERT_EQ(EnterRestoreSection(*device_, kA), kDistributedAccepted);
  ASSERT_EQ(EnterRestoreSection(*device_, kB), kDistributedRefused) << "A's entry did not stand";
  lun(1).ScriptControl(COMMAND_HA_REMOVE_PARTNER, {CheckCondition(0x05, 0x24, 0x00)});
  EXPECT_NE(device_->RemovePartner(kA), 0u);
  EXPECT_EQ(RemovalsAt(lun(1)), std::vector<std::string>{kA});
  EXPECT_EQ(EnterRestoreSection(*device_, kB), kDistributedAccepted)
      << "the removed partner's entry still kept the remaining partner out";
}

// Partner B takes the administrator's removal of A at the same moment as this node and sends it
// here while this node waits for B's answer to its own, and once more (sent again on its other
// channel) while this node applies the step. A reader of the partner list stays in meanwhile, as
// the readers that wait out the removed node's silence do: each time B's request joins the
// removal under way and is answered at once, and that removal, once the reader leaves, removes
// A here. Applied on its own, B's request waited for the list as its writer past B's send
// time-out, and B's other commands behind it on the link, while B held this node's request the
// same way: both administrators were told the removal failed.
TEST_F(PartnerAdministrationTest, APartnersSameRemovalMeanwhileJoinsThisOneAndIsAnsweredAtOnce) {
  Create({kA, kB});
  lun(1).HoldControl(COMMAND_HA_REMOVE_PARTNER);
  std::future<uint32_t> removal = std::async(std::launch::async, [&] { return device_->RemovePartner(kA); });
  ASSERT_TRUE(Eventually([&] { return lun(1).Held() == 1; }));
  const auto removal_from_b = [&] {
    return std::async(std::launch::async, [&] { return RemovalFrom(kB, kA); });
  };
  // Out of the reader's scope, so that a request that waits for the list ends once it is left.
  std::future<uint32_t> answer, again;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&device_->partner_lock);
    // Bounded only for the fault: a joined request never waits for the reader.
    answer = removal_from_b();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "B's request waited for the partner list while this node waited for B";
    EXPECT_EQ(answer.get(), ssc::kScsiGood);
    lun(1).ReleaseHeld();
    // Told to leave, A is past the partners' answers: this node applies the step.
    ASSERT_TRUE(Eventually([&] { return lun(0).ControlCount(COMMAND_HA_ABANDONED_NOTIFY) == 1; }));
    again = removal_from_b();
    ASSERT_EQ(again.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "B's request waited for the partner list while this node applied the step";
    EXPECT_EQ(again.get(), ssc::kScsiGood);
  }
  EXPECT_EQ(removal.get(), 0u);
  EXPECT_EQ(PartnerNames(), std::vector<std::string>{kB});
  EXPECT_EQ(AdministrationEvents(), (std::vector<EventRecordingDevice::Event>{{816, {kA}}}));
}

// A restore of this node that the partners keep out of its section (B refuses the entry, as a
// partner that holds it does) holds the partner list as a reader while it waits. The
// administrator's removal of A comes meanwhile: the restore lets its step go first and tries
// again afterwards, and is done once B takes the entry. Before, the step waited behind the
// restore until the section's 30 s time limit had passed, and the restore failed.
TEST_F(PartnerAdministrationTest, ARestoreWaitingForItsSectionLetsARemovalsStepGoFirst) {
  Create({kA, kB});
  lun(0).AnswerControl(COMMAND_HA_DIST_CRIT_SECTION_CMD, AnswerWords({kDistributedAccepted}));
  lun(1).AnswerControl(COMMAND_HA_DIST_CRIT_SECTION_CMD, AnswerWords({kDistributedRefused}));
  std::future<uint32_t> restore =
      std::async(std::launch::async, [&] { return device_->RestoreCurrentNode(nullptr); });
  ASSERT_TRUE(Eventually([&] { return lun(1).ControlCount(COMMAND_HA_DIST_CRIT_SECTION_CMD) >= 2; }));
  std::future<uint32_t> removal = std::async(std::launch::async, [&] { return device_->RemovePartner(kA); });
  // Bounded only for the fault: the step waits for no restore.
  ASSERT_EQ(removal.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the removal's step waited behind the restore";
  EXPECT_EQ(removal.get(), 0u);
  EXPECT_EQ(PartnerNames(), std::vector<std::string>{kB});
  lun(1).AnswerControl(COMMAND_HA_DIST_CRIT_SECTION_CMD, AnswerWords({kDistributedAccepted}));
  EXPECT_EQ(restore.get(), 0u);
  EXPECT_TRUE(device_->get_is_node_active());
}

// A restore of this node waits for B, whose synchronisation link reaches it while B's answer
// back is still to come (its own link to this node being logged in), for up to the login grace
// (about 7 s at the defaults). B's removal, or the device's close, issued meanwhile is answered
// without waiting that grace out: the wait holds the partner list only while it looks at the
// links, and ends with the close; where the restore's caller holds the list, the wait ends once
// the removal's step waits for it. A restore that loses B goes on at once. The clock is the
// test's and stands still, so a step kept waiting until the grace is over never ends; before,
// the wait held the list across its pauses, and the step and the close waited behind it.
TEST_F(PartnerAdministrationTest, AWaitForALinkBeingLoggedInKeepsNoRemovalOrCloseWaiting) {
  enum class Step { kRemoveB, kClose };
  struct Case {
    const char* name;
    Step step;
    bool caller_holds_list;
    uint32_t restored;
  };
  const Case cases[] = {
      {"removal, the restore on its own", Step::kRemoveB, false, 0},
      {"removal, the restore's caller holding the list", Step::kRemoveB, true, 0},
      {"close, the restore on its own", Step::kClose, false, 1627},
      {"close, the restore's caller holding the list", Step::kClose, true, 1627},
  };
  bool first = true;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    if (!first) {
      TearDown();
      partners_.clear();
      SetUp();
    }
    first = false;
    CaptureLogger logger;
    ScopedServiceLogger use_logger(&logger);
    Create({kA, kB}, {}, {kB});
    for (size_t i = 0; i < 2; ++i) {
      lun(i).AnswerControl(COMMAND_HA_DIST_CRIT_SECTION_CMD, AnswerWords({kDistributedAccepted}));
      // Asked about B while its link back is missing, both report it inactive.
      lun(i).AnswerControl(COMMAND_HA_HB_PING, AnswerWords({1, 0, HA_SYNC_STATUS_SYNCHRONIZED, 1, 1, 0, 0}, 28));
    }
    os::ManualClock clock;
    std::optional<os::ScopedClockOverride> use_clock(std::in_place, clock);
    std::future<uint32_t> restore = std::async(std::launch::async, [&] {
      if (!row.caller_holds_list) return device_->RestoreCurrentNode(nullptr);
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&device_->partner_lock);
      return device_->RestoreCurrentNode(nullptr);
    });
    ASSERT_TRUE(Eventually([&] {
      const std::vector<std::string> lines = logger.lines();
      return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("is being logged in: the restore waits") != std::string::npos;
      });
    }));
    std::future<uint32_t> step = std::async(std::launch::async, [&] {
      return row.step == Step::kRemoveB ? device_->RemovePartner(kB) : device_->CloseDevice(nullptr, 0);
    });
    // Bounded only for the fault: neither waits for the grace.
    const bool answered = step.wait_for(std::chrono::seconds(10)) == std::future_status::ready &&
                          restore.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the step waited behind the restore's wait for B's link";
    if (!answered) {
      // The grace let pass, so that the row ends.
      ASSERT_TRUE(Eventually([&] {
        clock.Advance(1000);
        return step.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready &&
               restore.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      }));
    }
    EXPECT_EQ(step.get(), 0u);
    EXPECT_EQ(restore.get(), row.restored);
    EXPECT_EQ(device_->get_is_node_active(), row.restored == 0);
    if (row.step == Step::kRemoveB) {
      EXPECT_EQ(PartnerNames(), std::vector<std::string>{kA});
    }
    use_clock.reset();
  }
}

// B's administrator removes A at the same moment as this node's, and B's request is applied here
// before this node's own request comes to its checks: A is no partner any more, and this node's
// request is done, not refused as naming no partner; nothing goes to B, which removed A itself.
// A name that was never a partner is still refused.
TEST_F(PartnerAdministrationTest, ARemovalAppliedHereByAPartnersSameRequestIsDone) {
  Create({kA, kB});
  ASSERT_EQ(RemovalFrom(kB, kA), ssc::kScsiGood);
  ASSERT_EQ(PartnerNames(), std::vector<std::string>{kB});
  struct Case {
    std::string names;
    uint32_t result;
  };
  for (const Case& c : {Case{kA, 0}, Case{std::string(kA) + ";" + kA, 0}, Case{kNew, 87},
                        Case{std::string(kA) + ";" + kNew, 87}}) {
    EXPECT_EQ(device_->RemovePartner(c.names), c.result) << c.names;
  }
  EXPECT_TRUE(RemovalsAt(lun(1)).empty());
  EXPECT_EQ(PartnerNames(), std::vector<std::string>{kB});
}

TEST_F(PartnerAdministrationTest, NewCredentialsReachTheChannelsAndTheHeader) {
  Create({kA});
  const std::string before = HeaderText();
  ChapRecord chap;
  chap.type = 1;
  std::strcpy(chap.login, "login1");
  std::strcpy(chap.password, "secret-of-sixteen");
  EXPECT_EQ(device_->SetCHAPAuthParamsForPartner(kNew, chap), 87u);
  EXPECT_EQ(HeaderText(), before);

  ASSERT_EQ(device_->SetCHAPAuthParamsForPartner(kA, chap), 0u);
  HeaderDocument header;
  ASSERT_EQ(header.Open(kHeaderPath, true), 0);
  const auto stored = header.GetNamedNode(kA, true).GetFirstNodeStorage().GetAuthentication();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->type, 1u);
  EXPECT_EQ(stored->login, "login1");
  EXPECT_EQ(stored->passwd, "secret-of-sixteen");
  EXPECT_EQ(HeaderText().find("secret-of-sixteen"), std::string::npos) << "kept sealed";
  // The channels log in with them from now on.
  CHAPAuthParams used{};
  ASSERT_EQ(Partners()[0]->GetChannelManngerByType(HA_CHANNEL_TYPE_SYNC)
                ->GetChannelByIndex(0)
                ->GetDeviceCHAPAuthParams(&used),
            0u);
  EXPECT_STREQ(used.szChapLogin, "login1");

  // Back to no CHAP: neither the old login nor its sealed secret stays behind.
  ASSERT_NE(HeaderText().find("login1"), std::string::npos);
  ChapRecord none;
  ASSERT_EQ(device_->SetCHAPAuthParamsForPartner(kA, none), 0u);
  ASSERT_EQ(header.Open(kHeaderPath, true), 0);
  const auto cleared = header.GetNamedNode(kA, true).GetFirstNodeStorage().GetAuthentication();
  ASSERT_NE(cleared, nullptr);
  EXPECT_EQ(cleared->type, 0u);
  EXPECT_FALSE(cleared->has_login || cleared->has_passwd || cleared->has_name || cleared->has_secret);
  EXPECT_EQ(HeaderText().find("login1"), std::string::npos);
}

// A partner whose host name is longer than the information's field has it shown cut at every
// request for the device's information (a console refreshing); the log says so once an interval
// and counts the rest. Before, every request wrote its line.
TEST_F(PartnerAdministrationTest, APartnersLongHostNameIsShownCutWithALineAnInterval) {
  const ScopedRefusalLimits limits(ScopedRefusalLimits::WithLogInterval(60000));
  ASSERT_NO_FATAL_FAILURE(Create({"iqn.2026-12.local.lumivane:p1"}));
  ScriptedAnswer long_name = NodeInformationOfStorage(0, 0);
  std::memset(long_name.data.data() + node_information::kComputerName, 'h', node_information::kComputerNameWidth - 1);
  lun(0).AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, long_name);
  CaptureLogger logger;
  ScopedServiceLogger scoped(&logger);
  constexpr int kRequests = 500;
  for (int i = 0; i < kRequests; ++i) {
    DeviceInformation info;
    ASSERT_EQ(device_->GetDeviceInformation(&info), 0u);
    ASSERT_EQ(info.partners.size(), 1u);
    ASSERT_EQ(info.partners[0].host_name, std::string(259, 'h'));
  }
  size_t lines = 0;
  for (const std::string& line : logger.lines()) {
    lines += line.find("The partner's host name is longer than 259 characters and is shown cut.") != std::string::npos;
  }
  EXPECT_EQ(lines, 1u);
}

}  // namespace
}  // namespace duplane::testing
