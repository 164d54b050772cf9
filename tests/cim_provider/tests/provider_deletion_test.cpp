// Volumes deleted through ReturnToStoragePool, called by wbemcli as an SMI-S client calls it:
// the mapping, the SPC and its target when the volume was their last LUN, and the device with
// its image file go from the storage service, and the volume from the provider's model; a
// mirrored device of the mirror plug-in goes with its primary target and its partners.

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/cim_provider/tests/provider_on_peer_fixture.h"
#include "tests/cim_provider/tests/provider_volumes_fixture.h"
#include "tests/support/loopback_block.h"

namespace cim_provider_e2e {
namespace {

// Partners live on this process's loopback block, where nothing answers unless a test starts it.
using test_support::LoopbackBlock;

constexpr char kSharedTarget[] = "iqn.2026-12.local.lumivane:shared";
constexpr char kMirrorTarget[] = "iqn.2026-12.local.lumivane:mirror";

class ProviderDeletion : public ProviderVolumes {
 protected:
  // Two volumes on one target, one on none, and a mirrored device whose header names two
  // partners, all in the provider's pools.
  void PrepareService() override {
    ASSERT_EQ(control_.Line(std::string("addtarget -name:\"") + kSharedTarget + "\" -alias:\"shared\"").rfind("200", 0),
              0u);
    ImageDevice("shared1", kSharedTarget);
    ImageDevice("shared2", kSharedTarget);
    ImageDevice("loose", "");
    MirroredDevice("mirror1", kMirrorTarget);
  }
  // A mirrored device `name` on `target` whose header names two partners.
  void MirroredDevice(const std::string& name, const std::string& target) {
    const std::string image = "images\\" + name + ".img";
    ASSERT_NE(control_.Line("control Duplane -CreateImage:\"" + image + "\" -Size:\"4\"").find("Completed"),
              std::string::npos);
    const std::string self = "127.0.0.1:sync:" + std::to_string(iscsi_port_) + ":1";
    const std::string header = control_.Line(
        "control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"" + image + "\" -file:\"C:\\" + image +
        "\" -size:\"4\" -name:\"" + name + "\" -PartnerTargetName:\"#p0=iqn.local;#p1=iqn.2026-12.local.lumivane:partner-a;"
        "#p2=partnerb\" -Priority:\"#p0=1;#p1=2;#p2=3\" -PartnerIP:\"#p0=" + self +
        ";#p1=" + LoopbackBlock::Address(2) + ":sync:3260:1," + LoopbackBlock::Address(2) + ":heartbeat:3261:1;"
        "#p2=" + LoopbackBlock::Address(3) + ":sync:3260:1," + LoopbackBlock::Address(3) + ":heartbeat:3261:1\""
        " -AuthChapType:\"#p0=None;#p1=None;#p2=None\" -AuthChapLogin:\"#p0=;#p1=;#p2=\""
        " -AuthChapPassword:\"#p0=;#p1=;#p2=\" -AuthMChapName:\"#p0=;#p1=;#p2=\" -AuthMChapSecret:\"#p0=;#p1=;#p2=\"");
    ASSERT_NE(header.find("CreateHeader=Completed"), std::string::npos) << header;
    const std::string added = control_.Line("add " + name + " " + target + " -module:\"Du Plane\" -file:\"C:\\" +
                                            image + "\" -PoolName:\"mirror\" -Eui64Id:\"eui-" + name + "\"");
    ASSERT_EQ(added.rfind("200", 0), 0u) << added;
  }
  void ImageDevice(const std::string& name, const std::string& target) {
    const std::string file = "C:\\images\\" + name + ".img";
    ASSERT_NE(control_.Line("control Vorlanset -CreateImage:\"" + file + "\" -Size:\"1\"").find("Completed"),
              std::string::npos);
    const std::string added = control_.Line("add " + name + (target.empty() ? "" : " " + target) + " -file:\"" + file +
                                            "\" -PoolName:\"gold\" -Eui64Id:\"eui-" + name + "\"");
    ASSERT_EQ(added.rfind("200", 0), 0u) << added;
  }

