// The SPCs of the model, one per server target, with their iSCSI endpoints, and the TCP and IP
// endpoints those are bound to: of the server's own interfaces ("COMMON"), and of the channels
// of a mirrored device's partners, which only that partner's iSCSI endpoint is bound to.

#include <cstdlib>
#include <string>

#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// Written at the end of an InstanceID by AddTCPandIPProtocolEndpointsToStorageSystem and looked
// for by IsCommonEndpoint, so both follow from this one text.
constexpr const char* kCommonEndpoints = "COMMON";

// Whether `endpoint` is one of the server's own interfaces: its InstanceID ends in ":COMMON".
// Only the end counts, since the InstanceID also carries the system's name and the address.
bool IsCommonEndpoint(const LUMIVANE_TCPProtocolEndpoint& endpoint) {
  return endpoint.InstanceID.value.str().ends_with(std::string(":").append(kCommonEndpoints));
}

// Whether `reference` holds the element with `element`'s Name, SystemCreationClassName and
// SystemName (an SPC or an endpoint).
template <class A, class B>
bool SameElement(const A* reference, const B& element) {
  // Compares values, not addresses, because associations refer to copies of the elements and not
  // to the instances in the maps. A null reference matches nothing, which callers rely on when
  // they read a matched reference without a test.
  return reference != nullptr && reference->Name.value == element.Name.value &&
         reference->SystemCreationClassName.value == element.SystemCreationClassName.value &&
         reference->SystemName.value == element.SystemName.value;
}

// The keys an element hosted by `system` takes from it, and its class name.
template <class T>
void SetHostedKeys(T* element, const LUMIVANE_StorageSystem* system, const char* creationClass) {
  element->SystemCreationClassName.set(system->CreationClassName.value);
  element->SystemName.set(system->Name.value);
  element->CreationClassName.set(creationClass);
}

// A port text as a number: white space and a sign first, then decimal digits up to the first
// other character; 0 without digits.
uint16_t PortNumberOf(const std::string& port) { return static_cast<uint16_t>(std::strtol(port.c_str(), nullptr, 10)); }

// Removes each of `marked` from `map` after its `line` with the name `nameOf` gives.
template <class T, class Name>
void RemoveMarked(Instance_Map<T>& map, const std::vector<T*>& marked, const char* line, Name&& nameOf) {
  // The pointers must come from `map` itself and still be in it. The name is read before the
  // removal, while the instance is certain to be there, and RemoveOwn looks up the position
  // afresh, since earlier removals can shift it. `line` must take exactly one text.
  for (const T* instance : marked) {
    LogLine(2, kFacilityResource, line, nameOf(*instance).c_str());
    RemoveOwn(map, instance);
  }
}

}  // namespace

