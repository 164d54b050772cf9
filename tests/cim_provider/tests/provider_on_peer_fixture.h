// LumivaneProvider in lumivane-cim-server behind which the scripted control-protocol peer plays
// the storage server: one REZ device "rez-1" in pool "gold" (a volume of the first pass) whose
// last snapshot id moves past 4 with each snapshot command the peer answered (listed until a test
// says it is gone), and whatever
// refusals a test scripts that the storage service would not give.
#pragma once

#include <atomic>
#include <string>

#include "tests/cim_provider/tests/provider_volumes_fixture.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace cim_provider_e2e {

using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using storage_service::control::ControlReply;

// The storage configuration service of the peer's system, which the model does not list in the
// order wbemcli wants.
inline const std::string kConfigurationService =
    "LUMIVANE_StorageConfigurationService.SystemCreationClassName=\"LUMIVANE_StorageSystem\",SystemName=\"" +
    kVolumesHost + "\",CreationClassName=\"LUMIVANE_StorageConfigurationService\",Name=\"StorageConfigurationService_" +
    kVolumesHost + "\"";

class ProviderOnPeer : public ProviderFixture {
 protected:
  static constexpr const char* kSnapshotCommand = "control rez-1 -CreateSnapshot:\"\"";

  // The peer plays one REZ device in pool "gold" whose last snapshot id moves past 4 with each
  // snapshot command it answered.
  void SetUp() override {
    ProviderFixture::SetUp();
    ASSERT_TRUE(test_support::SetProviderTimings(0, 3'600'000));
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    control_port_ = peer_.control_port();
    control_password_ = peer_.password();
    peer_.Respond(Match::kPrefix, "list -what:\"devices\"", [this](const std::string&) {
      ControlReply reply = ControlReply::Ok();
      if (!listed_) return reply;
      reply.Field("DeviceName", "rez1").Field("DeviceType", "REZ").Field("DeviceId", "rez-1");
      reply.Field("state", "0").Field("ImageSizeLow", "1048576").Field("ImageSizeHigh", "0");
      reply.Field("PoolName", "gold").Field("Eui64Id", "eui-rez1");
      reply.Field("LastSessionId", std::to_string(4 + taken_.load()));
      return reply;
    });
    Snapshots(ControlReply::Ok());
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration(kVolumesHost, 3, true, "C:\\images"));
    ASSERT_NO_FATAL_FAILURE(StartCimServer());
    WaitForPass(0);
  }
  // The snapshot command answers `reply`; a snapshot is taken when it is a success.
  void Snapshots(ControlReply reply) {
    peer_.Respond(Match::kExact, kSnapshotCommand, [this, reply](const std::string&) {
      if (reply.fields.empty() && reply.xmlBody.empty()) ++taken_;
      return reply;
    });
  }

  ScriptedControlPeer peer_;
  std::atomic<int> taken_{0};
  std::atomic<bool> listed_{true};  // whether the peer lists the device
};

}  // namespace cim_provider_e2e
