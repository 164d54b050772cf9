// A snapshot mounted on a mirrored device through the command of the shipped mirrored-device
// description, sent through the console's command execution to the storage service's own
// handlers behind the scripted peer, which answers the device's line and records it.
#include <gtest/gtest.h>

#include <string>

#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/dialogs/replication/snapshot_mount.h"
#include "console/plugins/mirror/tests/descriptions_over_peer.h"

namespace {

namespace HA = GenericPluginExtensions::HA;
using Match = test_support::ScriptedControlPeer::Match;
using storage_service::control::ControlReply;

constexpr char kMountLine[] = R"(control ha1 -MountSnapshot:"7")";

class SnapshotMount : public DescriptionsOverPeer {
 protected:
  // The device "ha1" of the plug-in module `module`.
  static SharedPtr<Device> DeviceOf(unsigned module) {
    SharedPtr<DeviceInfo> type(new DeviceInfo("Duplane", 0, "Du Plane", std::to_string(module), {}, "HA", false));
    type->SetModuleId(module);
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceId", "ha1");
    device->SetParameter("DeviceType", "Du Plane");
    device->SetDeviceType(type);
    return device;
  }
};

TEST_F(SnapshotMount, TheDescriptionsCommandSendsTheSnapshotIdToTheDevice) {
  service_.peer->Reply(Match::kExact, kMountLine, ControlReply::Ok());
  EXPECT_EQ(HA::MountSnapshot(host_, *DeviceOf(11121), 7), 0);
  EXPECT_EQ(service_.peer->CountLines(kMountLine), 1u);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

TEST_F(SnapshotMount, ARefusedMountIsShownAndFails) {
  service_.peer->Reply(Match::kExact, kMountLine, ControlReply::Failure(106, "Failed: Snapshot id 0x7 wasn't found."));
  EXPECT_EQ(HA::MountSnapshot(host_, *DeviceOf(11121), 7), -1);
  EXPECT_EQ(service_.peer->CountLines(kMountLine), 1u);
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u);
}

TEST_F(SnapshotMount, APluginWithoutTheCommandOrNoPluginSendsNothingAndShowsNothing) {
  // 11115: the image-file description, which declares no such command; 4242: no plug-in.
  for (const unsigned module : {11115u, 4242u}) {
    EXPECT_EQ(HA::MountSnapshot(host_, *DeviceOf(module), 7), -1) << module;
  }
  EXPECT_EQ(service_.peer->CountLines("control ha1"), 0u);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

}  // namespace