bool Resource::AddTCPandIPProtocolEndpointsToStorageSystem(const std::string& address, const std::string& subnetMask,
                                                           const std::string& port, const std::string& systemName,
                                                           bool common,
                                                           Single_Instance<LUMIVANE_TCPProtocolEndpoint>* tcp) {
  LUMIVANE_TRACE("cimple::Resource::AddTCPandIPProtocolEndpointsToStorageSystem");
  // Looked up before anything is made, so an unknown system gives false and leaves the maps
  // unchanged.
  const LUMIVANE_StorageSystem* system = RegisteredStorageSystem(systemName);
  if (system == nullptr) return false;
  const std::string where = std::string(systemName).append("_").append(address).append("_").append(port);
  Single_Instance<LUMIVANE_TCPProtocolEndpoint> tcpEndpoint(LUMIVANE_TCPProtocolEndpoint::create(true));
  SetHostedKeys(tcpEndpoint.get(), system, "LUMIVANE_TCPProtocolEndpoint");
  tcpEndpoint->Name.set(std::string("TCPProtocolEndpoint_").append(where));
  std::string instanceID = std::string("LUMIVANE:TCPProtocolEndpoint:").append(where);
  // Without this ending, AddTargetToStorageSystem does not bind the endpoint by default. That
  // keeps a partner's channels away from the other targets.
  if (common) instanceID.append(":").append(kCommonEndpoints);
  tcpEndpoint->InstanceID.set(instanceID);
  // The text 3260 becomes the number 3260 here, while the names above keep the port as it was
  // written.
  tcpEndpoint->PortNumber.set(PortNumberOf(port));
  Single_Instance<LUMIVANE_IPProtocolEndpoint> ipEndpoint(LUMIVANE_IPProtocolEndpoint::create(true));
  SetHostedKeys(ipEndpoint.get(), system, "LUMIVANE_IPProtocolEndpoint");
  ipEndpoint->Name.set(std::string("IPProtocolEndpoint_").append(where));
  ipEndpoint->IPv4Address.set(address);
  ipEndpoint->SubnetMask.set(subnetMask);

  // The first Ethernet port of the map stands for the hardware behind the IP endpoint, whatever
  // its address, so that map has to be filled before endpoints are added.
  const LUMIVANE_EthernetPort* ethernet = m_EthernetPortMap[0];
  // Linked copies both ends, so the associations are made only after the endpoints have their
  // properties; a property set later would be missing from the copies. They also have to be made
  // before the endpoints are released to the maps below.
  auto* binding = Linked(&LUMIVANE_TCPBindsToIP::Antecedent, ipEndpoint.get(), &LUMIVANE_TCPBindsToIP::Dependent,
                         tcpEndpoint.get());
  auto* hostedTcp = Linked(&LUMIVANE_HostedTCPEndpoint::Antecedent, system, &LUMIVANE_HostedTCPEndpoint::Dependent,
                           tcpEndpoint.get());
  auto* hostedIp = Linked(&LUMIVANE_HostedIPEndpoint::Antecedent, system, &LUMIVANE_HostedIPEndpoint::Dependent,
                          ipEndpoint.get());
  auto* implementation = Linked(&LUMIVANE_EthernetPortIPImplementation::Antecedent, ethernet,
                                &LUMIVANE_EthernetPortIPImplementation::Dependent, ipEndpoint.get());
  // The caller gets a copy of its own, taken before the release. It stays usable even when the map
  // already holds an endpoint with these keys and Keep drops the new one.
  if (tcp != nullptr) tcp->reset(clone(tcpEndpoint.get()));
  // Adding the same address and port again is harmless to the maps: an instance whose keys are
  // there already is dropped, and the answer is still true.
  Keep(m_TCPProtocolEndpointMap, tcpEndpoint.release());
  Keep(m_IPProtocolEndpointMap, ipEndpoint.release());
  Keep(m_TCPBindsToIPMap, binding);
  Keep(m_HostedTCPEndpointMap, hostedTcp);
  Keep(m_HostedIPEndpointMap, hostedIp);
  Keep(m_EthernetPortIPImplementationMap, implementation);
  return true;
}

