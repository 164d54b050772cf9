// A mirrored device of the Duplane plug-in whose header names two partner nodes with their
// channels: its partner records as the server reports them, the endpoints each partner adds to
// the SPC of the device's own target, its descriptor, and its SMI-S hidden flag set on the
// plug-in and read back from the device's information.

#include <set>

#include "cim_provider/core/e2e/tests/resource_fixture.h"
#include "platform/com/bstr.h"
#include "tests/support/loopback_block.h"

namespace cim_provider_e2e {
namespace {

// Partners live on this process's loopback block, where nothing answers unless a test starts it.
using test_support::LoopbackBlock;

// Serves as both the name and the ID of the target wherever the tests register it.
constexpr char kMirrorTarget[] = "iqn.2026-12.local.lumivane:mirror";

// Sets up one mirrored device, one plain image device for the negative checks, and a descriptor
// for the mirrored one. The hidden flag thus exists twice, on the server and in the resource's
// descriptor list, and the two helpers read one each.
class MirroredDevices : public ResourceOnService {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnService::SetUp());
    // The device's own entry uses the port the service really listens on, unlike the partners'
    // fixed ports.
    const std::string self = "127.0.0.1:sync:" + std::to_string(ports_.iscsi) + ":1";
    // Semicolons part the nodes and commas the channels of one node. #p0 is the device itself, so
    // the partner records begin with #p1, which has three channels, and #p2, which has two.
    ASSERT_NO_FATAL_FAILURE(MakeMirroredDevice(
        "Mirror1", kMirrorTarget,
        "-PartnerTargetName:\"#p0=iqn.local;#p1=iqn.2026-12.local.lumivane:partner-a;#p2=partnerb\""
        " -Priority:\"#p0=1;#p1=2;#p2=3\""
        " -PartnerIP:\"#p0=" + self + ";#p1=" + LoopbackBlock::Address(2) + ":sync:3260:1," + LoopbackBlock::Address(3) + ":sync:3260:2," + LoopbackBlock::Address(2) + ":heartbeat:3261:1;"
        "#p2=" + LoopbackBlock::Address(4) + ":sync:3260:1," + LoopbackBlock::Address(4) + ":heartbeat:3261:1\""
        " -AuthChapType:\"#p0=None;#p1=None;#p2=None\" -AuthChapLogin:\"#p0=;#p1=;#p2=\""
        " -AuthChapPassword:\"#p0=;#p1=;#p2=\" -AuthMChapName:\"#p0=;#p1=;#p2=\" -AuthMChapSecret:\"#p0=;#p1=;#p2=\""));
    ASSERT_NO_FATAL_FAILURE(MakeImageDevice("plain", 4));
    ASSERT_NO_FATAL_FAILURE(Pass());
    // Has to follow the pass, because a pass empties the descriptor list.
    resource_->AddHADeviceAndTargetDescriptor("Mirror1", "eui-mirror", "Mirror1", "C:\\images\\Mirror1.img",
                                              kMirrorTarget, kMirrorTarget, "mirror", false);
  }
  // The plug-in's flag as the device's information shows it.
  std::string HiddenOnServer() {
    com::Ptr<IDevice> device = DeviceNamed("Mirror1");
    // ASSERT macros need a function that returns void, so the failure is recorded with EXPECT and
    // the null device is handled by the early return.
    EXPECT_TRUE(device);
    if (!device) return "";
    const com::Bstr name("ha_is_SMISHidden");
    BSTR value = nullptr;
    EXPECT_EQ(device->GetPropertyValue(name.get(), &value), S_OK);
    // The caller owns the returned string, and Adopt takes it over.
    return com::Bstr::Adopt(value).Utf8();
  }
  bool DescriptorHidden() {
    std::string alias, name, id;
    bool hidden = false;
    // If the lookup fails, the failure is recorded and the result is the initial false, so a false
    // alone does not prove that a descriptor exists.
    EXPECT_EQ(resource_->GetHAPrimaryTargetParametersByHADeviceID("Mirror1", &alias, &name, &id, &hidden), 0);
    return hidden;
  }
};

