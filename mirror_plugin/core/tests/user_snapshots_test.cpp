// The user snapshot requests of the mirrored device: the list with the creations still running,
// the refusals while a snapshot task is kept, creation and deletion as tasks and marking on
// every node, over the real image-file device and scripted partners; the mount over a scripted
// storage that records the command it gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/tests/scripted_snapshot_device.h"
#include "mirror_plugin/core/tests/snapshot_image_device.h"
#include "mirror_plugin/tasks/snapshot_tasks.h"
#include "platform/os/error.h"
#include "platform/wire/vss/vss_command.h"

namespace duplane::testing {
namespace {

using UserSnapshotsTest = SnapshotImageDeviceTest;
using UserSnapshotMountTest = ScriptedSnapshotDeviceTest;

std::vector<std::string> Names(const std::vector<SnapshotInformation>& list) {
  std::vector<std::string> names;
  for (const SnapshotInformation& snapshot : list) names.emplace_back(snapshot.name);
  return names;
}

// Waits for the device's task `id` to end: its status.
uint32_t Finished(CHADevice& device, uint64_t id) {
  uint32_t status = os::kErrorIoPending;
  uint32_t detail = 0;
  EXPECT_TRUE(Eventually([&] {
    status = device.GetAsyncTaskStatus(id, &detail);
    return status != os::kErrorIoPending;
  }));
  return status;
}

TEST_F(UserSnapshotsTest, TheListShowsEachRunningCreationOnceAndOnlyWhileItRuns) {
  Take(5, kSnapshotTypeUser, "kept");
  Take(8, kSnapshotTypeSynchronous, "synchronous");
  struct Kept {
    uint32_t sync_id;
    uint32_t type;
    const char* name;
    uint32_t status;
  };
  const Kept creations[] = {
      {5, kSnapshotTypeUser, "listed by the storage already", kTaskRunning},
      {6, kSnapshotTypeUserSecond, "running", kTaskRunning},
      {7, kSnapshotTypeUser, "finished", kTaskDone},
  };
  for (const Kept& k : creations) {
    auto* task = new CAsyncTaskCreateSnapshot(device_->GetUniqueAsyncTaskID());
    ASSERT_EQ(task->Init(device_.get(), &device_->storage(), 0, 1, k.name, "", k.sync_id, k.type,
                         0, 0, 0, 0, 0, 0),
              0u);
    task->SetStatusError(k.status, 0);
    device_->AddAsyncTask(task);
  }
  auto* global = new CAsyncTaskGlobalCreateSnapshot(device_->GetUniqueAsyncTaskID());
  ASSERT_EQ(global->Init(device_.get(), 0, "on all nodes", "", kSnapshotTypeUser, 0, 0, 0, 0, 0),
            0u);
  global->SetStatusError(kTaskRunning, 0);
  device_->AddAsyncTask(global);

  std::vector<SnapshotInformation> list;
  ASSERT_EQ(device_->GetUserSnapshotsList(&list, false, true, true, true), 0u);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"kept", "running", "on all nodes"}));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].status, kSnapshotCreated);
  EXPECT_EQ(uint32_t{list[1].status}, kSnapshotPending);
  EXPECT_EQ(uint32_t{list[2].status}, kSnapshotPending);
  for (const SnapshotInformation& snapshot : list) {
    EXPECT_EQ(uint32_t{snapshot.node_mask}, 1u << 1) << snapshot.name;  // this node's priority bit
  }
  ASSERT_EQ(device_->GetUserSnapshotsList(&list, true, false, true, true), 0u);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"kept", "synchronous"}));

  // The control requests' list: every type, the running creations with it.
  std::vector<SnapshotRecord> records;
  ASSERT_EQ(device_->GetUserSnapshotsList(&records, true, true), 0u);
  std::vector<uint32_t> ids;
  for (const SnapshotRecord& record : records) ids.push_back(record.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{5, 8, 6, 0}));
}

// A creation on all nodes has its local copy made, and listed by the storage, while a partner
// still takes its own: a client that lists the snapshots then (as one does that saw the device's
// last snapshot id change) sees the snapshot once, under its id, not also as a creation running.
TEST_F(UserSnapshotsTest, ACreationWhosePartnerIsStillAtWorkIsListedOnce) {
  Link(1);
  lun(0).HoldControl(COMMAND_HA_GET_ASYNC_TASK_STATUS);
  const auto listed = [this] {
    std::vector<SnapshotRecord> records;
    EXPECT_EQ(device_->GetUserSnapshotsList(&records, false, true), 0u);
    std::vector<uint32_t> ids;
    for (const SnapshotRecord& record : records) ids.push_back(record.id);
    return ids;
  };
  uint64_t id = 0;
  uint32_t detail = 0;
  ASSERT_EQ(device_->CreateUserSnapshot(0, kSnapshotTypeUser, "on all nodes", "", &id, &detail),
            os::kErrorIoPending);
  // The partner's task is asked about once the local copy is made.
  ASSERT_TRUE(Eventually([&] { return lun(0).Held() == 1; }));
  ASSERT_EQ(Snapshots().size(), 1u);
  const uint32_t taken = Snapshots()[0].sync_id;
  EXPECT_EQ(listed(), std::vector<uint32_t>{taken});

  lun(0).ReleaseHeld();
  EXPECT_EQ(Finished(*device_, id), 0u);
  EXPECT_EQ(listed(), std::vector<uint32_t>{taken});
}

