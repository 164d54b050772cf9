// The SPC of a server target with its iSCSI endpoint, bound to the TCP endpoints of the
// server's own interfaces, and its removal, which leaves the TCP and IP endpoints.

#include "cim_provider/core/e2e/tests/resource_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace cim_provider_e2e {
namespace {

struct Interface {
  std::string address, mask, port;
};

class ProtocolControllers : public ResourceOnService {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ResourceOnService::SetUp());
    ASSERT_NO_FATAL_FAILURE(Pass());
  }
  // The interfaces the service reports active, as the observer lists them.
  std::vector<Interface> ServiceInterfaces() {
    com::Ptr<INetworkInterfaces> interfaces;
    EXPECT_EQ(Observer()->get_ActiveInterfaces(interfaces.Out()), S_OK);
    LONG count = 0;
    interfaces->get_Count(&count);
    std::vector<Interface> found;
    for (LONG i = 0; i < count; ++i) {
      com::Variant item;
      interfaces->Item(com::Variant::Int32(i).get()[0], item.Out());
      com::Ptr<INetworkInterface> nic;
      item->pdispVal->QueryInterface(IID_INetworkInterface, nic.OutVoid());
      BSTR address = nullptr, mask = nullptr, port = nullptr;
      nic->get_IPAddress(&address);
      nic->get_SubnetMask(&mask);
      nic->get_Port(&port);
      found.push_back({com::Bstr::Adopt(address).Utf8(), com::Bstr::Adopt(mask).Utf8(), com::Bstr::Adopt(port).Utf8()});
    }
    return found;
  }
  // How many of each instance of an SPC's group the model holds.
  std::vector<size_t> Counts() const {
    return {resource_->m_TCPProtocolEndpointMap.size(),   resource_->m_IPProtocolEndpointMap.size(),
            resource_->m_TCPBindsToIPMap.size(),          resource_->m_HostedTCPEndpointMap.size(),
            resource_->m_HostedIPEndpointMap.size(),      resource_->m_EthernetPortIPImplementationMap.size(),
            resource_->m_iSCSINodeMap.size(),             resource_->m_StorageSystemiSCSINodeMap.size(),
            resource_->m_iSCSIProtocolEndpointMap.size(), resource_->m_HostediSCSIEndpointMap.size(),
            resource_->m_iSCSIPortAvailableForNodeMap.size(), resource_->m_iSCSIBindsToTCPMap.size(),
            resource_->m_EthernetPortiSCSIImplementationMap.size()};
  }
};

