/*
 * Takes partners out of a header document, finds a new replicator for replicas that lost theirs,
 * and reads a partner node back into a description. remove_partners runs the whole removal on a
 * saved copy before repeating it on the live document, because RemoveFrom stops at the first error
 * and does not undo what it has done. GetPartnerInfo is separate: it follows a node to its first
 * storage, and from there to the transport, links and login.
 */
#include "mirror_plugin/header/partner_removal.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/node_ref_guard.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr int32_t kSnapCreate = 4;
constexpr uint32_t kDay = 86400;

// Removes the partners and elects replicators in `document` without saving: 0 or 1627.
uint32_t RemoveFrom(HeaderDocument& document, const std::vector<std::string>& names,
                    const BrokenDownTime& first_snapshot, bool log) {
  // Both the node and its remote storage must be found under the name, so an unknown name, or one
  // listed twice, fails the whole call.
  for (const std::string& name : names) {
    HeaderNodeRef node = document.GetNamedNode(name.c_str(), true);
    HeaderNodeRef storage = document.GetStorageByName(name.c_str(), true);
    if (node.empty() || storage.empty()) return os::kErrorFunctionFailed;
    if (node.IsAsyncReplica()) {
      // The service may well carry identifier 0: it is often the storage's first.
      HeaderNodeRef service = document.GetStorageByLun(0, true).GetReplication();
      if (service.empty()) return os::kErrorFunctionFailed;
      HeaderNodeList snapshots;
      errno = 0;
      HeaderNodeRef device = document.GetStorageByLun(0, true);
      if (device.ListStorageSnapshots(snapshots) != 0 && snapshots.empty()) return os::kErrorFunctionFailed;
      // Snapshots and the replication service sit on the device at LUN 0, so removing the
      // replica's node and storage would leave them behind.
      for (HeaderNodeRef& snapshot : snapshots) snapshot.Remove();
      if (service.Remove() != 0) return os::kErrorFunctionFailed;
    }
    if (node.Remove() != 0 || storage.Remove() != 0) return os::kErrorFunctionFailed;
  }
  // Listed only after all removals, so a partner that has just been removed cannot be elected.
  HeaderNodeList nodes;
  if (document.ListNodes(nodes, true) != 0) return os::kErrorFunctionFailed;
  for (HeaderNodeRef& node : nodes) {
    if (!node.IsAsyncReplica()) continue;
    // The caller passes `log` as true for the copy and false for the live document, so the line
    // appears once per removal.
    if (!node.HasReplicator() && log) {
      LogAssertFailed("HAHeader", 1035, "itr->exist(HDR_PRM_RPL_REPLICATOR)");
    }
    HeaderNodeRef replicator = node.GetOrAddChild("replicator");
    const uint32_t fed_by = replicator.GetNumber();
    HeaderNodeRef* chosen = nullptr;
    bool fed = false;
    // One pass answers two questions: whether a node with the replicator's priority still exists,
    // and which synchronous mirror has the lowest priority number. If the replica was fed by 1 and
    // mirrors 0 and 2 remain, it is not fed and 0 is chosen. On equal priorities the first listed
    // wins.
    for (HeaderNodeRef& other : nodes) {
      const uint32_t priority = other.GetChild("priority").GetNumber();
      fed = fed || priority == fed_by;
      if (other.GetChild("type").GetNumber() == kSynchMirror &&
          (chosen == nullptr || priority < chosen->GetChild("priority").GetNumber())) {
        chosen = &other;
      }
    }
    if (fed) continue;
    HeaderNodeRef service = document.GetStorageByLun(0, true).GetReplication();
    // With no synchronous mirror left nothing can feed the replica, so its replicator entry and
    // the scheduled tasks go as well.
    if (chosen == nullptr) {
      node.RemoveReplicator();
      HeaderNodeList tasks;
      service.ListTasks(tasks);
      for (HeaderNodeRef& task : tasks) task.Remove();
      continue;
    }
    if (replicator.SetNumber(chosen->GetChild("priority").GetNumber()) != 0) return os::kErrorFunctionFailed;
    // The snapshot task is added only when the local node itself takes over the feeding.
    if (std::strcmp(chosen->GetText().c_str(), kLocalNodeName) == 0 &&
        service.AddTask(kSnapCreate, first_snapshot, 0, kDay, 0).empty()) {
      return os::kErrorFunctionFailed;
    }
  }
  return 0;
}

}  // namespace