bool Resource::AddTargetToStorageSystem(const std::string& alias, const std::string& targetID,
                                        const std::string& targetName, const std::string& systemName,
                                        const std::vector<Single_Instance<LUMIVANE_TCPProtocolEndpoint>>* tcp,
                                        Single_Instance<LUMIVANE_iSCSINode>* spc) {
  LUMIVANE_TRACE("cimple::Resource::AddTargetToStorageSystem");
  const LUMIVANE_StorageSystem* system = RegisteredStorageSystem(systemName);
  if (system == nullptr) return false;
  Single_Instance<LUMIVANE_iSCSINode> node;
  // A filled `spc` means one more endpoint for an existing SPC: `alias` and `targetID` go unused,
  // and no SPC or system association is added. With a null pointer or an empty holder, a new SPC
  // is made from the arguments.
  if (spc != nullptr && *spc) {
    node.reset(clone(spc->get()));
  } else {
    node.reset(LUMIVANE_iSCSINode::create(true));
    SetHostedKeys(node.get(), system, "LUMIVANE_iSCSINode");
    node->DeviceID.set(targetID);
    node->Name.set(targetName);
    node->ElementName.set(alias);
    node->NameFormat.set(0);
    node->MaxUnitsControlled.set(256);
    Keep(m_StorageSystemiSCSINodeMap, Linked(&LUMIVANE_StorageSystemiSCSINode::GroupComponent, system,
                                             &LUMIVANE_StorageSystemiSCSINode::PartComponent, node.get()));
    // The map gets a copy, because `node` is still needed for the association with the endpoint
    // and for the hand-over to the caller at the end.
    Keep(m_iSCSINodeMap, clone(node.get()));
  }

  Single_Instance<LUMIVANE_iSCSIProtocolEndpoint> endpoint(LUMIVANE_iSCSIProtocolEndpoint::create(true));
  SetHostedKeys(endpoint.get(), system, "LUMIVANE_iSCSIProtocolEndpoint");
  // Target iqn.x:t1 gives the endpoint name iqn.x:t1,t,0x0001. The name comes from `targetName`,
  // not from the SPC, so a partner's endpoint on a shared SPC keeps a name of its own.
  endpoint->Name.set(std::string(targetName).append(",t,0x0001"));
  endpoint->Identifier.set("000000000001");
  endpoint->ConnectionType.set(7);
  endpoint->Role.set(3);
  endpoint->ProtocolIFType.set(1);
  Keep(m_HostediSCSIEndpointMap, Linked(&LUMIVANE_HostediSCSIEndpoint::Antecedent, system,
                                        &LUMIVANE_HostediSCSIEndpoint::Dependent, endpoint.get()));
  Keep(m_iSCSIPortAvailableForNodeMap, Linked(&LUMIVANE_iSCSIPortAvailableForNode::AvailableSAP, endpoint.get(),
                                              &LUMIVANE_iSCSIPortAvailableForNode::ManagedElement, node.get()));
  const auto bind = [&](const LUMIVANE_TCPProtocolEndpoint* tcpEndpoint) {
    Keep(m_iSCSIBindsToTCPMap, Linked(&LUMIVANE_iSCSIBindsToTCP::Antecedent, tcpEndpoint,
                                      &LUMIVANE_iSCSIBindsToTCP::Dependent, endpoint.get()));
  };
  // A null list asks for the system's common endpoints, which must therefore be in the map before
  // the target is added; those added later are not bound to it. A list that is given is used as it
  // stands, and an empty one binds nothing.
  if (tcp == nullptr) {
    for (const LUMIVANE_TCPProtocolEndpoint* common :
         AllWhere(m_TCPProtocolEndpointMap, [&](const LUMIVANE_TCPProtocolEndpoint& e) {
           // The map holds the endpoints of different systems together, so the system's name is
           // checked besides the ending.
           return e.SystemName.value == systemName && IsCommonEndpoint(e);
         })) {
      bind(common);
    }
  } else {
    for (const auto& listed : *tcp) bind(listed.get());
  }
  Keep(m_EthernetPortiSCSIImplementationMap,
       Linked(&LUMIVANE_EthernetPortiSCSIImplementation::Antecedent, m_EthernetPortMap[0],
              &LUMIVANE_EthernetPortiSCSIImplementation::Dependent, endpoint.get()));
  // Released only now, because the associations above copy from the endpoint.
  Keep(m_iSCSIProtocolEndpointMap, endpoint.release());
  // The caller's holder is replaced only on success. It then holds the new SPC, or a copy equal to
  // the one it came with.
  if (spc != nullptr) *spc = std::move(node);
  return true;
}