// "address_port" of each channel.
std::vector<std::string> ChannelTexts(const LUMIVANE_HAPartner& partner) {
  // Keeps the order of the channels, so comparisons with the result check the order too. The
  // subnet mask is checked on the way, as it is not part of the text.
  std::vector<std::string> texts;
  for (const LUMIVANE_HAPartnerInterface& channel : partner.Channels) {
    texts.push_back(channel.IPAddress + "_" + channel.Port);
    EXPECT_EQ(channel.SubnetMask, "255.255.255.0");
  }
  return texts;
}

TEST_F(MirroredDevices, EachPartnerIsOneRecordWithItsChannelsAndBindsOnlyToThem) {
  std::vector<LUMIVANE_HAPartner> partners;
  ASSERT_TRUE(resource_->GetHADevicePartners("Mirror1", &partners)) << LogText();
  ASSERT_EQ(partners.size(), 2u);
  EXPECT_EQ(partners[0].TargetName, "iqn.2026-12.local.lumivane:partner-a");
  EXPECT_EQ(partners[0].TargetAlias, "a") << "the text after the second '-'";
  EXPECT_EQ(partners[0].TargetID, "ID_a");
  EXPECT_EQ(ChannelTexts(partners[0]),
            (std::vector<std::string>{LoopbackBlock::Address(2) + "_3260", LoopbackBlock::Address(3) + "_3260", LoopbackBlock::Address(2) + "_3261"}))
      << "synchronisation channels first";
  EXPECT_EQ(partners[1].TargetName, "partnerb");
  // There is no '-' in this name, so the whole name becomes the alias, and the ID is again "ID_"
  // plus the alias.
  EXPECT_EQ(partners[1].TargetAlias, "partnerb");
  EXPECT_EQ(partners[1].TargetID, "ID_partnerb");
  EXPECT_EQ(ChannelTexts(partners[1]), (std::vector<std::string>{LoopbackBlock::Address(4) + "_3260", LoopbackBlock::Address(4) + "_3261"}));

  // Through a connection that is open already, which stays open.
  ASSERT_TRUE(resource_->ConnectToServer());
  std::vector<LUMIVANE_HAPartner> again;
  EXPECT_TRUE(resource_->GetHADevicePartners("Mirror1", &again));
  EXPECT_EQ(again.size(), 2u);
  std::vector<LUMIVANE_HAPartner> none;
  EXPECT_TRUE(resource_->GetHADevicePartners("plain", &none)) << "an image device has no partners";
  EXPECT_TRUE(none.empty());
  // An unknown device is a failure, in contrast to the plain device above, which succeeds with an
  // empty list.
  EXPECT_FALSE(resource_->GetHADevicePartners("no-such-device", &none));
  resource_->DisconnectFromServer();

  // The SPC of the device's own target carries one iSCSI endpoint per partner, bound to the TCP
  // endpoints of that partner's channels only.
  ASSERT_TRUE(resource_->AddTCPandIPProtocolEndpointsToStorageSystem("127.0.0.1", "255.0.0.0",
                                                                      std::to_string(ports_.iscsi), kSystem, true, nullptr));
  Single_Instance<LUMIVANE_iSCSINode> spc;
  ASSERT_TRUE(resource_->AddTargetToStorageSystem("mirror", kMirrorTarget, kMirrorTarget, kSystem, nullptr, &spc));
  ASSERT_TRUE(resource_->AddHAiSCSIProtocolEndpointsToSPC(partners, spc.get(), false)) << LogText();
  EXPECT_EQ(resource_->m_iSCSINodeMap.size(), 1u);
  // Three endpoints: the target's own, partner-a's and partnerb's.
  EXPECT_EQ(resource_->m_iSCSIProtocolEndpointMap.size(), 3u);
  // One portal of the service itself plus 3 channels of partner-a and 2 of partnerb makes 6.
  EXPECT_EQ(resource_->m_TCPProtocolEndpointMap.size(), 6u);
  // Collecting by name makes the comparison independent of the order of the bindings, and
  // comparing the whole map also catches an endpoint bound to another partner's channel.
  std::map<std::string, std::set<std::string>> bound;  // endpoint -> TCP endpoint names
  for (const LUMIVANE_iSCSIBindsToTCP* binding : All(resource_->m_iSCSIBindsToTCPMap)) {
    bound[binding->Dependent->Name.value.str()].insert(binding->Antecedent->Name.value.str());
  }
  const std::string tcp = "TCPProtocolEndpoint_Node_A1_";
  EXPECT_EQ(bound, (std::map<std::string, std::set<std::string>>{
                       {std::string(kMirrorTarget) + ",t,0x0001", {tcp + "127.0.0.1_" + std::to_string(ports_.iscsi)}},
                       {"iqn.2026-12.local.lumivane:partner-a,t,0x0001",
                        {tcp + LoopbackBlock::Address(2) + "_3260", tcp + LoopbackBlock::Address(3) + "_3260", tcp + LoopbackBlock::Address(2) + "_3261"}},
                       {"partnerb,t,0x0001", {tcp + LoopbackBlock::Address(4) + "_3260", tcp + LoopbackBlock::Address(4) + "_3261"}}}));
  for (const LUMIVANE_iSCSIPortAvailableForNode* available : All(resource_->m_iSCSIPortAvailableForNodeMap)) {
    EXPECT_EQ(available->ManagedElement->Name.value, kMirrorTarget) << "every endpoint is the one SPC's";
  }

  // The SPC goes with all three endpoints; every TCP and IP endpoint stays.
  EXPECT_EQ(resource_->RemoveTargetFromStorageSystem(spc.get()), 0) << LogText();
  EXPECT_EQ(resource_->m_iSCSIProtocolEndpointMap.size(), 0u);
  EXPECT_EQ(resource_->m_iSCSIBindsToTCPMap.size(), 0u);
  EXPECT_EQ(resource_->m_HostediSCSIEndpointMap.size(), 0u);
  EXPECT_EQ(resource_->m_TCPProtocolEndpointMap.size(), 6u);
  // Six IP endpoints for four different addresses: each TCP endpoint has its own, even where two
  // channels share an address, as 3260 and 3261 of partnerb do.
  EXPECT_EQ(resource_->m_IPProtocolEndpointMap.size(), 6u);
}

