// Unmapping every volume of an SPC when the server keeps one device on its target: the volumes
// unmapped before lose their units, the one the server kept keeps its unit, so the model shows
// what the server has and a second try unmaps it.

#include "cim_provider/core/e2e/tests/resource_on_peer.h"

namespace cim_provider_e2e {
namespace {

constexpr char kUnmapTarget[] = "iqn.2026-12.local.lumivane:unmap";

class UnmappingOnPeer : public ResourceOnPeer {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnPeer::SetUp());
    ASSERT_TRUE(resource_->AddTargetToStorageSystem("unmap", kUnmapTarget, kUnmapTarget, kSystem, nullptr, &spc_));
    for (const std::string name : {"vol1", "vol2", "vol3"}) {
      ASSERT_TRUE(resource_->AddStorageVolume(name, "eui-" + name, "C:\\images\\" + name + ".img", kSystem, name,
                                              "gold", 512, 2048, false, nullptr, nullptr));
      ASSERT_TRUE(resource_->AddStorageVolumeToSPC(name, kUnmapTarget, "0", kSystem));
    }
    peer_.Reply(Match::kPrefix, "targetdevices ", ControlReply::Ok());
  }
  static std::string Unmapping(const std::string& device) {
    return std::string("targetdevices ").append(kUnmapTarget).append(" -remove:\"").append(device).append("\"");
  }
  std::vector<std::string> MappedDevices() {
    std::vector<std::string> mapped;
    for (const auto* unit : All(resource_->m_ProtocolControllerForUnitMap)) mapped.push_back(unit->Dependent->DeviceID.value.str());
    return mapped;
  }
  Single_Instance<LUMIVANE_iSCSINode> spc_;
};

TEST_F(UnmappingOnPeer, AVolumeWhoseDeviceTheServerKeptKeepsItsUnit) {
  peer_.Reply(Match::kExact, Unmapping("vol2"), ControlReply::Failure(201, "Failed"));
  EXPECT_EQ(resource_->RemoveAllStorageVolumesFromSPC(spc_.get()), 1);
  EXPECT_EQ(peer_.CountLines(Unmapping("vol1")), 1u);
  EXPECT_EQ(peer_.CountLines(Unmapping("vol2")), 1u);
  EXPECT_EQ(peer_.CountLines(Unmapping("vol3")), 0u) << "the first failure ends the run";
  EXPECT_EQ(MappedDevices(), (std::vector<std::string>{"vol3", "vol2"}));

  peer_.Reply(Match::kExact, Unmapping("vol2"), ControlReply::Ok());
  EXPECT_EQ(resource_->RemoveAllStorageVolumesFromSPC(spc_.get()), 0) << LogText();
  EXPECT_EQ(peer_.CountLines(Unmapping("vol2")), 2u) << "the kept unit is unmapped on the second try";
  EXPECT_EQ(peer_.CountLines(Unmapping("vol3")), 1u);
  EXPECT_TRUE(MappedDevices().empty());
}

}  // namespace
}  // namespace cim_provider_e2e