bool Resource::AddHAiSCSIProtocolEndpointsToSPC(const std::vector<LUMIVANE_HAPartner>& partners,
                                                const LUMIVANE_iSCSINode* spc, bool skipFirst) {
  LUMIVANE_TRACE("cimple::Resource::AddHAiSCSIProtocolEndpointsToSPC");
  const std::string systemName = spc->SystemName.value.str();
  bool result = true;
  // With `skipFirst` and three partners, the ones at index 1 and 2 are added; with one partner or
  // none, nothing is done and the answer is true.
  for (size_t i = skipFirst ? 1 : 0; i < partners.size(); ++i) {
    const LUMIVANE_HAPartner& partner = partners[i];
    std::vector<Single_Instance<LUMIVANE_TCPProtocolEndpoint>> tcp;
    for (const LUMIVANE_HAPartnerInterface& channel : partner.Channels) {
      Single_Instance<LUMIVANE_TCPProtocolEndpoint> endpoint;
      // Passing false leaves the common ending off, so these endpoints serve only the partner
      // whose list they go into.
      if (AddTCPandIPProtocolEndpointsToStorageSystem(channel.IPAddress, channel.SubnetMask, channel.Port, systemName,
                                                      false, &endpoint)) {
        tcp.push_back(std::move(endpoint));
      } else {
        LogLine(0, kFacilityResource,
                "Failed to add HA Partner's TCPandIPProtocolEndpoints (IP: %s, Port: %s, Mask: %s) of Storage System "
                "'%s' to Resource.",
                channel.IPAddress.c_str(), channel.Port.c_str(), channel.SubnetMask.c_str(), systemName.c_str());
        // A failed channel is remembered in the result but does not stop the work: the partner is
        // still added with the channels that succeeded, and the next partners follow.
        result = false;
      }
    }
    // A filled holder makes AddTargetToStorageSystem add the partner's endpoint to this SPC
    // instead of making a new one. The copy keeps the caller's `spc` out of the exchange and is
    // dropped after the call.
    Single_Instance<LUMIVANE_iSCSINode> node(clone(spc));
    if (!AddTargetToStorageSystem(partner.TargetAlias, partner.TargetID, partner.TargetName, systemName, &tcp,
                                  &node)) {
      LogLine(0, kFacilityResource, "Failed to add additional HA iSCSIProtocolEndpoint '%s' to SPC '%s' at Storage System '%s'.",
              partner.TargetName.c_str(), spc->Name.value.c_str(), systemName.c_str());
      result = false;
    }
  }
  return result;
}