// A creation on all nodes names its snapshot's id before any node has made its copy: the list
// shows it under that id, and a mount of it then is a wait (busy), not an id nobody knows.
TEST_F(UserSnapshotsTest, AMountOfASnapshotStillBeingCreatedIsBusy) {
  Link(1);
  lun(0).HoldControl(COMMAND_HA_PREPARE_BEFORE_SNAPSHOT);
  uint64_t id = 0;
  uint32_t detail = 0;
  ASSERT_EQ(device_->CreateUserSnapshot(0, kSnapshotTypeUser, "on all nodes", "", &id, &detail),
            os::kErrorIoPending);
  ASSERT_TRUE(Eventually([&] { return lun(0).Held() == 1; }));
  std::vector<SnapshotRecord> records;
  ASSERT_EQ(device_->GetUserSnapshotsList(&records, false, true), 0u);
  ASSERT_EQ(records.size(), 1u);
  const uint32_t named = records[0].id;
  ASSERT_NE(named, 0u);
  EXPECT_TRUE(Snapshots().empty()) << "no copy made yet";
  EXPECT_EQ(device_->MountUserSnapshot(named, ""), os::kErrorBusy);
  EXPECT_EQ(device_->MountUserSnapshot(named + 1, ""), os::kErrorNotFound);

  lun(0).ReleaseHeld();
  EXPECT_EQ(Finished(*device_, id), 0u);
  ASSERT_EQ(Snapshots().size(), 1u);
  EXPECT_EQ(Snapshots()[0].sync_id, named);
}

// A creation that ends while the list is read (after the storage's list, the partners are asked
// what they keep) stood in neither the storage's list nor the running tasks: a window saw
// nothing in progress and stopped refreshing without it. Listed as running then, it shows as
// made in the next list; one that failed shows in neither.
TEST_F(UserSnapshotsTest, ACreationThatEndsWhileTheListIsReadIsListedUnlessItFailed) {
  struct Ending {
    const char* how;
    uint32_t status;
    bool asked;  // its status asked for meanwhile, which takes a finished task off the list
    bool listed;
  };
  const Ending endings[] = {
      {"made", kTaskDone, false, true},
      {"made, its status asked for", kTaskDone, true, true},
      {"failed", kTaskFailed, false, false},
  };
  Link(1);
  uint32_t sync_id = 20;
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.how);
    ++sync_id;
    const uint64_t id = device_->GetUniqueAsyncTaskID();
    auto* task = new CAsyncTaskCreateSnapshot(id);
    ASSERT_EQ(task->Init(device_.get(), &device_->storage(), 0, 1, ending.how, "", sync_id,
                         kSnapshotTypeUser, 0, 0, 0, 0, 0, 0),
              0u);
    task->SetStatusError(kTaskRunning, 0);
    device_->AddAsyncTask(task);
    lun(0).HoldControl(COMMAND_HA_GET_SNAPSHOTS_LIST);
    std::vector<SnapshotInformation> list;
    std::thread lister([&] { EXPECT_EQ(device_->GetUserSnapshotsList(&list, false, true, true, false), 0u); });
    const bool held = Eventually([&] { return lun(0).Held() == 1; });
    if (ending.status == kTaskDone) {
      ASSERT_NO_FATAL_FAILURE(Take(sync_id, kSnapshotTypeUser, ending.how));
    }
    task->SetStatusError(ending.status, 0);
    uint32_t detail = 0;
    if (ending.asked) {
      EXPECT_EQ(device_->GetAsyncTaskStatus(id, &detail), kTaskDone);
    }
    lun(0).ReleaseHeld();
    lister.join();
    ASSERT_TRUE(held);
    const std::vector<std::string> shown = Names(list);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string(ending.how)), ending.listed ? 1 : 0);
    ASSERT_EQ(device_->GetUserSnapshotsList(&list, false, true, true, false), 0u);
    const auto made = std::find_if(list.begin(), list.end(), [&](const SnapshotInformation& s) {
      return std::string(s.name) == ending.how;
    });
    ASSERT_EQ(made != list.end(), ending.listed);
    if (ending.listed) {
      EXPECT_EQ(made->status, kSnapshotCreated);
    }
    if (!ending.asked) {
      EXPECT_EQ(device_->GetAsyncTaskStatus(id, &detail), ending.status);
    }
  }
}

