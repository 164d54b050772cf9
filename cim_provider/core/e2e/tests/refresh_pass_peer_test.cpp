// Refresh passes over the scripted peer, whose device list gives what the service cannot: a
// size that is no whole MiB, a device in state "1", VT and RAM devices, and an REZ device whose
// snapshot list the server refuses, an automation error in the middle of the devices, and a
// connection lost in the middle of the pools.

#include <set>
#include <string>

#include "cim_provider/core/e2e/tests/resource_on_peer.h"

namespace cim_provider_e2e {
namespace {

struct ListedDevice {
  const char* name;
  const char* type;
  const char* state;
  const char* bytes;
};

class RefreshPassOnPeer : public ResourceOnPeer {
 protected:
  // The peer lists `devices`, all in pool "gold" with the EUI-64 id "eui-<name>".
  void ListDevices(std::vector<ListedDevice> devices) {
    peer_.Respond(Match::kPrefix, "list -what:\"devices\"", [devices](const std::string&) {
      ControlReply reply = ControlReply::Ok();
      for (const ListedDevice& d : devices) {
        reply.Field("DeviceName", d.name).Field("DeviceType", d.type).Field("DeviceId", d.name);
        reply.Field("state", d.state).Field("ImageSizeLow", d.bytes).Field("ImageSizeHigh", "0");
        reply.Field("PoolName", "gold").Field("Eui64Id", std::string("eui-") + d.name);
      }
      return reply;
    });
  }
  bool Refresh() {
    RefreshLockWriteGuard guard(&resource_->m_RefreshLock);
    resource_->ClearMemory(true);
    return resource_->LoadDataFromLumivaneService();
  }
  std::set<std::string> VolumeIDs() {
    std::set<std::string> ids;
    for (const LUMIVANE_StorageVolume* v : All(resource_->m_StorageVolumesMap)) ids.insert(v->DeviceID.value.str());
    return ids;
  }
};

TEST_F(RefreshPassOnPeer, SizesStatesAndTypesDecideWhichDevicesBecomeVolumes) {
  ListDevices({{"small", "Image file", "0", "1000"},
               {"broken", "Image file", "1", "1048576"},
               {"tape", "VT", "0", "1048576"},
               {"ram", "RAM", "0", "1048576"},
               {"whole", "Vorlanset", "0", "1048576"}});
  EXPECT_TRUE(Refresh()) << LogText();
  EXPECT_EQ(VolumeIDs(), (std::set<std::string>{"small", "whole"})) << LogText();
  const LUMIVANE_StorageVolume* small = resource_->GetStorageVolumeByDeviceID("small");
  const LUMIVANE_StorageVolume* whole = resource_->GetStorageVolumeByDeviceID("whole");
  ASSERT_TRUE(small && whole);
  EXPECT_EQ(small->NumberOfBlocks.value, 1u) << "1000 bytes";
  EXPECT_EQ(whole->NumberOfBlocks.value, 2048u) << "1048576 bytes";
}

TEST_F(RefreshPassOnPeer, AnAutomationErrorAtTheThirdDeviceEndsThePassThereAndClosesTheConnection) {
  // The server object lists its devices by name.
  ListDevices({{"dev1", "Image file", "0", "1048576"},
               {"dev2", "Image file", "0", "1048576"},
               {"rez-1", "REZ", "0", "1048576"},
               {"zz-last", "Image file", "0", "1048576"}});
  peer_.Reply(Match::kPrefix, "control rez-1 -ListSnapshots", ControlReply::Failure(201, "Failed"));
  const size_t before = LogText().size();
  EXPECT_FALSE(Refresh());
  const std::string log = LogText().substr(before);
  EXPECT_NE(log.find("LumivaneX Error: "), std::string::npos) << log;
  EXPECT_EQ(VolumeIDs(), (std::set<std::string>{"dev1", "dev2", "rez-1"})) << "nothing past the failed device";
  EXPECT_EQ(log.find("Getting ACLRules from Lumivane server"), std::string::npos) << "the access rules are not read";
  EXPECT_NE(log.find("cimple::Resource::DisconnectFromServer"), std::string::npos);
}

// The connection lost in the middle of the pools step: the pool's free space is read over a new
// connection, which ends with that step; the pass goes on with the server object it holds,
// whose calls fail, and the next pass makes the model whole.
TEST_F(RefreshPassOnPeer, AConnectionLostInThePoolsStepEndsThePassSafely) {
  ListDevices({{"dev1", "Image file", "0", "1048576"}});
  peer_.CloseAt(Match::kPrefix, "control FileBrowser -GetDiskSize", 1);
  const size_t logins = peer_.CountLines("login ");
  EXPECT_FALSE(Refresh()) << "the pass over the lost connection fails";
  EXPECT_EQ(peer_.CountLines("login ") - logins, 2u) << "the free space is read after a new login";
  EXPECT_TRUE(Refresh()) << LogText();
  EXPECT_EQ(VolumeIDs(), (std::set<std::string>{"dev1"}));
}

}  // namespace
}  // namespace cim_provider_e2e