  long Returned(const std::string& element) {
    const RunResult called = Call("LUMIVANE_StorageConfigurationService", "ReturnToStoragePool.TheElement=" + element);
    return ReturnValueOf(called, "ReturnToStoragePool");
  }
  bool InModel(const std::string& deviceID) { return Wbemcli({"gi"}, "root/lumivane", VolumePath(deviceID)).exit_status == 0; }
  bool OnService(const std::string& device) {
    return control_.Line("list -what:\"devices\"").find("DeviceName=" + device + "\r") != std::string::npos ||
           control_.Line("list -what:\"devices\"").find("DeviceName=" + device + "\n") != std::string::npos;
  }
  size_t Units() {
    return test_support::LinesOf(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_ProtocolControllerForUnit").output).size();
  }
};

TEST_F(ProviderDeletion, ASharedTargetStaysUntilItsLastVolumeGoes) {
  ASSERT_EQ(Units(), 3u) << "the shared target's two and the mirrored device's own";
  EXPECT_EQ(Returned(VolumePath("shared1")), 0);
  EXPECT_FALSE(InModel("shared1"));
  EXPECT_FALSE(OnService("shared1"));
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/shared1.img")));
  EXPECT_EQ(Units(), 2u);
  EXPECT_FALSE(SPCPath("shared").empty()) << "the SPC keeps its other volume";
  EXPECT_TRUE(HasTarget(kSharedTarget)) << Targets();
  EXPECT_TRUE(InModel("shared2"));

  EXPECT_EQ(Returned(VolumePath("shared2")), 0);
  EXPECT_FALSE(InModel("shared2"));
  EXPECT_FALSE(OnService("shared2"));
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/shared2.img")));
  EXPECT_TRUE(SPCPath("shared").empty()) << "its last volume takes the SPC along";
  EXPECT_FALSE(HasTarget(kSharedTarget)) << Targets();
  EXPECT_EQ(Units(), 1u);
}

TEST_F(ProviderDeletion, AnUnexposedVolumeLosesOnlyItsDevice) {
  const std::string targets = Targets();
  EXPECT_EQ(Returned(VolumePath("loose")), 0);
  EXPECT_FALSE(InModel("loose"));
  EXPECT_FALSE(OnService("loose"));
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/loose.img")));
  EXPECT_EQ(Targets(), targets);
  EXPECT_EQ(Units(), 3u);
}

TEST_F(ProviderDeletion, AMirroredVolumeGoesWithItsPrimaryTargetAndItsPartners) {
  ASSERT_TRUE(HasTarget(kMirrorTarget)) << Targets();
  const size_t logged = test_support::FileLength(data_.Path("logs/service.log"));
  EXPECT_EQ(Returned(VolumePath("mirror1")), 0);
  EXPECT_FALSE(InModel("mirror1"));
  EXPECT_FALSE(OnService("mirror1"));
  EXPECT_FALSE(HasTarget(kMirrorTarget)) << Targets();
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/mirror1.img")));
  EXPECT_EQ(Units(), 2u);
  // The plug-in was asked to remove the target and devices of each partner (which cannot be
  // reached here) before the device went.
  const std::string since = test_support::FileTextFrom(data_.Path("logs/service.log"), logged);
  const size_t closed = since.find("closing device 'mirror1'");
  ASSERT_NE(closed, std::string::npos) << since;
  for (const std::string partner : {"iqn.2026-12.local.lumivane:partner-a", "partnerb"}) {
    EXPECT_LT(since.find("SendDeleteTargetAndDevicesCommand() failed for '" + partner + "'"), closed) << since;
  }
}

// A mirrored device on the target of other volumes: their target stays, and the device leaves it.
class ProviderDeletionOfASharedMirror : public ProviderDeletion {
 protected:
  void PrepareService() override {
    ProviderDeletion::PrepareService();
    MirroredDevice("mirror2", kSharedTarget);
  }
};

TEST_F(ProviderDeletionOfASharedMirror, TheTargetOfTheOtherVolumesStays) {
  ASSERT_EQ(Units(), 4u);
  EXPECT_EQ(Returned(VolumePath("mirror2")), 0);
  EXPECT_FALSE(InModel("mirror2"));
  EXPECT_FALSE(OnService("mirror2"));
  EXPECT_FALSE(std::filesystem::exists(data_.Path("volumes/C/images/mirror2.img")));
  EXPECT_TRUE(HasTarget(kSharedTarget)) << Targets();
  EXPECT_FALSE(SPCPath("shared").empty());
  EXPECT_EQ(Units(), 3u);
  EXPECT_TRUE(HasTarget(kMirrorTarget)) << "another mirrored device keeps its own target";
}

TEST_F(ProviderDeletion, RefusedElementsAndAStoppedServiceKeepEveryVolume) {
  const struct {
    std::string element;
    long expected;
  } cases[] = {
      {ConcretePool("gold"), 5},
      {PathOf("LUMIVANE_StorageSystem"), 5},
      {VolumePath("shared1", "Node_B2"), 5},
      {VolumePath("no-such-device"), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(Returned(c.element), c.expected) << c.element;
  service_.Stop(SIGKILL);
  EXPECT_EQ(Returned(VolumePath("loose")), 4);
  EXPECT_TRUE(InModel("loose"));
  EXPECT_TRUE(std::filesystem::exists(data_.Path("volumes/C/images/loose.img")));
  for (const char* device : {"shared1", "shared2", "mirror1"}) EXPECT_TRUE(InModel(device)) << device;
}

// The last volume of a target that initiators were granted: the grants go with the target, so
// that a new volume of the same name, whose target has the same name, is exposed to no one.
using ProviderDeletionOfAnExposedVolume = ProviderVolumes;

TEST_F(ProviderDeletionOfAnExposedVolume, ItsTargetsGrantsGoWithIt) {
  const std::string pool = ",InPool=" + ConcretePool("gold");
  ASSERT_EQ(Created("vol1", std::to_string(kMiB), pool), 0);
  ASSERT_EQ(PathsValue("ExposePaths", VolumeName("vol1.img"), {kHostA}), 0);
  ASSERT_TRUE(LogsIn(TargetName("vol1"), kHostA));
  const RunResult returned =
      Call("LUMIVANE_StorageConfigurationService", "ReturnToStoragePool.TheElement=" + VolumePath("Vorlanset1"));
  EXPECT_EQ(ReturnValueOf(returned, "ReturnToStoragePool"), 0) << returned.output;
  EXPECT_TRUE(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_AuthorizedPrivilege").output.empty());
  EXPECT_TRUE(Wbemcli({"ein"}, "root/lumivane", "LUMIVANE_StorageHardwareID").output.empty());
  const std::string rules = control_.Line("acl -cmd:list");
  EXPECT_EQ(rules.find(kHostA), std::string::npos) << rules;

  ASSERT_EQ(Created("vol1", std::to_string(kMiB), pool), 0);
  EXPECT_FALSE(LogsIn(TargetName("vol1"), kHostA)) << "the new volume was exposed to no one";
}

// A device the server refuses to delete stays with its data, and so does its volume: the client
// is told the deletion failed and may try again.
using ProviderDeletionOnPeer = ProviderOnPeer;

TEST_F(ProviderDeletionOnPeer, AVolumeWhoseDeviceTheServerKeepsStaysInTheModel) {
  const auto returned = [&] {
    return ReturnValueOf(Wbemcli({"cm"}, "root/lumivane", kConfigurationService,
                                 {"ReturnToStoragePool.TheElement=" + VolumePath("rez-1")}),
                         "ReturnToStoragePool");
  };
  peer_.Reply(Match::kPrefix, "remove rez-1", ControlReply::Failure(201, "the device is in use"));
  EXPECT_EQ(returned(), 4);
  EXPECT_EQ(Wbemcli({"gi"}, "root/lumivane", VolumePath("rez-1")).exit_status, 0) << "the volume stays";
  EXPECT_EQ(peer_.CountLines("remove rez-1"), 1u);

  peer_.Respond(Match::kPrefix, "remove rez-1", [this](const std::string&) {
    listed_ = false;
    return ControlReply::Ok();
  });
  EXPECT_EQ(returned(), 0);
  EXPECT_NE(Wbemcli({"gi"}, "root/lumivane", VolumePath("rez-1")).exit_status, 0) << "the volume is gone";
}

}  // namespace
}  // namespace cim_provider_e2e