TEST_F(UserSnapshotsTest, AKeptSnapshotTaskRefusesMountDeletionAndMarkingButNotCreation) {
  Take(5, kSnapshotTypeUser, "kept");
  auto* finished = new CAsyncTaskDeleteSnapshot(device_->GetUniqueAsyncTaskID());
  ASSERT_EQ(finished->Init(&device_->storage(), 9), 0u);
  device_->AddAsyncTask(finished);  // done, and kept until its status is asked

  EXPECT_EQ(device_->MountUserSnapshot(5, ""), os::kErrorBusy);
  uint64_t id = 0;
  uint32_t detail = 0;
  EXPECT_EQ(device_->DeleteUserSnapshot(5, &id, &detail), os::kErrorFunctionFailed);
  EXPECT_EQ(detail, os::kErrorBusy);
  EXPECT_EQ(device_->MarkSnapshotForDeletion(5), os::kErrorBusy);
  ASSERT_EQ(Snapshots().size(), 1u);
  EXPECT_EQ(Snapshots()[0].type, kSnapshotTypeUser);

  const uint32_t started = device_->CreateUserSnapshot(0, kSnapshotTypeUserSecond, "fresh",
                                                       "not refused", &id, &detail);
  EXPECT_TRUE(started == os::kErrorSuccess || started == os::kErrorIoPending) << started;
  if (started == os::kErrorIoPending) {
    EXPECT_EQ(Finished(*device_, id), 0u);
  }
  EXPECT_EQ(Names(Snapshots()), (std::vector<std::string>{"kept", "fresh"}));
  EXPECT_EQ(uint32_t{Snapshots()[1].type}, kSnapshotTypeUserSecond);
}

TEST_F(UserSnapshotsTest, DeletionRunsAsATaskOnAllNodes) {
  Link(1);
  Take(5, kSnapshotTypeUser);
  Take(6, kSnapshotTypeUser);
  uint64_t id = 0;
  uint32_t detail = 0;
  const uint32_t started = device_->DeleteUserSnapshot(5, &id, &detail);
  ASSERT_TRUE(started == os::kErrorSuccess || started == os::kErrorIoPending) << started;
  if (started == os::kErrorIoPending) {
    EXPECT_EQ(Finished(*device_, id), 0u);
  }
  EXPECT_EQ(SyncIds(), std::vector<uint32_t>{6});
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), 1u);
}

TEST_F(UserSnapshotsTest, MarkingChangesEveryNodeOrNothing) {
  struct Case {
    const char* what;
    uint32_t partner_status;
    bool active;
    bool partner_refuses;
    uint32_t sync_id;  // 5 is the user snapshot
    uint32_t expected;
    uint32_t local_type;
    size_t partner_changes;
  };
  const Case cases[] = {
      {"an active node", HA_SYNC_STATUS_SYNCHRONIZED, true, false, 5, 0,
       kSnapshotTypeMarkedForDeletion, 1},
      {"an inactive node", HA_SYNC_STATUS_SYNCHRONIZED, false, false, 5, os::kErrorBadUnit,
       kSnapshotTypeUser, 0},
      {"an unknown snapshot", HA_SYNC_STATUS_SYNCHRONIZED, true, false, 99, os::kErrorNotFound,
       kSnapshotTypeUser, 0},
      {"a synchronizing partner", HA_SYNC_STATUS_SYNCHRONIZING, true, false, 5,
       os::kErrorInvalidState, kSnapshotTypeUser, 0},
      {"a partner that is not synchronized", HA_SYNC_STATUS_NOT_SYNCHRONIZED, true, false, 5, 0,
       kSnapshotTypeMarkedForDeletion, 0},
      // The nodes already changed stay marked.
      {"a partner that refuses", HA_SYNC_STATUS_SYNCHRONIZED, true, true, 5,
       os::kErrorConnectionInvalid, kSnapshotTypeMarkedForDeletion, 1},
  };
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    for (const SnapshotInformation& old : Snapshots()) {
      ASSERT_EQ(device_->storage().DeleteSnapshot(old.internal_id), 0u);
    }
    Take(5, kSnapshotTypeUser);
    Link(1, c.partner_status);
    if (c.partner_refuses) {
      lun(0).ScriptControl(COMMAND_HA_CHANGE_SNAPSHOT_METADATA, {CheckCondition(0x05, 0x24, 0)});
    }
    device_->set_is_node_active(c.active);
    EXPECT_EQ(device_->MarkSnapshotForDeletion(c.sync_id), c.expected) << c.what;
    ASSERT_EQ(Snapshots().size(), 1u) << c.what;
    EXPECT_EQ(Snapshots()[0].type, c.local_type) << c.what;
    EXPECT_EQ(Snapshots()[0].sync_id, 5u) << c.what;
    EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CHANGE_SNAPSHOT_METADATA), c.partner_changes)
        << c.what;
  }
}

