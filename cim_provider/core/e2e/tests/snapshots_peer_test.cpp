// Snapshots on the scripted peer, which plays a REZ device whose last snapshot ids and snapshot
// list the test scripts: the wait for a new snapshot on a manual clock (every pause a step the
// test makes), the ids a device shows before and after the command, the volumes and
// synchronisations the model registers, and the registration of a device's whole list.

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cim_provider/classes/schema/CIM_ManagedElement.h"
#include "cim_provider/core/e2e/tests/resource_on_peer.h"
#include "platform/com/call_error.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "provider_config/configuration_manager.h"

namespace cim_provider_e2e {
namespace {

constexpr char kDevice[] = "rez-1";
constexpr char kSnapshotCommand[] = "control rez-1 -CreateSnapshot:\"\"";
constexpr char kSnapshotList[] = "control rez-1 -ListSnapshots:\"\"";
constexpr char kDeviceList[] = "list -what:\"devices\"";
// More pauses than the wait for a snapshot makes: the test stops moving the clock.
constexpr unsigned kMostPauses = 12;

// The two device properties that carry a last snapshot id; unset: the device has no such
// property.
struct LastIds {
  std::optional<std::string> session, snapshot;
};

class SnapshotsOnPeer : public ResourceOnPeer {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnPeer::SetUp());
    ASSERT_TRUE(resource_->AddStorageVolume("rez1", "eui-rez1", "C:\\images\\rez1.rez", kSystem, kDevice, "gold", 512,
                                            2048, false, &source_, nullptr));
    peer_.Respond(Match::kPrefix, kDeviceList, [this](const std::string&) { return DeviceList(); });
    peer_.Respond(Match::kPrefix, kSnapshotCommand, [this](const std::string&) {
      const std::lock_guard<std::mutex> hold(lock_);
      commandAt_ = os::MonotonicMilliseconds();
      return ControlReply::Ok();
    });
  }

  // The device as the peer lists it: the ids before the command, and after it once `afterMs`
  // of the clock have passed since the command (never without `after`). Each script starts
  // before the command.
  ControlReply DeviceList() {
    const std::lock_guard<std::mutex> hold(lock_);
    ControlReply reply = ControlReply::Ok();
    reply.Field("DeviceName", "rez1").Field("DeviceType", "REZ").Field("DeviceId", kDevice);
    const bool moved = commandAt_ && after_ && os::MonotonicMilliseconds() - *commandAt_ >= afterMs_;
    const LastIds& ids = moved ? *after_ : before_;
    if (ids.session) reply.Field("LastSessionId", *ids.session);
    if (ids.snapshot) reply.Field("LastSnapshotId", *ids.snapshot);
    return reply;
  }
  void Script(LastIds before, std::optional<LastIds> after, uint64_t afterMs = 0) {
    const std::lock_guard<std::mutex> hold(lock_);
    before_ = std::move(before);
    after_ = std::move(after);
    afterMs_ = afterMs;
    commandAt_.reset();
  }

  // InitiateVolumeSnapshot on a thread of its own under a manual clock, each of its pauses
  // ended by the test: its result and id, and the number of pauses.
  struct Taken {
    int result = -1;
    uint32_t id = 99;
    unsigned pauses = 0;
  };
  Taken Take(const LUMIVANE_StorageVolume* volume) {
    os::ManualClock clock;
    os::ScopedClockOverride override(clock);
    os::Event ended(os::EventReset::kManual, false);
    Taken taken;
    std::thread worker([&] {
      RefreshLockWriteGuard guard(&resource_->m_RefreshLock);
      taken.result = resource_->InitiateVolumeSnapshot(volume, &taken.id);
      ended.Set();
    });
    while (taken.pauses <= kMostPauses && clock.AwaitSleepersUnless(1, ended)) {
      ++taken.pauses;
      const size_t lists = peer_.CountLines(kDeviceList);
      clock.Advance(1000);
      // Until the pause has ended (the next poll lists the devices, or the wait has ended), the
      // sleeper is still counted.
      while (!peer_.WaitForLines(kDeviceList, lists + 1, 20) && os::WaitForOne(ended, 0) != os::kWaitObject0) {
      }
    }
    worker.join();
    return taken;
  }