TEST_F(MirroredDevices, SkippingTheFirstPartnerAddsOnlyTheOthers) {
  std::vector<LUMIVANE_HAPartner> partners;
  ASSERT_TRUE(resource_->GetHADevicePartners("Mirror1", &partners));
  Single_Instance<LUMIVANE_iSCSINode> spc;
  ASSERT_TRUE(resource_->AddTargetToStorageSystem("mirror", kMirrorTarget, kMirrorTarget, kSystem, nullptr, &spc));
  // The last argument skips partners[0], here partner-a, so neither its endpoint nor its three
  // channels may appear.
  ASSERT_TRUE(resource_->AddHAiSCSIProtocolEndpointsToSPC(partners, spc.get(), true));
  ASSERT_EQ(resource_->m_iSCSIProtocolEndpointMap.size(), 2u);
  // The target's own endpoint is the other of the two entries.
  EXPECT_EQ(resource_->m_iSCSIProtocolEndpointMap[1]->Name.value, "partnerb,t,0x0001");
  // These are partnerb's two channels; unlike the previous test, this one adds no portal for the
  // service itself.
  EXPECT_EQ(resource_->m_TCPProtocolEndpointMap.size(), 2u);
}

TEST_F(MirroredDevices, DescriptorsAnswerByTheirFirstMatch) {
  // Shares its target with the Mirror1 descriptor from SetUp but differs in device and hidden
  // flag, so a lookup by target has two candidates.
  resource_->AddHADeviceAndTargetDescriptor("Mirror2", "eui-second", "Mirror2", "", kMirrorTarget, kMirrorTarget,
                                            "mirror", true);
  EXPECT_TRUE(resource_->IsThisSPCofHAtarget(kMirrorTarget));
  EXPECT_TRUE(resource_->IsThisHAVolumeByName("eui-second"));
  EXPECT_TRUE(resource_->IsThisHAVolumeByDeviceID("Mirror1"));
  EXPECT_FALSE(resource_->IsThisHAVolumeByDeviceID("plain"));
  std::string deviceID;
  EXPECT_EQ(resource_->GetHADeviceIDByTargetID(kMirrorTarget, &deviceID), 0);
  EXPECT_EQ(deviceID, "Mirror1") << "the first one added";
  // The outputs are filled beforehand to show that a lookup without a match, result 3, leaves all
  // four untouched.
  std::string alias = "kept", name = "kept", id = "kept";
  bool hidden = true;
  EXPECT_EQ(resource_->GetHAPrimaryTargetParametersByHADeviceID("plain", &alias, &name, &id, &hidden), 3);
  EXPECT_EQ(alias + name + id, "keptkeptkept");
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(resource_->ModifyHADeviceHiddenFlagByDeviceID("plain", true));
  // A pass starts them afresh.
  ASSERT_NO_FATAL_FAILURE(Pass());
  EXPECT_FALSE(resource_->IsThisSPCofHAtarget(kMirrorTarget));
  EXPECT_EQ(resource_->GetHADeviceIDByTargetID(kMirrorTarget, &deviceID), 3);
}