TEST_F(ProtocolControllers, TwoInterfacesAndOneTargetGiveOneSPCBoundToBothAndItsRemovalKeepsTheEndpoints) {
  // A service on loopback serves iSCSI on one interface; the second is one the refresh could
  // read from a service on two.
  std::vector<Interface> interfaces = ServiceInterfaces();
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_EQ(interfaces[0].address, "127.0.0.1");
  EXPECT_EQ(interfaces[0].port, std::to_string(ports_.iscsi));
  interfaces.push_back({"127.1.0.9", "255.0.0.0", "3260"});
  for (const Interface& nic : interfaces) {
    Single_Instance<LUMIVANE_TCPProtocolEndpoint> tcp;
    ASSERT_TRUE(resource_->AddTCPandIPProtocolEndpointsToStorageSystem(nic.address, nic.mask, nic.port, kSystem, true,
                                                                        &tcp));
    ASSERT_TRUE(tcp);
    EXPECT_EQ(tcp->InstanceID.value.str(),
              std::string("LUMIVANE:TCPProtocolEndpoint:Node_A1_") + nic.address + "_" + nic.port + ":COMMON");
  }
  std::string name, id;
  ASSERT_EQ(resource_->CreateLumivaneTarget("spc1", kSystem, &name, &id), 0) << LogText();
  Single_Instance<LUMIVANE_iSCSINode> spc;
  ASSERT_TRUE(resource_->AddTargetToStorageSystem("spc1", id, name, kSystem, nullptr, &spc));
  ASSERT_TRUE(spc);
  EXPECT_EQ(Counts(), (std::vector<size_t>{2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 1}));
  const LUMIVANE_iSCSINode* node = resource_->m_iSCSINodeMap[0];
  EXPECT_EQ(node->Name.value, name);
  EXPECT_EQ(node->DeviceID.value, id);
  EXPECT_EQ(node->ElementName.value, "spc1");
  EXPECT_EQ(node->MaxUnitsControlled.value, 256u);
  EXPECT_EQ(resource_->m_iSCSIProtocolEndpointMap[0]->Name.value, name + ",t,0x0001");
  for (const LUMIVANE_iSCSIBindsToTCP* binding : All(resource_->m_iSCSIBindsToTCPMap)) {
    EXPECT_NE(binding->Antecedent->InstanceID.value.str().find(":COMMON"), std::string::npos);
  }
  const LUMIVANE_IPProtocolEndpoint* ip = resource_->m_IPProtocolEndpointMap[0];
  EXPECT_EQ(ip->IPv4Address.value, "127.0.0.1");
  EXPECT_EQ(ip->SubnetMask.value, interfaces[0].mask);

  // The lookup hands out a copy.
  Single_Instance<LUMIVANE_iSCSINode> copy = resource_->GetSPCByNameAndSSName(name, kSystem);
  ASSERT_TRUE(copy);
  copy->ElementName.set("changed");
  EXPECT_EQ(node->ElementName.value, "spc1");
  EXPECT_FALSE(resource_->GetSPCByNameAndSSName(name, "Node_B2"));

  EXPECT_EQ(resource_->RemoveTargetFromStorageSystem(spc.get()), 0) << LogText();
  EXPECT_EQ(Counts(), (std::vector<size_t>{2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(resource_->RemoveTargetFromStorageSystem(spc.get()), 2) << "no such SPC any more";
  EXPECT_NE(LogText().find("Error: Can't find registered Protocol Controller with Name '" + name + "'"),
            std::string::npos);
}

TEST_F(ProtocolControllers, ASystemNamedWithCommonBindsItsTargetsToItsOwnInterfacesOnly) {
  // The system's name is part of every endpoint's InstanceID: a partner channel's endpoint of a
  // system named so still lacks the suffix that marks the server's own interfaces.
  const std::string system = "COMMON-SAN";
  ASSERT_TRUE(resource_->AddStorageSystem(system)) << LogText();
  ASSERT_TRUE(resource_->AddTCPandIPProtocolEndpointsToStorageSystem("127.0.0.1", "255.0.0.0", "3260", system, true,
                                                                      nullptr));
  ASSERT_TRUE(resource_->AddTCPandIPProtocolEndpointsToStorageSystem("127.1.0.2", "255.0.0.0", "3260", system, false,
                                                                      nullptr));
  ASSERT_TRUE(resource_->AddTargetToStorageSystem("t", "iqn.t", "iqn.t", system, nullptr, nullptr));
  ASSERT_EQ(resource_->m_iSCSIBindsToTCPMap.size(), 1u);
  EXPECT_EQ(resource_->m_iSCSIBindsToTCPMap[0]->Antecedent->InstanceID.value,
            "LUMIVANE:TCPProtocolEndpoint:COMMON-SAN_127.0.0.1_3260:COMMON");
}

TEST_F(ProtocolControllers, EndpointsNeedTheirStorageSystemAndTakeThePortTextsNumber) {
  const struct {
    const char* port;
    uint16_t number;
  } cases[] = {{"3260", 3260}, {" +12x", 12}, {"port", 0}, {"", 0}};
  for (const auto& c : cases) {
    Single_Instance<LUMIVANE_TCPProtocolEndpoint> tcp;
    ASSERT_TRUE(resource_->AddTCPandIPProtocolEndpointsToStorageSystem("10.0.0.1", "255.0.0.0", c.port, kSystem, false,
                                                                        &tcp));
    EXPECT_EQ(tcp->PortNumber.value, c.number) << c.port;
    EXPECT_EQ(tcp->InstanceID.value.str().find("COMMON"), std::string::npos) << c.port;
  }
  const std::vector<size_t> before = Counts();
  EXPECT_FALSE(resource_->AddTCPandIPProtocolEndpointsToStorageSystem("10.0.0.2", "", "1", "Node_B2", true, nullptr));
  EXPECT_FALSE(resource_->AddTargetToStorageSystem("a", "id", "iqn.x", "Node_B2", nullptr, nullptr));
  EXPECT_EQ(Counts(), before);
  // An SPC that is not in the model: 2, and nothing changes.
  Single_Instance<LUMIVANE_iSCSINode> stranger(LUMIVANE_iSCSINode::create(true));
  stranger->SystemCreationClassName.set("LUMIVANE_StorageSystem");
  stranger->SystemName.set(kSystem);
  stranger->CreationClassName.set("LUMIVANE_iSCSINode");
  stranger->DeviceID.set("nobody");
  EXPECT_EQ(resource_->RemoveTargetFromStorageSystem(stranger.get()), 2);
  EXPECT_EQ(Counts(), before);
}

}  // namespace
}  // namespace cim_provider_e2e
