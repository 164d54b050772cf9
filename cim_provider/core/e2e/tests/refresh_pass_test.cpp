// Refresh passes over the real service: what an unreachable and an empty server give, which
// devices become volumes (sizes, the EUI-64 and pool filters, VT and RAM devices nowhere), targets
// with and without units, the SMI-S rules that become hardware IDs and privileges, and mirrored
// devices of the Duplane plug-in, hidden and with two partners.

#include <set>
#include <string>

#include "cim_provider/core/e2e/tests/resource_fixture.h"
#include "platform/com/bstr.h"
#include "tests/support/loopback_block.h"

namespace cim_provider_e2e {
namespace {

// Partners live on this process's loopback block, where nothing answers unless a test starts it.
using test_support::LoopbackBlock;

constexpr char kRefreshTarget[] = "iqn.2026-12.local.lumivane:refresh-t1";
constexpr char kRefreshInitiator[] = "iqn.2026-12.local.lumivane:host-a";

class RefreshPass : public ResourceOnService {
 protected:
  // One pass as the refresh thread makes it; its result.
  bool Refresh() {
    RefreshLockWriteGuard guard(&resource_->m_RefreshLock);
    resource_->m_UpdateObserver.Update(true);
    resource_->ClearMemory(true);
    const bool result = resource_->LoadDataFromLumivaneService();
    resource_->m_UpdateObserver.Update(false);
    return result;
  }
  // An image-file device of `mib` MiB with the creation pairs `pairs` (on `target` when given).
  void Device(const std::string& name, unsigned mib, const std::string& target, const std::string& pairs) {
    const std::string file = "C:\\images\\" + name + ".img";
    EXPECT_NE(Line("control Vorlanset -CreateImage:\"" + file + "\" -Size:\"" + std::to_string(mib) + "\"")
                  .find("Completed"),
              std::string::npos);
    const std::string reply =
        Line("add " + name + (target.empty() ? "" : " " + target) + " -file:\"" + file + "\" " + pairs);
    EXPECT_EQ(reply.rfind("200", 0), 0u) << reply;
  }
  // The provider's own device: in pool "gold" with the EUI-64 id "eui-<name>".
  void OwnDevice(const std::string& name, unsigned mib, const std::string& target = "") {
    Device(name, mib, target, "-PoolName:\"gold\" -Eui64Id:\"eui-" + name + "\"");
  }
  void Rule(const std::string& name, const std::string& source, const std::string& destination, bool allow) {
    const com::Bstr n(name), s(source), d(destination), any("");
    com::Ptr<IACLRule> rule;
    ASSERT_EQ(Observer()->AddACLRule(n.get(), s.get(), d.get(), any.get(), allow ? VARIANT_TRUE : VARIANT_FALSE,
                                     rule.Out()),
              S_OK)
        << name;
  }
  std::string EmptyTarget() {
    std::string name, id;
    EXPECT_EQ(resource_->CreateLumivaneTarget("refresh-empty", kSystem, &name, &id), 0) << LogText();
    return name;
  }
  std::set<std::string> VolumeIDs() {
    std::set<std::string> ids;
    for (const LUMIVANE_StorageVolume* v : All(resource_->m_StorageVolumesMap)) ids.insert(v->DeviceID.value.str());
    return ids;
  }
};

TEST_F(RefreshPass, AnUnreachableServerLeavesTheStaticModelOnly) {
  ASSERT_TRUE(Refresh()) << LogText();
  const size_t profiles = resource_->m_RegisteredProfileMap.size();
  StopService();
  EXPECT_FALSE(Refresh());
  EXPECT_NE(LogText().find("Connection to Lumivane Service can't be established."), std::string::npos);
  EXPECT_EQ(resource_->m_StorageSystemMap.size(), 0u);
  EXPECT_EQ(resource_->m_ConcretePoolMap.size(), 0u);
  EXPECT_EQ(resource_->m_RegisteredProfileMap.size(), profiles);
  EXPECT_EQ(profiles, 2u);
}

TEST_F(RefreshPass, AnEmptyServerGivesTheSystemWithItsPoolsAndServicesAndNothingElse) {
  ASSERT_TRUE(Refresh()) << LogText();
  EXPECT_EQ(resource_->m_StorageSystemMap.size(), 1u);
  EXPECT_EQ(resource_->m_ConcretePoolMap.size(), 1u);
  EXPECT_EQ(resource_->m_DiskPrimordialPoolMap.size(), 1u);
  EXPECT_EQ(resource_->m_StorageConfigurationServiceMap.size(), 1u);
  EXPECT_EQ(resource_->m_StorageHardwareIDManagementServiceMap.size(), 1u);
  EXPECT_EQ(resource_->m_StorageSystemConformsToProfileMap.size(), 2u);
  EXPECT_EQ(resource_->m_iSCSINodeMap.size(), 0u);
  EXPECT_EQ(resource_->m_StorageVolumesMap.size(), 0u);
  EXPECT_EQ(resource_->m_ProtocolControllerForUnitMap.size(), 0u);
  EXPECT_EQ(resource_->m_AuthorizedPrivilegeMap.size(), 0u);
  EXPECT_TRUE(resource_->m_HADeviceAndTargetDescriptors.empty());
}

TEST_F(RefreshPass, TheProvidersDevicesBecomeVolumesAndTargetsSPCsWithTheirUnits) {
  OwnDevice("vol1", 1, kRefreshTarget);
  OwnDevice("vol2", 3, kRefreshTarget);
  OwnDevice("loose", 1);
  Device("noeui", 1, kRefreshTarget, "-PoolName:\"gold\" -Eui64Id:\"\"");  // the service gives none
  Device("nopool", 1, "", "-Eui64Id:\"eui-nopool\"");
  const std::string empty = EmptyTarget();
  ASSERT_TRUE(Refresh()) << "a device whose volume the model lacks fails its unit only\n" << LogText();

  EXPECT_EQ(VolumeIDs(), (std::set<std::string>{"vol1", "vol2", "loose"})) << LogText();
  const LUMIVANE_StorageVolume* vol1 = resource_->GetStorageVolumeByDeviceID("vol1");
  ASSERT_NE(vol1, nullptr);
  EXPECT_EQ(vol1->Name.value, "eui-vol1");
  EXPECT_EQ(vol1->BlockSize.value, 512u);
  EXPECT_EQ(vol1->NumberOfBlocks.value, 2048u) << "1048576 bytes";
  EXPECT_EQ(resource_->GetStorageVolumeByDeviceID("vol2")->NumberOfBlocks.value, 3u * 2048u);
  const std::string log = LogText();
  EXPECT_NE(log.find("Skipping adding of Storage Volume (DeviceID = 'nopool', EUI64 = 'eui-nopool') to Storage "
                     "System 'Node_A1'. It is not allocated from SMI-S pool."),
            std::string::npos);
  EXPECT_NE(log.find("Failed to add Storage Volume (DeviceID = 'noeui') to iSCSINode (SPC) '" + std::string(kRefreshTarget)),
            std::string::npos);

  // Both targets are SPCs; the units are those of the target's two volumes, at their LUNs.
  ASSERT_EQ(resource_->m_iSCSINodeMap.size(), 2u);
  EXPECT_TRUE(resource_->GetSPCByNameAndSSName(empty, kSystem));
  std::set<std::string> units;
  for (const LUMIVANE_ProtocolControllerForUnit* unit : All(resource_->m_ProtocolControllerForUnitMap)) {
    EXPECT_EQ(unit->Antecedent->Name.value, kRefreshTarget) << "the empty target has no units";
    units.insert(unit->Dependent->Name.value.str() + "@" + unit->DeviceNumber.value.str());
  }
  EXPECT_EQ(units, (std::set<std::string>{"eui-vol1@0", "eui-vol2@1"}));

  // An unchanged server gives the same model again.
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(VolumeIDs(), (std::set<std::string>{"vol1", "vol2", "loose"}));
  EXPECT_EQ(resource_->m_ProtocolControllerForUnitMap.size(), 2u);
}

TEST_F(RefreshPass, OnlyValidSMISAllowRulesOnTargetsOfTheModelBecomePrivileges) {
  OwnDevice("vol1", 1, kRefreshTarget);
  const std::string second = EmptyTarget();
  Rule("SMI-S_a_t1", kRefreshInitiator, kRefreshTarget, true);
  Rule("SMI-S_a_t2", kRefreshInitiator, second, true);
  Rule("console rule", "iqn.2026-12.local.lumivane:host-b", kRefreshTarget, true);
  Rule("SMI-S_bar", "iqn.2026-12.local.lumivane:host-c|iqn.2026-12.local.lumivane:host-d", kRefreshTarget, true);
  Rule("SMI-S_deny", "iqn.2026-12.local.lumivane:host-e", kRefreshTarget, false);
  Rule("SMI-S_nowhere", "iqn.2026-12.local.lumivane:host-f", "iqn.2026-12.local.lumivane:no-such-target", true);
  ASSERT_TRUE(Refresh()) << LogText();

  ASSERT_EQ(resource_->m_StorageHardwareIDMap.size(), 1u) << "one initiator on two targets: one hardware ID";
  EXPECT_EQ(resource_->m_StorageHardwareIDMap[0]->StorageID.value, kRefreshInitiator);
  ASSERT_EQ(resource_->m_AuthorizedPrivilegeMap.size(), 2u) << "and two privileges";
  std::set<std::string> targets;
  for (const LUMIVANE_AuthorizedTarget* t : All(resource_->m_AuthorizedTargetMap)) {
    targets.insert(t->TargetElement->Name.value.str());
  }
  EXPECT_EQ(targets, (std::set<std::string>{kRefreshTarget, second}));
  const std::string log = LogText();
  EXPECT_NE(log.find("Warning. ACLRule is not valid and will be ignored."), std::string::npos);
  EXPECT_NE(log.find("Warning. Target concerned with ACLRule is not exist ('iqn.2026-12.local.lumivane:no-such-"
                     "target'). ACLRule will be ignored."),
            std::string::npos);

  // The next pass finds the hardware ID again and rebuilds the privileges alike.
  ASSERT_TRUE(Refresh());
  EXPECT_EQ(resource_->m_StorageHardwareIDMap.size(), 1u);
  EXPECT_EQ(resource_->m_AuthorizedPrivilegeMap.size(), 2u);
}

class RefreshPassMirrored : public RefreshPass {
 protected:
  // A mirrored device of the provider on `target` whose header names two partners, each with
  // one synchronisation and one heartbeat channel.
  void MirroredDevice(const std::string& name, const std::string& target) {
    const std::string self = "127.0.0.1:sync:" + std::to_string(ports_.iscsi) + ":1";
    const std::string image = "images\\" + name + ".img";
    EXPECT_NE(Line("control Duplane -CreateImage:\"" + image + "\" -Size:\"4\"").find("CreateImage=Completed"),
              std::string::npos);
    EXPECT_NE(Line("control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"" + image + "\" -file:\"C:\\" + image +
                   "\" -size:\"4\" -name:\"" + name +
                   "\" -PartnerTargetName:\"#p0=iqn.local;#p1=iqn.2026-12.local.lumivane:partner-a;"
                   "#p2=iqn.2026-12.local.lumivane:partner-b\" -Priority:\"#p0=1;#p1=2;#p2=3\""
                   " -PartnerIP:\"#p0=" + self + ";#p1=" + LoopbackBlock::Address(2) + ":sync:3260:1," + LoopbackBlock::Address(2) + ":heartbeat:3261:1;"
                   "#p2=" + LoopbackBlock::Address(3) + ":sync:3260:1," + LoopbackBlock::Address(3) + ":heartbeat:3261:1\""
                   " -AuthChapType:\"#p0=None;#p1=None;#p2=None\" -AuthChapLogin:\"#p0=;#p1=;#p2=\""
                   " -AuthChapPassword:\"#p0=;#p1=;#p2=\" -AuthMChapName:\"#p0=;#p1=;#p2=\""
                   " -AuthMChapSecret:\"#p0=;#p1=;#p2=\"")
                  .find("CreateHeader=Completed"),
              std::string::npos);
    const std::string reply = Line("add " + name + " " + target + " -module:\"Du Plane\" -file:\"" + image +
                                   "\" -PoolName:\"gold\" -Eui64Id:\"eui-" + name + "\"");
    EXPECT_EQ(reply.rfind("200", 0), 0u) << reply;
  }
  size_t Count(const std::string& part) {
    size_t count = 0;
    for (const LUMIVANE_TCPProtocolEndpoint* e : All(resource_->m_TCPProtocolEndpointMap)) {
      count += e->InstanceID.value.str().find(part) != std::string::npos;
    }
    return count;
  }
};

TEST_F(RefreshPassMirrored, AMirroredDeviceWithTwoPartnersIsOneVolumeBehindOneSPCWithThreeEndpoints) {
  constexpr char kMirror[] = "iqn.2026-12.local.lumivane:refresh-mirror";
  ASSERT_NO_FATAL_FAILURE(MirroredDevice("Mirror1", kMirror));
  ASSERT_TRUE(Refresh()) << LogText();
  ASSERT_EQ(resource_->m_HADeviceAndTargetDescriptors.size(), 1u) << LogText();
  EXPECT_FALSE(resource_->m_HADeviceAndTargetDescriptors[0].Hidden);
  EXPECT_EQ(resource_->m_HADeviceAndTargetDescriptors[0].VolumeName, "eui-Mirror1");
  EXPECT_EQ(VolumeIDs(), (std::set<std::string>{"Mirror1"}));
  ASSERT_EQ(resource_->m_iSCSINodeMap.size(), 1u);
  EXPECT_EQ(resource_->m_iSCSIProtocolEndpointMap.size(), 3u);
  ASSERT_EQ(resource_->m_ProtocolControllerForUnitMap.size(), 1u);
  EXPECT_EQ(resource_->m_ProtocolControllerForUnitMap[0]->Antecedent->Name.value, kMirror);
  EXPECT_EQ(resource_->m_TCPProtocolEndpointMap.size() - Count(":COMMON"), 4u) << "two channels of two partners";
  std::map<std::string, std::set<std::string>> bound;  // endpoint -> TCP endpoint names
  for (const LUMIVANE_iSCSIBindsToTCP* binding : All(resource_->m_iSCSIBindsToTCPMap)) {
    bound[binding->Dependent->Name.value.str()].insert(binding->Antecedent->Name.value.str());
  }
  const std::string tcp = "TCPProtocolEndpoint_Node_A1_";
  EXPECT_EQ(bound["iqn.2026-12.local.lumivane:partner-a,t,0x0001"],
            (std::set<std::string>{tcp + LoopbackBlock::Address(2) + "_3260", tcp + LoopbackBlock::Address(2) + "_3261"}));
  EXPECT_EQ(bound["iqn.2026-12.local.lumivane:partner-b,t,0x0001"],
            (std::set<std::string>{tcp + LoopbackBlock::Address(3) + "_3260", tcp + LoopbackBlock::Address(3) + "_3261"}));

  // Hidden: the volume and its descriptor stay; no SPC, unit or partner endpoint.
  ASSERT_EQ(resource_->SetHideFlagOfHADeviceByDeviceID("Mirror1", true), 0) << LogText();
  ASSERT_TRUE(Refresh()) << LogText();
  ASSERT_EQ(resource_->m_HADeviceAndTargetDescriptors.size(), 1u);
  EXPECT_TRUE(resource_->m_HADeviceAndTargetDescriptors[0].Hidden);
  EXPECT_EQ(VolumeIDs(), (std::set<std::string>{"Mirror1"}));
  EXPECT_EQ(resource_->m_iSCSINodeMap.size(), 0u);
  EXPECT_EQ(resource_->m_iSCSIProtocolEndpointMap.size(), 0u);
  EXPECT_EQ(resource_->m_ProtocolControllerForUnitMap.size(), 0u);
  EXPECT_EQ(resource_->m_TCPProtocolEndpointMap.size(), Count(":COMMON"));
  EXPECT_NE(LogText().find("HA Storage Volume (DeviceID = 'Mirror1') is HIDDEN."), std::string::npos);
}

}  // namespace
}  // namespace cim_provider_e2e