TEST_F(MirroredDevices, HidingSetsThePlugInsFlagThenTheDescriptors) {
  EXPECT_EQ(HiddenOnServer(), "no");
  // The target ID is first resolved to a device through the descriptor list; then the server's
  // flag and the descriptor's are both set.
  EXPECT_EQ(resource_->SetHideFlagOfHADeviceByTargetID(kMirrorTarget, true), 0) << LogText();
  EXPECT_EQ(HiddenOnServer(), "yes");
  EXPECT_TRUE(DescriptorHidden());
  EXPECT_EQ(resource_->SetHideFlagOfHADeviceByDeviceID("Mirror1", false), 0);
  EXPECT_EQ(HiddenOnServer(), "no");
  EXPECT_FALSE(DescriptorHidden());
  // Through a connection that is open already.
  ASSERT_TRUE(resource_->ConnectToServer());
  EXPECT_EQ(resource_->SetHideFlagOfHADeviceByDeviceID("Mirror1", true), 0);
  resource_->DisconnectFromServer();
  EXPECT_EQ(HiddenOnServer(), "yes");

  // No descriptor has this target, so the result is the 3 of a failed lookup and the server's flag
  // keeps its value.
  EXPECT_EQ(resource_->SetHideFlagOfHADeviceByTargetID("iqn.2026-12.local.lumivane:other", false), 3);
  EXPECT_EQ(HiddenOnServer(), "yes") << "nothing was sent";

  // A device the server refuses the flag for keeps its descriptor's flag.
  resource_->AddHADeviceAndTargetDescriptor("Gone", "eui-gone", "Gone", "", "iqn.gone", "iqn.gone", "gone", false);
  // The descriptor exists but the server has no such device. The server is asked first, so its
  // refusal leaves the descriptor as it was.
  EXPECT_EQ(resource_->SetHideFlagOfHADeviceByDeviceID("Gone", true), 1);
  std::string alias, name, id;
  // Starts as true, so the false checked below must come from the descriptor.
  bool hidden = true;
  ASSERT_EQ(resource_->GetHAPrimaryTargetParametersByHADeviceID("Gone", &alias, &name, &id, &hidden), 0);
  EXPECT_FALSE(hidden);
  EXPECT_NE(LogText().find("HideTargetsOfHAiSCSNode: LumivaneX Error: "), std::string::npos);

  // Without a descriptor the flag still reaches the server; the result says the list lacked it.
  resource_->ClearAllHADeviceAndTargetDescriptors();
  // The result 1 therefore does not tell whether the server's flag changed: it did here, but not
  // for "Gone" above. The log messages tell the two apart.
  EXPECT_EQ(resource_->SetHideFlagOfHADeviceByDeviceID("Mirror1", false), 1);
  EXPECT_EQ(HiddenOnServer(), "no");
  EXPECT_NE(LogText().find("HideTargetsOfHAiSCSNode: Failed to modify HADevice HiddenFlag in HA Device list."),
            std::string::npos);
}

}  // namespace
}  // namespace cim_provider_e2e