// Takes the SPC out of the model together with its iSCSI endpoints and the associations of both,
// working from the endpoints towards the SPC. It answers 0 when done and 2 as soon as an expected
// instance is missing; what was removed up to then stays removed. The TCP and IP endpoints are not
// touched, since other targets can be bound to the same ones.
int Resource::RemoveTargetFromStorageSystem(const LUMIVANE_iSCSINode* spc) {
  LUMIVANE_TRACE("cimple::Resource::RemoveTargetFromStorageSystem");
  // The argument may be a copy, such as GetSPCByNameAndSSName gives. From here on the map's own
  // instance with its keys is used, which has to stay in the map until the last step.
  const LUMIVANE_iSCSINode* own = m_iSCSINodeMap.lookup(spc);
  if (own == nullptr) {
    LogLine(0, kFacilityResource, "Error: Can't find registered Protocol Controller with Name '%s'",
            spc->Name.value.c_str());
    return 2;
  }
  const std::string spcName = own->Name.value.str();

  // The iSCSI endpoints, each removed as soon as it is found, then what made them available.
  const auto available = AllWhere(m_iSCSIPortAvailableForNodeMap, [&](const LUMIVANE_iSCSIPortAvailableForNode& a) {
    return SameElement(a.ManagedElement, *own);
  });
  // Copies of the endpoints, kept because the later steps find their associations by the
  // endpoints' keys after the endpoints themselves have left the map.
  std::vector<Single_Instance<LUMIVANE_iSCSIProtocolEndpoint>> endpoints;
  for (const LUMIVANE_iSCSIPortAvailableForNode* association : available) {
    LogLine(2, kFacilityResource, "iSCSIPortAvailableForNode instance found and scheduled for deletion ('%s').",
            spcName.c_str());
    // An association without an endpoint adds nothing to `endpoints`, but it is still removed with
    // the others below.
    if (association->AvailableSAP == nullptr) continue;
    endpoints.emplace_back(clone(association->AvailableSAP));
    const LUMIVANE_iSCSIProtocolEndpoint* endpoint = m_iSCSIProtocolEndpointMap.lookup(association->AvailableSAP);
    if (endpoint == nullptr) {
      LogLine(0, kFacilityResource,
              "Failed to delete iSCSIProtocolEndpoint. Can't find registered iSCSIProtocolEndpoint instance ('%s').",
              association->AvailableSAP->Name.value.c_str());
      return 2;
    }
    // Removing here does not disturb the loop, which goes through pointers into the map of
    // associations, not into the map of endpoints.
    RemoveOwn(m_iSCSIProtocolEndpointMap, endpoint);
    LogLine(2, kFacilityResource, "iSCSIProtocolEndpointInstance instance found and deleted ('%s').",
            endpoints.back()->Name.value.c_str());
  }
  if (available.empty()) {
    LogLine(0, kFacilityResource,
            "Failed to delete iSCSIPortAvailableForNode instances associated with iSCSINode. Can't find any registered "
            "iSCSIPortAvailableForNode association concerned with iSCSINode (Name = '%s').",
            spcName.c_str());
    return 2;
  }
  RemoveMarked(m_iSCSIPortAvailableForNodeMap, available, "Deleting instance of iSCSIPortAvailableForNode ('%s').",
               [&](const LUMIVANE_iSCSIPortAvailableForNode&) { return spcName; });

  // An SPC can have several endpoints, its own and one for each partner added by
  // AddHAiSCSIProtocolEndpointsToSPC, so a reference is compared with each of them until one
  // matches.
  const auto onEndpoint = [&](const LUMIVANE_iSCSIProtocolEndpoint* reference) {
    for (const auto& endpoint : endpoints) {
      if (SameElement(reference, *endpoint)) return true;
    }
    return false;
  };
  // Only the last endpoint is named in the failure lines below, though the searches cover them
  // all. The name is empty when no association had an endpoint.
  const std::string lastEndpoint = endpoints.empty() ? "" : endpoints.back()->Name.value.str();
  // Reads Dependent without a null test. This holds because it is used only on associations that
  // `onEndpoint` accepted, and that refuses a null reference.
  const auto endpointName = [](const auto& association) { return association.Dependent->Name.value.str(); };

  // Collected first and removed afterwards, since a removal during the search could shift the
  // positions it counts through.
  const auto bindings = AllWhere(m_iSCSIBindsToTCPMap, [&](const LUMIVANE_iSCSIBindsToTCP& b) { return onEndpoint(b.Dependent); });
  for (const LUMIVANE_iSCSIBindsToTCP* binding : bindings) {
    LogLine(2, kFacilityResource, "iSCSIBindsToTCP instance found and scheduled for deletion ('%s').",
            endpointName(*binding).c_str());
  }
  // One binding on one of the endpoints is enough to go on. With none at all the removal ends
  // here, when the endpoints and their availability associations are already gone.
  if (bindings.empty()) {
    LogLine(0, kFacilityResource,
            "Failed to delete iSCSIBindsToTCP instances associated with iSCSIProtocolEndpoint. Can't find any "
            "registered iSCSIBindsToTCP association concerned with iSCSIProtocolEndpoint (Name = '%s').",
            lastEndpoint.c_str());
    return 2;
  }
  RemoveMarked(m_iSCSIBindsToTCPMap, bindings, "Deleting instance of iSCSIBindsToTCP ('%s').", endpointName);

  // The same sequence as for the TCP bindings: collect by endpoint, log, give up with 2 when there
  // is none, then remove.
  const auto implementations = AllWhere(m_EthernetPortiSCSIImplementationMap, [&](const LUMIVANE_EthernetPortiSCSIImplementation& i) {
    return onEndpoint(i.Dependent);
  });
  for (const LUMIVANE_EthernetPortiSCSIImplementation* implementation : implementations) {
    LogLine(2, kFacilityResource, "EthernetPortiSCSIImplementation instance found and scheduled for deletion ('%s').",
            endpointName(*implementation).c_str());
  }
  if (implementations.empty()) {
    LogLine(0, kFacilityResource,
            "Failed to delete EthernetPortiSCSIImplementation instances associated with iSCSIProtocolEndpoint. Can't "
            "find any registered EthernetPortiSCSIImplementation association concerned with iSCSIProtocolEndpoint "
            "(Name = '%s').",
            lastEndpoint.c_str());
    return 2;
  }
  RemoveMarked(m_EthernetPortiSCSIImplementationMap, implementations,
               "Deleting instance of EthernetPortiSCSIImplementation ('%s').", endpointName);

  // A missing hosting association is no failure here, unlike the other kinds, and its removal is
  // not logged.
  for (const LUMIVANE_HostediSCSIEndpoint* hosting :
       AllWhere(m_HostediSCSIEndpointMap, [&](const LUMIVANE_HostediSCSIEndpoint& h) { return onEndpoint(h.Dependent); })) {
    RemoveOwn(m_HostediSCSIEndpointMap, hosting);
  }

  // Compares with `own`, so it has to run before the SPC leaves its map.
  const auto aggregations = AllWhere(m_StorageSystemiSCSINodeMap, [&](const LUMIVANE_StorageSystemiSCSINode& a) {
    return SameElement(a.PartComponent, *own);
  });
  for (size_t i = 0; i < aggregations.size(); ++i) {
    LogLine(2, kFacilityResource, "StorageSystemiSCSINode instance found and scheduled for deletion ('%s').",
            spcName.c_str());
  }
  if (aggregations.empty()) {
    LogLine(0, kFacilityResource,
            "Failed to delete StorageSystemiSCSINode instances associated with iSCSINode. Can't find any registered "
            "StorageSystemiSCSINode association concerned with iSCSINode (Name = '%s').",
            spcName.c_str());
    return 2;
  }
  RemoveMarked(m_StorageSystemiSCSINodeMap, aggregations, "Deleting instance of StorageSystemiSCSINode ('%s').",
               [&](const LUMIVANE_StorageSystemiSCSINode&) { return spcName; });

  LogLine(2, kFacilityResource, "iSCSINode instance found and deleted ('%s').", spcName.c_str());
  // Comes last because the searches above read the keys of `own`, which must not be used after
  // this. The log lines use the copied name instead.
  RemoveOwn(m_iSCSINodeMap, own);
  return 0;
}

Single_Instance<LUMIVANE_iSCSINode> Resource::GetSPCByNameAndSSName(const std::string& name,
                                                                    const std::string& systemName) {
  LUMIVANE_TRACE("cimple::Resource::GetSPCByNameAndSSName");
  // Both names have to match, since the map holds the SPCs of different systems together.
  const LUMIVANE_iSCSINode* found = FirstWhere(m_iSCSINodeMap, [&](const LUMIVANE_iSCSINode& n) {
    return n.Name.value == name && n.SystemName.value == systemName;
  });
  LogLine(2, kFacilityResource,
          found != nullptr ? "iSCSINode found (Name = '%s', StorageSystemName = '%s')."
                           : "iSCSINode NOT found (Name = '%s', StorageSystemName = '%s').",
          name.c_str(), systemName.c_str());
  // The caller owns the copy, which later changes to the map do not reach; it is null when there
  // is no such SPC. The copy can serve as `spc` for AddTargetToStorageSystem or
  // RemoveTargetFromStorageSystem.
  return Single_Instance<LUMIVANE_iSCSINode>(found == nullptr ? nullptr : clone(found));
}

}  // namespace cimple