  std::vector<std::string> VolumeIDs() {
    std::vector<std::string> ids;
    for (const auto* volume : All(resource_->m_StorageVolumesMap)) ids.push_back(volume->DeviceID.value.str());
    return ids;
  }
  // The snapshot list the peer gives for the device.
  void ListSnapshots(const std::vector<uint32_t>& ids) {
    std::string body = "<response><snapshots>";
    for (const uint32_t id : ids) body += "<snapshot id=\"" + std::to_string(id) + "\" name=\"s\"/>";
    ControlReply reply = ControlReply::Ok();
    reply.xmlBody = body + "</snapshots></response>";
    peer_.Reply(Match::kExact, kSnapshotList, reply);
  }
  // RegisterAllVolumeSnapshots on a connection of the resource's own, as the refresh pass calls
  // it; kThrew when a failed call reached the caller.
  static constexpr int kThrew = -1;
  int RegisterAll() {
    RefreshLockWriteGuard guard(&resource_->m_RefreshLock);
    EXPECT_TRUE(resource_->ConnectToServer());
    com::Ptr<IDevice> device;
    const com::Bstr id(kDevice);
    EXPECT_EQ(PeerServer()->GetDeviceByID(id.get(), device.Out()), S_OK);
    int result = kThrew;
    try {
      result = resource_->RegisterAllVolumeSnapshots(source_.get(), device.get());
    } catch (const com::CallError&) {
    }
    resource_->DisconnectFromServer();
    return result;
  }

  Single_Instance<LUMIVANE_StorageVolume> source_;
  std::mutex lock_;  // guards the script below, which the peer's threads read
  LastIds before_;
  std::optional<LastIds> after_;
  uint64_t afterMs_ = 0;
  std::optional<uint64_t> commandAt_;
};

TEST_F(SnapshotsOnPeer, TheNewSnapshotsIdIsTheOneTheDeviceShowsAfterTheCommand) {
  struct Case {
    const char* what;
    LastIds before;
    std::optional<LastIds> after;
    uint64_t afterMs;
    int result;
    uint32_t id;
    unsigned pauses;
  };
  const Case cases[] = {
      {"a device's first snapshot (no id yet)", {}, LastIds{{}, "1"}, 0, 0, 1, 0},
      {"a device whose last id is 0", {{}, "0"}, LastIds{{}, "1"}, 0, 0, 1, 0},
      {"an empty session id gives way to the snapshot id", {"", "4"}, LastIds{"", "5"}, 0, 0, 5, 0},
      {"the session id wins over the snapshot id", {"7", "3"}, LastIds{"8", "3"}, 0, 0, 8, 0},
      {"the id shows at the third poll", {{}, "4"}, LastIds{{}, "5"}, 2000, 0, 5, 2},
      {"the id shows at the eighth poll", {{}, "4"}, LastIds{{}, "5"}, 7000, 0, 5, 7},
      {"the id never moves", {{}, "4"}, std::nullopt, 0, 1, 0, 8},
      {"a lower id is a new snapshot too: a mirror draws its ids at random", {{}, "4"}, LastIds{{}, "3"}, 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script(c.before, c.after, c.afterMs);
    const size_t sent = peer_.CountLines(kSnapshotCommand);
    const Taken taken = Take(source_.get());
    EXPECT_EQ(taken.result, c.result) << LogText();
    EXPECT_EQ(taken.id, c.id);
    EXPECT_EQ(taken.pauses, c.pauses);
    EXPECT_EQ(peer_.CountLines(kSnapshotCommand), sent + 1);
  }
  EXPECT_NE(LogText().find("Snapshot is not complete after 8 seconds of waiting"), std::string::npos);
  const std::vector<std::string> lines = peer_.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(kSnapshotCommand)), lines.end())
      << "the command names the device and nothing else";
}

TEST_F(SnapshotsOnPeer, NothingIsSentWhenTheVolumeTheServerOrTheDeviceIsMissing) {
  Single_Instance<LUMIVANE_StorageVolume> stranger(clone(source_.get()));
  stranger->DeviceID.set("rez-9");
  Taken taken = Take(stranger.get());
  EXPECT_EQ(taken.result, 3);
  EXPECT_EQ(taken.id, 0u);
  EXPECT_NE(LogText().find("Can't find storage volume by given model."), std::string::npos);

  // A device the server does not list: its last id cannot be read.
  peer_.Reply(Match::kPrefix, kDeviceList, ControlReply::Ok());
  taken = Take(source_.get());
  EXPECT_EQ(taken.result, 1);
  EXPECT_NE(LogText().find("Can't get last snapshot ID."), std::string::npos);

  ConfigurationManager::GetInstance()->m_settings.SetLoginPassword("wrong");
  taken = Take(source_.get());
  EXPECT_EQ(taken.result, 1);
  EXPECT_NE(LogText().find("Connection to Lumivane Service can't be established."), std::string::npos);
  EXPECT_EQ(peer_.CountLines(kSnapshotCommand), 0u);
}

TEST_F(SnapshotsOnPeer, AConnectionLostAtTheCommandFailsWithOneAtOnce) {
  peer_.CloseAt(Match::kPrefix, kSnapshotCommand, 1);
  Script({{}, "4"}, LastIds{{}, "5"});
  const Taken taken = Take(source_.get());
  EXPECT_EQ(taken.result, 1);
  EXPECT_EQ(taken.id, 0u);
  EXPECT_EQ(taken.pauses, 0u) << "no wait for a snapshot whose command failed";
  EXPECT_NE(LogText().find("Resource: LumivaneX Error: "), std::string::npos);
}

