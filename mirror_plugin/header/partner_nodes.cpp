// The partner nodes of a header: a partner's remote storage with its transport, login and links
// and its node, and the replication mapping of an asynchronous replica.
#include <arpa/inet.h>

#include <cstring>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/node_ref_guard.h"
#include "mirror_plugin/header/partner_info.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

using Hold = CountingCriticalSectionGuard;
// Returned by AddReplicaMapping when the device storages cannot be listed or there are none.
constexpr uint32_t kNoDeviceStorage = 4306;
// The highest LUN a target of the service serves.
constexpr uint32_t kHighestPartnerLun = 16383;

// The address stays in network byte order as inet_pton gives it, while the port is stored as
// passed. Text that does not parse leaves the address 0.
Ipv4Endpoint Endpoint(const char* address, uint16_t port) {
  Ipv4Endpoint endpoint{};
  endpoint.family = kIpv4Family;
  endpoint.port = port;
  in_addr parsed{};
  if (inet_pton(AF_INET, address, &parsed) == 1) endpoint.address = parsed.s_addr;
  return endpoint;
}

bool AddChannelLink(HeaderNodeRef& transport, int32_t type, uint32_t connections,
                    const ChannelAddress& channel) {
  const Ipv4Endpoint peer = Endpoint(channel.partner_address, channel.partner_port);
  const Ipv4Endpoint local = Endpoint(channel.local_address, static_cast<uint16_t>(channel.local_port));
  const bool bound = std::strcmp(channel.local_address, "0.0.0.0") != 0;
  return !transport.AddLink(type, channel.priority, connections, bound ? &local : nullptr, &peer)
              .empty();
}

// A credential may fill all 260 bytes without a terminator, so the length is bounded by the field.
std::string FieldText(const char (&field)[kCredentialSize]) {
  return std::string(field, strnlen(field, kCredentialSize));
}

}  // namespace

// Gives the first device storage a replication service for `node`, with a reference to the storage
// that holds the snapshots. Any node that is not an asynchronous replica returns 0 unchanged,
// before `snapshots` is looked at; for a replica a null `snapshots` ends in failure.
// AddPartnerNode calls this with lock_ already held, so the lock has to allow re-entry by its
// owner.
uint32_t HeaderDocument::AddReplicaMapping(HeaderNodeRef& node, HeaderNodeRef* snapshots,
                                           uint32_t replicator, bool mapping) {
  if (node.empty()) return os::kErrorInvalidParameter;
  Hold hold(&lock_);
  if (node.GetChild("type").GetNumber() != kAsyncReplica) return 0;
  HeaderNodeList storages;
  if (ListDeviceStorages(storages, true) != 0 || storages.empty()) return kNoDeviceStorage;
  HeaderNodeRef& device = storages[0];
  // An empty result alone does not prove that there is no replication: errno must also say "no
  // entry". It is cleared first so that an older value cannot decide the outcome.
  errno = 0;
  if (!device.GetReplication().empty() || errno != errno_value::kNoEntry) {
    return os::kErrorAlreadyExists;
  }
  HeaderNodeRef service = device.AddReplicationService();
  if (service.empty()) return os::kErrorFunctionFailed;
  RemoveUnlessCommitted undo(service);
  HeaderNodeRef snapshots_ref =
      snapshots != nullptr ? service.AddStorageRef(*snapshots) : HeaderNodeRef();
  if (snapshots_ref.empty() || service.GetOrAddChild("mapping").SetFlag(mapping) != 0 ||
      node.GetOrAddChild("replicator").SetNumber(replicator) != 0 ||
      snapshots_ref.GetOrAddChild("snapshots").SetFlag(true) != 0) {
    return os::kErrorFunctionFailed;
  }
  // A partner replica also needs a reference to its own storage, marked "replica". When the local
  // node is the replica, the service keeps just the snapshots reference.
  if (std::strcmp(node.GetText().c_str(), kLocalNodeName) != 0) {
    HeaderNodeRef replica = node.GetFirstNodeStorage();
    if (replica.empty()) return os::kErrorFunctionFailed;
    HeaderNodeRef replica_ref = service.AddStorageRef(replica);
    if (replica_ref.empty() || replica_ref.GetOrAddChild("replica").SetFlag(true) != 0) {
      return os::kErrorFunctionFailed;
    }
  }
  undo.Commit();
  return 0;
}