uint32_t remove_partners(HeaderDocument& document, const std::vector<std::string>& names) {
  CountingCriticalSectionGuard hold(&document.lock());
  // The first snapshot of a newly fed replica: 00:00 UTC the day after tomorrow.
  const int64_t now = os::ToUnixSeconds(os::UtcNow());
  // Unix time has no leap seconds, so the remainder is the time since midnight UTC: 1000000
  // becomes 950400 + 172800 = 1123200. It is computed once, so both passes schedule the same
  // moment even if midnight falls between them.
  const std::time_t start = static_cast<std::time_t>(now - now % kDay + 2 * kDay);
  BrokenDownTime first_snapshot{};
  gmtime_r(&start, &first_snapshot);

  // The removal is made and saved on a copy first, so that a failure leaves this document and
  // its file alike; only then is it repeated here.
  HeaderDocument copy;
  if (copy.OpenCopyOf(document) != 0 || RemoveFrom(copy, names, first_snapshot, true) != 0 ||
      copy.Save() != 0) {
    return os::kErrorFunctionFailed;
  }
  return RemoveFrom(document, names, first_snapshot, false);
}

// Returns 0, or nonzero on failure. All reads that can fail come before `description` is assigned,
// so a failed call leaves it as it was.
int HeaderNodeRef::GetPartnerInfo(Lv_Partner_Info& description) {
  RefLock hold(*this);
  HeaderNodeList references;
  if (ListNodeStorages(references) != 0) return -1;
  if (references.empty()) return FailWith(errno_value::kInvalid);
  HeaderNodeRef storage = references[0].GetRelated();
  HeaderNodeRef transport = storage.GetTransport();
  HeaderNodeList links;
  // Cleared so that an empty list counts as an error only if this call set errno; a partner
  // without links is valid.
  errno = 0;
  if (transport.ListLinks(links, -1) != 0 && links.empty() && errno != 0) return -1;
  std::unique_ptr<AuthenticationInfo> login = storage.GetAuthentication();
  if (!login) return -1;
  // Starts from a fresh description, which drops old channels and credentials; fields not set
  // below, such as the replicator and tasks, keep their defaults.
  description = Lv_Partner_Info(GetText().c_str());
  description.lun = storage.GetLun();
  description.node_type = GetChild("type").GetNumber();
  description.priority = GetChild("priority").GetNumber();
  description.auth_type = login->type;
  const auto copy = [](const std::string& text, char (&field)[kCredentialSize]) {
    std::memset(field, 0, sizeof field);
    // A text of 260 bytes or more fills the field without a terminator, so readers must bound
    // their length as FieldText does.
    std::memcpy(field, text.data(), std::min(text.size(), kCredentialSize));
  };
  if (login->type == kAuthenticationMutualChap) {
    copy(login->name, description.mchap_name);
    copy(login->secret, description.mchap_secret);
  }
  if (login->type == kAuthenticationChap || login->type == kAuthenticationMutualChap) {
    copy(login->login, description.chap_login);
    copy(login->passwd, description.chap_password);
  }
  for (HeaderNodeRef& link : links) {
    ChannelAddress channel;
    const Ipv4Endpoint local = link.GetLocal();
    const Ipv4Endpoint peer = link.GetPeer();
    in_addr address{};
    address.s_addr = local.address;
    if (local.address != 0) inet_ntop(AF_INET, &address, channel.local_address, sizeof channel.local_address);
    address.s_addr = peer.address;
    inet_ntop(AF_INET, &address, channel.partner_address, sizeof channel.partner_address);
    channel.partner_port = peer.port;
    channel.priority = link.GetLinkPriority();
    (link.GetType() == kLinkControl ? description.heartbeat_channels : description.sync_channels)
        .push_back(channel);
  }
  return 0;
}

}  // namespace duplane