TEST_F(SnapshotsOnPeer, ASnapshotIsAVolumeOfItsOwnInItsSourcesPoolTiedToItsSource) {
  Single_Instance<LUMIVANE_StorageVolume> snapshot;
  Single_Instance<LUMIVANE_StorageSynchronized> synchronized;
  ASSERT_EQ(resource_->RegisterVolumeSnapshot(source_.get(), 12, "sEui64Id", &snapshot, &synchronized), 0) << LogText();
  ASSERT_TRUE(snapshot && synchronized);
  EXPECT_EQ(snapshot->DeviceID.value.str(), "rez-1_12");
  EXPECT_EQ(snapshot->DeviceName.value.str(), "rez1_SS_12");
  EXPECT_EQ(snapshot->Name.value.str(), "sEui64Id");
  EXPECT_EQ(snapshot->DeviceFilename.value.str(), "C:\\images\\rez1.rez_12");
  EXPECT_EQ(snapshot->ElementName.value.str(), "rez1.rez_12");
  EXPECT_EQ(snapshot->BlockSize.value, 512u);
  EXPECT_EQ(snapshot->NumberOfBlocks.value, 2048u);
  const LUMIVANE_ConcretePool* pool = resource_->GetStoragePoolOfVolume("eui-rez1");
  ASSERT_NE(pool, nullptr);
  const auto* allocation = resource_->m_VolumeAllocatedFromPoolMap[1];
  EXPECT_TRUE(key_eq(allocation->Dependent, snapshot.get()));
  EXPECT_EQ(allocation->Antecedent->ResourceSubType.value.str(), "gold");
  ASSERT_EQ(resource_->m_VolumeSettingMap.size(), 2u);
  EXPECT_EQ(resource_->m_VolumeSettingMap[1]->IntendedUsage.value, 7);

  ASSERT_EQ(resource_->m_StorageSynchronizedMap.size(), 1u);
  const LUMIVANE_StorageSynchronized* kept = resource_->m_StorageSynchronizedMap[0];
  EXPECT_TRUE(key_eq(kept, synchronized.get()));
  EXPECT_TRUE(key_eq(kept->SyncedElement, snapshot.get()));
  EXPECT_TRUE(key_eq(kept->SystemElement, source_.get()));
  EXPECT_EQ(kept->SyncType.value, 7);
  EXPECT_EQ(kept->CopyType.value, 4);
  EXPECT_EQ(kept->ReplicaType.value, 4);
  EXPECT_EQ(kept->CopyState.value, 4);
  EXPECT_EQ(kept->ProgressStatus.value, 2);
  EXPECT_EQ(kept->SyncState.value, 6);
  EXPECT_EQ(kept->RequestedCopyState.value, 6);
  EXPECT_EQ(kept->CopyPriority.value, 0);
  EXPECT_TRUE(kept->WhenSynced.value == Datetime());

  // The same snapshot again cannot be built; a second one can, under the same Name.
  EXPECT_EQ(resource_->RegisterVolumeSnapshot(source_.get(), 12, "sEui64Id", &snapshot, nullptr), 1);
  EXPECT_FALSE(snapshot);
  EXPECT_NE(LogText().find("Can't create snapshot volume."), std::string::npos);
  EXPECT_EQ(resource_->RegisterVolumeSnapshot(source_.get(), 13, "sEui64Id", nullptr, nullptr), 0);
  EXPECT_EQ(VolumeIDs(), (std::vector<std::string>{"rez-1", "rez-1_12", "rez-1_13"}));

  Single_Instance<LUMIVANE_StorageVolume> stranger(clone(source_.get()));
  stranger->DeviceID.set("rez-9");
  EXPECT_EQ(resource_->RegisterVolumeSnapshot(stranger.get(), 14, "sEui64Id", nullptr, nullptr), 3);
}

