// Snapshot replicas through CreateElementReplica, called as an SMI-S client calls it: on the
// storage service, an image device's replica and the refusals; on the scripted peer, which plays
// an REZ device whose last snapshot id moves with the command, the replicas with their
// synchronizations.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cim_provider/tests/provider_volumes_fixture.h"
#include "tests/cim_provider/tests/provider_on_peer_fixture.h"

namespace cim_provider_e2e {
namespace {

// What the replica tests on the service and on the peer share.
template <class Base>
class Replicas : public Base {
 protected:
  // wbemcli reads what follows a reference as its keys: the source comes last.
  RunResult Replica(const std::string& parameters) {
    return this->Wbemcli({"cm"}, "root/lumivane", kReplicationService, {"CreateElementReplica." + parameters});
  }
  static long ValueOf(const RunResult& called) { return ReturnValueOf(called, "CreateElementReplica"); }
};

using ProviderReplicas = Replicas<ProviderVolumes>;

TEST_F(ProviderReplicas, AnImageDeviceTakesTheReplicaAndADeletedVolumeNone) {
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), ",InPool=" + ConcretePool("gold")), 0);
  const RunResult taken = Replica("SyncType=7,WaitForCopyState=4,SourceElement=" + VolumePath("Vorlanset1"));
  EXPECT_EQ(ValueOf(taken), 0) << taken.output;
  // The image device's first snapshot has the id 1: the replica is named after it.
  EXPECT_NE(taken.output.find("DeviceID=\"Vorlanset1_1\""), std::string::npos) << taken.output;
  EXPECT_EQ(Wbemcli({"gi"}, "root/lumivane", VolumePath("Vorlanset1_1")).exit_status, 0);
  const std::string synchronized = Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageSynchronized").output;
  EXPECT_EQ(test_support::LinesOf(synchronized).size(), 1u) << synchronized;
  EXPECT_EQ(ValueOf(Replica("SyncType=6,SourceElement=" + VolumePath("Vorlanset1"))), 1);
  EXPECT_EQ(ValueOf(Replica("SyncType=7,SourceElement=" + ConcretePool("gold"))), 5) << "no volume";
  ASSERT_EQ(ReturnValueOf(Call("LUMIVANE_StorageConfigurationService",
                               "ReturnToStoragePool.TheElement=" + VolumePath("Vorlanset1")),
                          "ReturnToStoragePool"),
            0);
  // The volume goes whole: its image and the snapshots kept beside it.
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/vol1.img")));
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/.vol1.img.snapshots")));
  EXPECT_EQ(ValueOf(Replica("SyncType=7,SourceElement=" + VolumePath("Vorlanset1"))), 5) << "a deleted volume";
  // The refusals add no replica. The one taken stays in the model until the next refresh pass,
  // which finds its source gone.
  const std::string left = Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageSynchronized").output;
  EXPECT_EQ(test_support::LinesOf(left).size(), 1u) << left;
}

using ProviderReplicasOnPeer = Replicas<ProviderOnPeer>;

TEST_F(ProviderReplicasOnPeer, ASnapshotIsTheNewVolumeWithItsSynchronization) {
  const std::string source = "SourceElement=" + VolumePath("rez-1");
  EXPECT_EQ(ValueOf(Replica("SyncType=6," + source)), 1);
  const std::vector<std::string> lines = peer_.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kSnapshotCommand), 0) << "nothing is sent for another type";

  const RunResult waited = Replica("SyncType=7,WaitForCopyState=4," + source);
  EXPECT_EQ(ValueOf(waited), 0) << waited.output;
  EXPECT_NE(waited.output.find("DeviceID=\"rez-1_5\""), std::string::npos) << "the id read after the command:\n"
                                                                          << waited.output;
  // A client that names no copy state takes the snapshot as it is; one that names another
  // state is told the snapshot is not in it.
  const RunResult taken = Replica("SyncType=7," + source);
  EXPECT_EQ(ValueOf(taken), 0) << taken.output;
  EXPECT_NE(taken.output.find("DeviceID=\"rez-1_6\""), std::string::npos) << taken.output;
  const RunResult other = Replica("SyncType=7,WaitForCopyState=6," + source);
  EXPECT_EQ(ValueOf(other), 4) << other.output;
  EXPECT_EQ(taken_, 3);
  for (const char* id : {"rez-1_5", "rez-1_6", "rez-1_7"}) {
    const RunResult volume = Wbemcli({"gi"}, "root/lumivane", VolumePath(id));
    EXPECT_EQ(volume.exit_status, 0) << id << ":\n" << volume.output;
  }
  const std::string synchronized = Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageSynchronized").output;
  EXPECT_EQ(test_support::LinesOf(synchronized).size(), 3u) << synchronized;
  EXPECT_NE(synchronized.find("rez-1_7"), std::string::npos) << synchronized;

  Snapshots(ControlReply::Failure(201, "the device takes no snapshot now"));
  EXPECT_EQ(ValueOf(Replica("SyncType=7,WaitForCopyState=4," + source)), 4);
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageSynchronized").output).size(), 3u);
}

// A snapshot is no device of the server: returning its volume to the pool removes nothing there,
// so the method fails and the volume stays, rather than leave the model until the next pass
// finds the snapshot again.
TEST_F(ProviderReplicasOnPeer, ASnapshotVolumeIsNoDeviceToReturn) {
  const RunResult taken = Replica("SyncType=7,SourceElement=" + VolumePath("rez-1"));
  ASSERT_EQ(ValueOf(taken), 0) << taken.output;
  const RunResult returned =
      Wbemcli({"cm"}, "root/lumivane", kConfigurationService, {"ReturnToStoragePool.TheElement=" + VolumePath("rez-1_5")});
  EXPECT_EQ(ReturnValueOf(returned, "ReturnToStoragePool"), 4) << returned.output;
  EXPECT_EQ(Wbemcli({"gi"}, "root/lumivane", VolumePath("rez-1_5")).exit_status, 0) << "the snapshot volume stays";
  EXPECT_EQ(test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageSynchronized").output).size(), 1u);
  EXPECT_EQ(peer_.CountLines("remove"), 0u);
}

}  // namespace
}  // namespace cim_provider_e2e