// Hiding is for user snapshots: a marked snapshot goes with the next deletion of unnecessary
// snapshots, which must keep the newest synchronous one on every node.
TEST_F(UserSnapshotsTest, OnlyAUserSnapshotIsMarkedAndTheNewestSynchronousOneStays) {
  struct Case {
    const char* what;
    uint32_t type;
    uint32_t expected;
    std::vector<uint32_t> after_deletion;  // the sync ids left by the deletion that follows
  };
  const Case cases[] = {
      {"a user snapshot", kSnapshotTypeUser, 0, {4}},
      {"a user snapshot of the second kind", kSnapshotTypeUserSecond, 0, {4}},
      {"the newest synchronous snapshot", kSnapshotTypeSynchronous, os::kErrorNotFound, {5}},
      {"a snapshot already marked", kSnapshotTypeMarkedForDeletion, os::kErrorNotFound, {4}},
  };
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    for (const SnapshotInformation& old : Snapshots()) {
      ASSERT_EQ(device_->storage().DeleteSnapshot(old.internal_id), 0u);
    }
    Link(1);
    Take(4, kSnapshotTypeSynchronous);
    Take(5, c.type);
    EXPECT_EQ(device_->MarkSnapshotForDeletion(5), c.expected) << c.what;
    ASSERT_EQ(Snapshots().size(), 2u) << c.what;
    EXPECT_EQ(uint32_t{Snapshots()[1].type},
              c.expected == 0 ? kSnapshotTypeMarkedForDeletion : c.type) << c.what;
    EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CHANGE_SNAPSHOT_METADATA), c.expected == 0 ? 1u : 0u)
        << c.what;
    EXPECT_EQ(device_->DeleteUnnecessarySnapshots(), 0u) << c.what;
    EXPECT_EQ(SyncIds(), c.after_deletion) << c.what;
  }
}

TEST_F(UserSnapshotMountTest, TheMountNamesTheSnapshotAndTheTargetAnEmptyNameIsTheDevices) {
  storage_.script = [](const ssc::Pairs& request) {
    if (request[0].first == "StorageFeaturesInfo") {
      return SnapshotStorageAnswer{{{"StorageIsSnapshotSupported", "Yes"}}};
    }
    if (request[0].first == "GetSnapshotsList") {
      return SnapshotStorageAnswer{ListOf({Offset(3, 5, kSnapshotTypeUser),
                                           Offset(4, 6, kSnapshotTypeSynchronous)})};
    }
    return SnapshotStorageAnswer{{{request[0].first, "Completed"}}};
  };
  ASSERT_EQ(device_->storage().UpdateFeaturesInfo(), 0u);
  struct Case {
    uint32_t sync_id;
    std::string target;
    uint8_t storage_status;
    uint32_t expected;
    std::string mounted_as;  // empty: nothing reached the storage
  };
  const Case cases[] = {
      {5, "", 0, 0, device_->TargetName()},
      {5, "iqn.2026-12.local.lumivane:copy", 0, 0, "iqn.2026-12.local.lumivane:copy"},
      {6, "", 0, os::kErrorNotFound, ""},  // a synchronous snapshot is no user snapshot
      {5, "", 2, os::kErrorFunctionFailed, device_->TargetName()},
  };
  for (const Case& c : cases) {
    storage_.commands.clear();
    storage_.command_status = c.storage_status;
    EXPECT_EQ(device_->MountUserSnapshot(c.sync_id, c.target), c.expected) << c.target;
    if (c.mounted_as.empty()) {
      EXPECT_TRUE(storage_.commands.empty());
      continue;
    }
    ASSERT_EQ(storage_.commands.size(), 1u);
    const SnapshotCommand& mount = storage_.commands[0];
    EXPECT_EQ(mount.cdb[0], vss_protocol::kVssOperationCode);
    EXPECT_EQ(mount.cdb[1], vss_protocol::kVssExposeSnapshot);
    ASSERT_EQ(mount.data.size(), 320u);
    EXPECT_EQ(LittleEndian(mount.data.data(), 4), 2u);
    EXPECT_EQ(LittleEndian(mount.data.data() + 4, 8), 3u);  // the snapshot's internal id
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mount.data.data() + 60)), c.mounted_as);
  }
}

}  // namespace
}  // namespace duplane::testing
