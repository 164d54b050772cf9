// The device's header: opened beside its image when the device is created, read for the local
// node's settings and the partners, written when a setting changes, and named among the files
// the device uses.
#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/header_names.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/starred_secret.h"

namespace duplane {
namespace {

// errno of a failed header operation as the Windows code the device answers with.
uint32_t HeaderError() { return errno == ENOENT ? os::kErrorFileNotFound : os::kErrorInvalidData; }

std::vector<ChannelInformation> Channels(const std::vector<ChannelAddress>& channels) {
  std::vector<ChannelInformation> out;
  for (const ChannelAddress& c : channels) {
    out.push_back({c.partner_address, c.partner_port, c.priority, 0});
  }
  return out;
}

// A credential field as text: up to its first zero byte.
std::string FieldText(const char (&field)[kCredentialSize]) {
  return std::string(field, strnlen(field, kCredentialSize));
}

PartnerInformation PartnerOf(const Lv_Partner_Info& node) {
  PartnerInformation partner;
  partner.target_name = node.target_name;
  partner.priority = node.priority;
  partner.type = static_cast<int32_t>(node.node_type);
  partner.sync_channels = Channels(node.sync_channels);
  partner.heartbeat_channels = Channels(node.heartbeat_channels);
  partner.auth_chap_type = node.auth_type;
  partner.auth_chap_login = FieldText(node.chap_login);
  // Only for display: the secrets show as stars.
  partner.auth_chap_password = os::StarredSecret(FieldText(node.chap_password));
  partner.auth_mutual_chap_name = FieldText(node.mchap_name);
  partner.auth_mutual_chap_secret = os::StarredSecret(FieldText(node.mchap_secret));
  return partner;
}

}  // namespace

uint32_t CHADevice::OpenHeader(const std::string& path) {
  static constexpr char kMethod[] = "CHADevice::CreateDevice";
  auto header = std::make_unique<HeaderDocument>();
  if (header->Open(path.c_str(), false) != 0) {
    LogAlways("%s: EXITing with failure: Unable to open the \"%s\" device header(%u)!", kMethod,
              path.c_str(), static_cast<unsigned>(errno));
    return os::kErrorFunctionFailed;
  }
  header_path_ = header->GetPath().c_str();
  if (const StringBuf signature = header->GetSignature();
      std::strcmp(signature.c_str(), kHeaderSignature) != 0) {
    LogAlways("%s: EXITing with failure, the device header '%s' has the signature '%s', not "
              "'%s'!",
              kMethod, header_path_.c_str(), signature.c_str(), kHeaderSignature);
    return os::kErrorInvalidData;
  }
  UpdateServerSetupOptions();
  HeaderNodeRef local = header->GetNamedNode(kLocalNodeName, true);
  if (local.empty()) {
    LogAlways("%s: EXITing with failure, the header '%s' has no node '%s'.", kMethod,
              header_path_.c_str(), kLocalNodeName);
    return os::kErrorFunctionFailed;
  }
  // Settings the header lacks keep the device's defaults.
  if (HeaderNodeRef type = local.GetChild("type")) node_type_ = type.GetNumber();
  if (HeaderNodeRef priority = local.GetChild("priority")) priority_ = priority.GetNumber();
  m_ulAluaGroupId = priority_ + 1;
  if (local.HasReplicator()) replica_replicator_ = local.GetChild("replicator").GetNumber();
  HeaderNodeList storages;
  if (header->ListDeviceStorages(storages) == 0 && !storages.empty()) {
    m_uLun = storages[0].GetLun();
  }
  if (HeaderNodeRef failover = local.GetChild("failover_conf")) {
    const uint32_t type = failover.GetNumber();
    if (type > HA_FAILOVER_NODE_MAJORITY) {
      LogAlways("%s: EXITing with failure, unable to set failover configuration type, error code "
                "0x%x!",
                kMethod, os::kErrorUnsupportedType);
      return os::kErrorUnsupportedType;
    }
    failover_type_ = type;
  }
  if (HeaderNodeRef snapshot = local.GetChild("last_sync_snap_id")) {
    SetLastSyncSnapshotId(snapshot.GetNumber(), false);
  }
  if (HeaderNodeRef automatic = local.GetChild("auto_sync")) auto_sync_ = automatic.GetFlag();
  if (HeaderNodeRef delay = local.GetChild("sync_delay")) sync_delay_ = delay.GetNumber();
  HeaderNodeList nodes;
  if (header->ListNodes(nodes, true) != 0) {
    LogAlways("%s: EXITing with failure, unable to retrieve the list of partners (%d)!", kMethod,
              errno);
    return os::kErrorFunctionFailed;
  }
  // The node that replicates to an asynchronous replica: the one its `replicator` names, else
  // the synchronous mirror with the lowest priority number.
  uint32_t primary_mirror = node_type_ == SYNCH_MIRROR ? priority_ : UINT32_MAX;
  std::vector<std::optional<uint32_t>> replicators;
  for (HeaderNodeRef& node : nodes) {
    const bool local_node = std::strcmp(node.GetText().c_str(), kLocalNodeName) == 0;
    if (!local_node && node.GetChild("type").GetNumber() == SYNCH_MIRROR) {
      primary_mirror = std::min(primary_mirror, node.GetChild("priority").GetNumber());
    }
    if (!local_node && node.IsAsyncReplica()) {
      replicators.push_back(node.HasReplicator()
                                ? std::optional<uint32_t>(node.GetChild("replicator").GetNumber())
                                : std::nullopt);
    }
    if (local_node) continue;
    Lv_Partner_Info description;
    if (node.GetPartnerInfo(description) == 0) {
      partners_.push_back(PartnerOf(description));
      continue;
    }
    // A partner whose storage or sealed credentials cannot be read still counts: the device
    // serves its data and knows it has a partner, of which it tells the name alone.
    LogAlways("%s: unable to read the partner '%s' of '%s' (errno %d).", kMethod,
              node.GetText().c_str(), header_path_.c_str(), errno);
    PartnerInformation unreadable;
    unreadable.target_name = node.GetText().c_str();
    partners_.push_back(std::move(unreadable));
  }
  for (const std::optional<uint32_t>& replicator : replicators) {
    if (node_type_ == SYNCH_MIRROR && replicator.value_or(primary_mirror) == priority_) {
      replicator_ = true;
    }
  }
  header_ = std::move(header);
  return os::kErrorSuccess;
}

uint32_t CHADevice::WriteLocalParameter(const char* name, uint32_t value,
                                        std::atomic<uint32_t>* kept) {
  if (!header_) {
    LogAlways("%s: the device has no header to keep '%s' in.", "CHADevice::WriteLocalParameter",
              name);
    return os::kErrorNotSupported;
  }
  // Not deferred: the value is saved at once, and put back when the save fails.
  HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, false);
  if (local.GetOrAddChild(name).SetNumber(value) != 0) {
    LogAlways("%s: unable to write '%s' = %u into the header '%s' (errno %d).",
              "CHADevice::WriteLocalParameter", name, value, header_path_.c_str(), errno);
    return HeaderError();
  }
  *kept = value;
  return os::kErrorSuccess;
}

std::vector<std::string> CHADevice::UsedFiles() {
  std::vector<std::string> files;
  if (!image_path_.empty()) files.push_back(image_path_);
  if (!header_) return files;
  files.push_back(header_path_);
  files.push_back(header_path_ + ".tmp");
  HeaderNodeList storages;
  if (header_->ListSystemStorages(storages, -1, true) == 0) {
    for (HeaderNodeRef& storage : storages) {
      const int32_t type = storage.GetType();
      if (type == kStorageTypeFile || type == kStorageTypeDirectory) {
        files.push_back(storage.GetText().c_str());
      }
    }
  }
  return files;
}

}  // namespace duplane