TEST_F(SnapshotsOnPeer, AVolumeNameSharedBySnapshotsNamesNoneOfThem) {
  ASSERT_EQ(resource_->RegisterVolumeSnapshot(source_.get(), 12, "sEui64Id", nullptr, nullptr), 0);
  LUMIVANE_StorageVolume* found = nullptr;
  EXPECT_EQ(resource_->LookUpStorageVolumeByName("sEui64Id", &found), 0) << "one snapshot: its Name is its own";
  ASSERT_EQ(resource_->RegisterVolumeSnapshot(source_.get(), 13, "sEui64Id", nullptr, nullptr), 0);
  EXPECT_EQ(resource_->LookUpStorageVolumeByName("sEui64Id", &found), 5);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(resource_->GetStorageVolumeByName("sEui64Id"), nullptr);
  EXPECT_EQ(resource_->GetStoragePoolOfVolume("sEui64Id"), nullptr);
  EXPECT_NE(LogText().find("Storage Volume Name 'sEui64Id' is shared by 2 volumes; it names none of them."),
            std::string::npos);
  ASSERT_TRUE(resource_->AddTargetToStorageSystem("snap", "iqn.snap", "iqn.snap", kSystem, nullptr, nullptr));
  const size_t sent = peer_.Lines().size();
  EXPECT_EQ(resource_->AddDeviceToTarget("sEui64Id", "iqn.snap", kSystem), 5);
  EXPECT_EQ(resource_->RemoveDeviceFromTarget("sEui64Id", "iqn.snap", kSystem), 5);
  EXPECT_EQ(peer_.Lines().size(), sent) << "nothing was sent";
  // A snapshot of a snapshot cannot tell its source's pool.
  Single_Instance<LUMIVANE_StorageVolume> snapshot(clone(resource_->GetStorageVolumeByDeviceID("rez-1_12")));
  EXPECT_EQ(resource_->RegisterVolumeSnapshot(snapshot.get(), 1, "sEui64Id", nullptr, nullptr), 5);
}

TEST_F(SnapshotsOnPeer, ANewSnapshotIsRegisteredBesideThoseTakenBefore) {
  // The device's snapshot 4 is in the model already; the one taken now is 5.
  ASSERT_EQ(resource_->RegisterVolumeSnapshot(source_.get(), 4, "sEui64Id", nullptr, nullptr), 0);
  Script({{}, "4"}, LastIds{{}, "5"}, 1000);
  const Taken taken = Take(source_.get());
  ASSERT_EQ(taken.result, 0) << LogText();
  EXPECT_EQ(taken.pauses, 1u);
  Single_Instance<LUMIVANE_StorageVolume> snapshot;
  EXPECT_EQ(resource_->RegisterVolumeSnapshot(source_.get(), taken.id, "sEui64Id", &snapshot, nullptr), 0);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->DeviceID.value.str(), "rez-1_5");
}

TEST_F(SnapshotsOnPeer, TheDevicesListIsRegisteredUpToTheFirstSnapshotThatFails) {
  ListSnapshots({});
  EXPECT_EQ(RegisterAll(), 0) << LogText();
  EXPECT_EQ(VolumeIDs(), std::vector<std::string>{"rez-1"});
  EXPECT_EQ(LogText().find("Can't register snapshot volume"), std::string::npos);
  EXPECT_EQ(peer_.CountLines(kSnapshotList), 1u);

  // The second of five is in the model already, so it cannot be built.
  ASSERT_EQ(resource_->RegisterVolumeSnapshot(source_.get(), 2, "sEui64Id", nullptr, nullptr), 0);
  ListSnapshots({1, 2, 3, 4, 5});
  EXPECT_EQ(RegisterAll(), 1);
  EXPECT_EQ(VolumeIDs(), (std::vector<std::string>{"rez-1", "rez-1_2", "rez-1_1"}));
  EXPECT_NE(LogText().find("Can't register snapshot volume (res = 1)."), std::string::npos);
  EXPECT_EQ(resource_->m_StorageSynchronizedMap.size(), 2u);
}

TEST_F(SnapshotsOnPeer, AListTheServerRefusesEndsTheRegistrationWithItsError) {
  peer_.Reply(Match::kExact, kSnapshotList, ControlReply::Failure(201, "Failed"));
  EXPECT_EQ(RegisterAll(), kThrew);
  EXPECT_EQ(VolumeIDs(), std::vector<std::string>{"rez-1"});
}

TEST_F(SnapshotsOnPeer, APassShowsAnREZDevicesSnapshotsAsVolumesOfTheirOwn) {
  ControlReply devices = ControlReply::Ok();
  devices.Field("DeviceName", "rez1").Field("DeviceType", "REZ").Field("DeviceId", kDevice);
  devices.Field("DeviceSize", "1048576").Field("File", "C:\\images\\rez1.rez");
  devices.Field("PoolName", "gold").Field("Eui64Id", "eui-rez1");
  peer_.Reply(Match::kPrefix, kDeviceList, devices);
  ListSnapshots({3, 4});
  RefreshLockWriteGuard guard(&resource_->m_RefreshLock);
  resource_->ClearMemory(true);
  EXPECT_TRUE(resource_->LoadDataFromLumivaneService()) << LogText();
  EXPECT_EQ(VolumeIDs(), (std::vector<std::string>{"rez-1", "rez-1_3", "rez-1_4"})) << LogText();
  EXPECT_EQ(resource_->m_StorageSynchronizedMap.size(), 2u);
  EXPECT_EQ(peer_.CountLines(kSnapshotList), 1u);
}

}  // namespace
}  // namespace cim_provider_e2e
