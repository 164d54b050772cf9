// A volume's device deleted on the scripted peer, which refuses the removal as the service would
// not: the deletion is done only when the server removed the device or no longer lists it, so a
// refused one keeps the device, its data and (at the caller) its volume.

#include <atomic>
#include <string>

#include "cim_provider/core/e2e/tests/resource_on_peer.h"

namespace cim_provider_e2e {
namespace {

constexpr char kDevice[] = "dev-1";
constexpr char kRemoval[] = "remove dev-1";
constexpr char kDeviceList[] = "list -what:\"devices\"";

class DeviceDeletionOnPeer : public ResourceOnPeer {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnPeer::SetUp());
    ASSERT_TRUE(resource_->AddStorageVolume("dev1", "eui-dev1", "C:\\images\\dev1.img", kSystem, kDevice, "gold", 512,
                                            2048, false, nullptr, nullptr));
    peer_.Respond(Match::kPrefix, kDeviceList, [this](const std::string&) {
      ControlReply reply = ControlReply::Ok();
      if (listed_) reply.Field("DeviceName", "dev1").Field("DeviceType", "Image file").Field("DeviceId", kDevice);
      return reply;
    });
  }

  // The removal answers `reply`; the device stays listed after it unless `goes`.
  void Removal(ControlReply reply, bool goes) {
    peer_.Respond(Match::kPrefix, kRemoval, [this, reply, goes](const std::string&) {
      if (goes) listed_ = false;
      return reply;
    });
  }

  std::atomic<bool> listed_{true};
};

TEST_F(DeviceDeletionOnPeer, OnlyADeviceTheServerNoLongerHasCountsAsDeleted) {
  const struct {
    const char* what;
    bool refused;
    bool goes;
    int result;
  } cases[] = {
      {"removed", false, true, 0},
      {"refused, and the device with its data stays", true, false, 1},
      {"refused, but the device is gone all the same", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    listed_ = true;
    Removal(c.refused ? ControlReply::Failure(201, "the device is in use") : ControlReply::Ok(), c.goes);
    const size_t sent = peer_.CountLines(kRemoval);
    EXPECT_EQ(resource_->DeleteLumivaneDevice(kSystem, kDevice), c.result) << LogText();
    EXPECT_EQ(peer_.CountLines(kRemoval), sent + 1);
  }
  EXPECT_NE(LogText().find("Device 'dev-1' was not removed from the server."), std::string::npos);
  bool stored = false;
  for (const std::string& line : peer_.Lines()) {
    if (line.rfind(kRemoval, 0) == 0) stored = line.find("-StoredData:\"yes\"") != std::string::npos;
  }
  EXPECT_TRUE(stored) << "the device goes with its stored data";

  // A device the server does not know (any more) is deleted already.
  listed_ = false;
  const size_t sent = peer_.CountLines(kRemoval);
  EXPECT_EQ(resource_->DeleteLumivaneDevice(kSystem, kDevice), 0) << LogText();
  EXPECT_EQ(peer_.CountLines(kRemoval), sent);
}

TEST_F(DeviceDeletionOnPeer, NothingIsSentForAVolumeOrSystemTheModelLacks) {
  const size_t lines = peer_.Lines().size();
  EXPECT_EQ(resource_->DeleteLumivaneDevice(kSystem, "dev-9"), 1);
  EXPECT_EQ(resource_->DeleteLumivaneDevice("Node_B2", kDevice), 1);
  EXPECT_EQ(peer_.Lines().size(), lines);
  EXPECT_NE(LogText().find("Storage Volume with given ID (dev-9) NOT found. Can't proceed with deleting volume."),
            std::string::npos);
  EXPECT_NE(LogText().find("Storage System with given name NOT found. Can't proceed with deleting volume. Name = "
                           "Node_B2"),
            std::string::npos);
}

}  // namespace
}  // namespace cim_provider_e2e