// Builds the partner from the bottom up: remote storage, login, links, node, replication mapping,
// tasks. The lock is held throughout, and the guards are committed only after the optional save,
// so every earlier return leaves them uncommitted.
uint32_t HeaderDocument::AddPartnerNode(uint32_t sessions, const Lv_Partner_Info& description,
                                        HeaderNodeRef* snapshots, bool deferred) {
  Hold hold(&lock_);
  const char* target = description.target_name.c_str();
  // The partner's device at the LUN its description names (0 unless given): another mirrored
  // device on the same target is another LUN, and links to LUN 0 would reach the wrong device.
  if (description.lun > kHighestPartnerLun) return os::kErrorFunctionFailed;
  HeaderNodeRef storage =
      AddSystemStorage(kStorageTypeRemote, target, static_cast<uint16_t>(description.lun), 0, 0, true);
  if (storage.empty()) return os::kErrorFunctionFailed;
  RemoveUnlessCommitted undo_storage(storage);
  HeaderNodeRef transport = storage.GetTransport();
  if (transport.empty() || transport.SetType(0) != 0) return os::kErrorFunctionFailed;
  if (description.auth_type == kAuthenticationChap ||
      description.auth_type == kAuthenticationMutualChap) {
    AuthenticationInfo login;
    login.type = description.auth_type;
    // All four parts are marked present for one-way CHAP too; the mutual name and secret then hold
    // whatever the description has, possibly empty text.
    login.has_login = login.has_passwd = login.has_name = login.has_secret = true;
    login.login = FieldText(description.chap_login);
    login.passwd = FieldText(description.chap_password);
    login.name = FieldText(description.mchap_name);
    login.secret = FieldText(description.mchap_secret);
    if (storage.SetAuthentication(login) != 0) return os::kErrorFunctionFailed;
  }
  // Data links get the requested number of sessions as their connection count, control links below
  // always 1.
  for (const ChannelAddress& channel : description.sync_channels) {
    if (!AddChannelLink(transport, kLinkData, sessions, channel)) return os::kErrorFunctionFailed;
  }
  for (const ChannelAddress& channel : description.heartbeat_channels) {
    if (!AddChannelLink(transport, kLinkControl, 1, channel)) return os::kErrorFunctionFailed;
  }
  HeaderNodeRef node = AddNode(target, &storage, description.node_flags);
  if (node.empty()) return os::kErrorFunctionFailed;
  // Declared after undo_storage and therefore destroyed before it, so the node is dealt with
  // before the storage it was created on.
  RemoveUnlessCommitted undo_node(node);
  if (node.GetOrAddChild("type").SetNumber(description.node_type) != 0 ||
      node.GetOrAddChild("priority").SetNumber(description.priority) != 0 ||
      node.GetOrAddChild("sync_status").SetCount(0) != 0) {
    return os::kErrorFunctionFailed;
  }
  HeaderNodeRef local = GetNamedNode(kLocalNodeName, true);
  const uint32_t local_type = local.GetChild("type").GetNumber();
  // A local heartbeat or witness node sets up no mapping. Otherwise the snapshots go to the
  // storage the caller gave or, failing that, to the local node's first one; `feeding` must
  // outlive `journal`, which may point to it.
  if (local_type == kSynchMirror || local_type == kAsyncReplica) {
    HeaderNodeRef feeding = snapshots != nullptr ? HeaderNodeRef() : local.GetFirstNodeStorage();
    HeaderNodeRef* journal = snapshots != nullptr ? snapshots : &feeding;
    if (AddReplicaMapping(node, journal->empty() ? nullptr : journal, description.replicator,
                          description.snapshot_mapping) != 0) {
      return os::kErrorFunctionFailed;
    }
  }
  // The replication service belongs to the device at LUN 0, not to the new node or storage, and
  // AddReplicaMapping has already committed its own guard. It therefore has to be removed
  // explicitly on a later failure. For other node types nothing was added, so an existing service
  // must stay.
  const auto drop_replication = [&] {
    if (description.node_type == kAsyncReplica) {
      HeaderNodeRef device = GetStorageByLun(0, true);
      HeaderNodeRef service = device.GetReplication();
      if (!service.empty()) service.Remove();
    }
  };
  if (!description.tasks.empty()) {
    HeaderNodeRef service = GetStorageByLun(0, true).GetReplication();
    if (service.empty() || service.ParseTaskList(description.tasks.c_str()) != 0) {
      drop_replication();
      return os::kErrorFunctionFailed;
    }
  }
  // With `deferred` set, the change stays in memory and nothing is written here.
  if (!deferred && Save() != 0) {
    drop_replication();
    return os::kErrorFunctionFailed;
  }
  undo_node.Commit();
  undo_storage.Commit();
  return 0;
}

}  // namespace duplane
