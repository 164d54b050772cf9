// The provider's targets and mappings on the server: a target made for an alias (or the one
// that has it), devices mapped and unmapped as an initiator sees them over iSCSI, the LUN the
// service reports as the unit's DeviceNumber, the target's removal, and every operation with
// the service stopped.

#include "cim_provider/core/e2e/tests/resource_fixture.h"
#include "platform/com/bstr.h"

namespace cim_provider_e2e {
namespace {

// Every test starts with two image devices, on the service and in the model, that are on no target
// yet. "vol1" serves as both device name and device ID, while "eui-vol1" is the volume's Name.
// AddDeviceToTarget and RemoveDeviceFromTarget take the Name; AddStorageVolumeToSPC takes "vol1".
class ServerTargets : public ResourceOnService {
 protected:
  // A test stops the service and starts it again on the same ports.
  ServerTargets() { ports_ = test_support::RestartablePorts(); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnService::SetUp());
    for (const char* name : {"vol1", "vol2"}) ASSERT_NO_FATAL_FAILURE(MakeImageDevice(name, 8));
    // The pass loads the storage system and its pools but no volumes. It has to come before the
    // volumes added below, which refer to kSystem and "gold".
    ASSERT_NO_FATAL_FAILURE(Pass());
    for (const std::string name : {"vol1", "vol2"}) {
      // 16384 blocks of 512 bytes are 8388608 bytes, the 8 MiB of the image made above.
      ASSERT_TRUE(resource_->AddStorageVolume(name, "eui-" + name, "C:\\images\\" + name + ".img", kSystem, name,
                                              "gold", 512, 16384, false, nullptr, nullptr));
    }
  }
  // The target lines of the service's list.
  std::string Targets() { return Line("list -what:\"targets\""); }
  // Takes the device name. An unlisted device also gives "", the value of a device without a LUN,
  // but it fails the test as well, so the two cannot be confused.
  std::string LunOf(const std::string& device) {
    com::Ptr<IDevice> found = DeviceNamed(device);
    EXPECT_TRUE(found) << device;
    if (!found) return "";
    BSTR lun = nullptr;
    EXPECT_EQ(found->get_DeviceLUN(&lun), S_OK);
    // The caller owns the returned BSTR; Adopt hands it to a wrapper that frees it.
    return com::Bstr::Adopt(lun).Utf8();
  }
  // A target made for `alias` with its SPC in the model.
  // A new target, its SPC, and the test's initiator admitted to it.
  void MakeTargetWithSPC(const std::string& alias, std::string* name, std::string* id) {
    // The alias must be new to the service, because one that already has a target gives 6 and
    // stops here. A failed assertion only leaves this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(resource_->CreateLumivaneTarget(alias, kSystem, name, id), 0) << LogText();
    // Creating the target changes the service only. The model needs its own entry before volumes
    // can be mapped to the target by name.
    ASSERT_TRUE(resource_->AddTargetToStorageSystem(alias, *id, *name, kSystem, nullptr, nullptr));
    std::string rule;
    // Without this rule the initiator could not log in at all, and a failed read would say nothing
    // about the LUNs.
    ASSERT_EQ(resource_->AddLumivaneACL_Allow_Initiator_On_Target(*name, alias, "iqn.2026-12.local.lumivane:provider-test",
                                                                  kSystem, &rule),
              0)
        << LogText();
  }
};

// CreateLumivaneTarget returns 0 for a new target, 6 for one found by its alias and 1 for a
// failure. The name and id are filled in for 0 and 6 and left as they were for 1.
TEST_F(ServerTargets, AnAliasMakesOneTargetAndFindsItAgain) {
  std::string name, id;
  ASSERT_EQ(resource_->CreateLumivaneTarget("smis-a", kSystem, &name, &id), 0) << LogText();
  EXPECT_EQ(name.rfind("iqn.2026-12.local.lumivane:", 0), 0u) << name;
  EXPECT_NE(name.find("smis-a"), std::string::npos) << name;
  EXPECT_EQ(id, name) << "the service's target id is its name";
  EXPECT_FALSE(LogsIn(name)) << "a target the provider makes admits no initiator until one is exposed";
  const std::string listed = Targets();
  EXPECT_NE(listed.find(name), std::string::npos) << listed;

  std::string again = "x", againID = "x";
  // Both strings start as "x", so the matches below show that the 6 result fills them in too.
  EXPECT_EQ(resource_->CreateLumivaneTarget("smis-a", kSystem, &again, &againID), 6);
  EXPECT_EQ(again, name);
  EXPECT_EQ(againID, id);
  EXPECT_EQ(Targets(), listed) << "nothing was made";
  // An alias that differs by case is another: the provider asks for a new target, whose name
  // (an IQN, which ignores case) the service has already.
  std::string other = "untouched", otherID = "untouched";
  EXPECT_EQ(resource_->CreateLumivaneTarget("SMIS-A", kSystem, &other, &otherID), 1);
  EXPECT_EQ(other + otherID, "untoucheduntouched");
  // The log entry shows that this refusal came back from the server call, not from a check made
  // beforehand.
  EXPECT_NE(LogText().find("CreateLumivaneTarget: LumivaneX Error: "), std::string::npos);

  // Aliases that the command line cannot carry are refused before anything is made.
  for (const std::string& alias : {std::string("a\"b"), std::string("a\r\nlist"), std::string("a b")}) {
    // The line break is the sharpest case: in a protocol of lines, the text after it would be a
    // command of its own, "list".
    EXPECT_EQ(resource_->CreateLumivaneTarget(alias, kSystem, &other, &otherID), 1) << alias;
  }
  // One search covers all three aliases, since each begins with "a"; "smis-a" does not.
  EXPECT_EQ(Targets().find("TargetAlias=a"), std::string::npos);
}

TEST_F(ServerTargets, AnEmptyAliasNamesNoTargetNotEvenOneWithoutAnAlias) {
  // This target has an empty alias, so a lookup that merely compared aliases would match it to "".
  // The reply starts with 200 when the command succeeded.
  EXPECT_EQ(Line("addtarget -name:\"iqn.2026-12.local.lumivane:no-alias\"").rfind("200", 0), 0u);
  const std::string listed = Targets();
  std::string name = "untouched", id = "untouched";
  EXPECT_EQ(resource_->CreateLumivaneTarget("", kSystem, &name, &id), 1);
  EXPECT_EQ(name + id, "untoucheduntouched") << "the alias-less target is not handed out as the alias's";
  EXPECT_EQ(Targets(), listed) << "no target named with a bare '-' was made";
  EXPECT_NE(LogText().find("Can't create Lumivane Target: the target alias is empty."), std::string::npos);
}

// Mapping takes two steps: AddDeviceToTarget puts the device on the service's target, then
// AddStorageVolumeToSPC records the unit in the model under the LUN the service chose.
TEST_F(ServerTargets, MappingShowsToAnInitiatorAndTheServicesLunBecomesTheDeviceNumber) {
  std::string name, id;
  ASSERT_NO_FATAL_FAILURE(MakeTargetWithSPC("smis-map", &name, &id));
  // The initiator is already admitted, so the read fails for want of a unit and not at the login.
  EXPECT_FALSE(ReadsFirstBlock(name)) << "no LUN yet";
  ASSERT_EQ(resource_->AddDeviceToTarget("eui-vol1", name, kSystem), 0) << LogText();
  ASSERT_EQ(resource_->AddDeviceToTarget("eui-vol2", name, kSystem), 0);
  EXPECT_TRUE(ReadsFirstBlock(name));
  // The service numbers the devices in the order they were mapped, so vol1 gets 0 and vol2 gets 1.
  const std::string lun1 = LunOf("vol1");
  const std::string lun2 = LunOf("vol2");
  EXPECT_EQ(lun1, "0");
  EXPECT_EQ(lun2, "1");
  ASSERT_TRUE(resource_->AddStorageVolumeToSPC("vol1", name, lun1, kSystem));
  ASSERT_TRUE(resource_->AddStorageVolumeToSPC("vol2", name, lun2, kSystem));
  ASSERT_EQ(resource_->m_ProtocolControllerForUnitMap.size(), 2u);
  // Index 1 is the unit added second, that of vol2; its DeviceNumber is the LUN's text.
  EXPECT_EQ(resource_->m_ProtocolControllerForUnitMap[1]->DeviceNumber.value, "1");
  const auto spc = resource_->GetSPCByStorageVolumeName("eui-vol2", kSystem);
  ASSERT_TRUE(spc);
  EXPECT_EQ(spc->Name.value, name);
  EXPECT_FALSE(resource_->IsTargetHasNoLUNs(spc.get()));

  // Unmapping every volume of the SPC takes the units and the devices off the target.
  EXPECT_EQ(resource_->RemoveAllStorageVolumesFromSPC(spc.get()), 0) << LogText();
  EXPECT_EQ(resource_->m_ProtocolControllerForUnitMap.size(), 0u);
  EXPECT_TRUE(resource_->IsTargetHasNoLUNs(spc.get()));
  EXPECT_FALSE(ReadsFirstBlock(name));
  EXPECT_NE(Targets().find(name), std::string::npos) << "the target stays";
  EXPECT_EQ(LunOf("vol1"), "");
  EXPECT_EQ(resource_->RemoveDeviceFromTarget("eui-vol1", name, kSystem), 1) << "not on the target any more";
}

TEST_F(ServerTargets, AMirroredVolumeStaysOnItsTargetWhenItsSPCIsEmptied) {
  std::string name, id;
  ASSERT_NO_FATAL_FAILURE(MakeTargetWithSPC("smis-ha", &name, &id));
  ASSERT_EQ(resource_->AddDeviceToTarget("eui-vol1", name, kSystem), 0);
  ASSERT_TRUE(resource_->AddStorageVolumeToSPC("vol1", name, "0", kSystem));
  // Only the model is told that vol1 is mirrored; on the service it is still a plain image device.
  // This descriptor is what makes the call below leave the device where it is.
  resource_->AddHADeviceAndTargetDescriptor("vol1", "eui-vol1", "vol1", "", name, id, "smis-ha", false);
  const auto spc = resource_->GetSPCByNameAndSSName(name, kSystem);
  EXPECT_EQ(resource_->RemoveAllStorageVolumesFromSPC(spc.get()), 0);
  // The model's unit is gone although the service still serves the block, so the two sides differ
  // on purpose here.
  EXPECT_TRUE(resource_->IsTargetHasNoLUNs(spc.get()));
  EXPECT_TRUE(ReadsFirstBlock(name)) << "its device is still on the target";
  // A null SPC is answered with 2.
  EXPECT_EQ(resource_->RemoveAllStorageVolumesFromSPC(nullptr), 2);
}

// Each call has one unknown part, in turn the volume, the target and the storage system, with the
// others valid, so that part alone accounts for the failure.
TEST_F(ServerTargets, MappingWhatTheModelLacksSendsNothing) {
  std::string name, id;
  ASSERT_NO_FATAL_FAILURE(MakeTargetWithSPC("smis-none", &name, &id));
  const std::string listed = Targets();
  EXPECT_EQ(resource_->AddDeviceToTarget("eui-none", name, kSystem), 1);
  EXPECT_EQ(resource_->AddDeviceToTarget("eui-vol1", "iqn.2026-12.local.lumivane:nowhere", kSystem), 1);
  EXPECT_EQ(resource_->AddDeviceToTarget("eui-vol1", name, "Node_B2"), 1);
  EXPECT_EQ(resource_->RemoveDeviceFromTarget("eui-none", name, kSystem), 1);
  EXPECT_EQ(Targets(), listed);
  // These two change only the model and return a bool rather than a result code.
  EXPECT_FALSE(resource_->AddStorageVolumeToSPC("none", name, "0", kSystem));
  EXPECT_FALSE(resource_->AddStorageVolumeToSPC("vol1", "iqn.2026-12.local.lumivane:nowhere", "0", kSystem));
  EXPECT_EQ(resource_->m_ProtocolControllerForUnitMap.size(), 0u);
}

TEST_F(ServerTargets, ARemovedTargetIsGoneAndRemovingItAgainStillSucceeds) {
  std::string name, id;
  ASSERT_NO_FATAL_FAILURE(MakeTargetWithSPC("smis-gone", &name, &id));
  ASSERT_EQ(resource_->AddDeviceToTarget("eui-vol1", name, kSystem), 0);
  // Reading first proves that the target worked, so the failed login further down is due to its
  // removal.
  ASSERT_TRUE(ReadsFirstBlock(name));
  // A device still mapped to the target does not stop the removal.
  EXPECT_EQ(resource_->DeleteLumivaneTarget(name, kSystem, false), 0) << LogText();
  EXPECT_FALSE(LogsIn(name));
  EXPECT_EQ(Targets().find(name), std::string::npos);
  EXPECT_EQ(resource_->DeleteLumivaneTarget(name, kSystem, true), 0) << "the service no longer has it";
  EXPECT_EQ(resource_->DeleteLumivaneTarget("iqn.2026-12.local.lumivane:no-spc", kSystem, false), 1)
      << "no SPC of that name";
  EXPECT_EQ(resource_->DeleteLumivaneTarget(name, "Node_B2", true), 1) << "no such storage system";
}

TEST_F(ServerTargets, WithTheServiceStoppedEveryOperationFailsAndTheModelStays) {
  std::string name, id;
  ASSERT_NO_FATAL_FAILURE(MakeTargetWithSPC("smis-down", &name, &id));
  // The unit is added to the model alone; vol1 was never put on the service's target.
  ASSERT_TRUE(resource_->AddStorageVolumeToSPC("vol1", name, "0", kSystem));
  resource_->AddHADeviceAndTargetDescriptor("vol1", "eui-vol1", "vol1", "", name, id, "smis-down", false);
  const auto sizes = [&] {
    return std::vector<size_t>{resource_->m_iSCSINodeMap.size(), resource_->m_StorageVolumesMap.size(),
                               resource_->m_ProtocolControllerForUnitMap.size(),
                               resource_->m_HADeviceAndTargetDescriptors.size()};
  };
  // Taken after the last setup step and before the stop, so any difference later comes from the
  // operations that failed.
  const std::vector<size_t> before = sizes();
  StopService();

  std::string madeName = "untouched", madeID = "untouched";
  EXPECT_EQ(resource_->CreateLumivaneTarget("smis-late", kSystem, &madeName, &madeID), 1);
  EXPECT_EQ(madeName + madeID, "untoucheduntouched");
  EXPECT_EQ(resource_->AddDeviceToTarget("eui-vol2", name, kSystem), 1);
  EXPECT_EQ(resource_->RemoveDeviceFromTarget("eui-vol1", name, kSystem), 1);
  EXPECT_EQ(resource_->DeleteLumivaneTarget(name, kSystem, false), 1);
  EXPECT_EQ(resource_->SetHideFlagOfHADeviceByTargetID(id, true), 1);
  std::vector<LUMIVANE_HAPartner> partners;
  EXPECT_FALSE(resource_->GetHADevicePartners("vol1", &partners));
  const auto spc = resource_->GetSPCByNameAndSSName(name, kSystem);
  // This works only because of the descriptor added above: for a mirrored volume just the model's
  // unit is removed.
  EXPECT_EQ(resource_->RemoveAllStorageVolumesFromSPC(spc.get()), 0) << "a mirrored volume needs no server";
  // The call above took the unit out of the model. It is put back so that the sizes can be
  // compared with those from before the stop.
  resource_->AddStorageVolumeToSPC("vol1", name, "0", kSystem);
  EXPECT_EQ(sizes(), before);
  std::string alias, targetName, targetID;
  bool hidden = true;
  // hidden starts as true, so the false expected below must have been written by this call.
  ASSERT_EQ(resource_->GetHAPrimaryTargetParametersByHADeviceID("vol1", &alias, &targetName, &targetID, &hidden), 0);
  EXPECT_FALSE(hidden) << "the flag the server never took";

  // Back again, the operations reach it.
  ASSERT_NO_FATAL_FAILURE(StartService());
  // The same call returned 1 while the service was stopped, so 0 shows that the provider reaches
  // it again. The fixed ports keep its configured address valid across the restart.
  EXPECT_EQ(resource_->DeleteLumivaneTarget(name, kSystem, false), 0) << LogText();
}

}  // namespace
}  // namespace cim_provider_e2e
