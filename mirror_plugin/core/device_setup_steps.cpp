// The set-up steps of a device's creation: the header brought in line with the storage, the
// distributed locks with the reservation engine, the partner nodes with their sharers, and the
// SCSI extensions' need of the service's copy manager.
#include <string.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/header/creation_parameters.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/thread.h"

namespace duplane {
namespace {

// Brings a device's header in line with its storage, then builds the distributed locks, the
// reservation engine and a node object for each partner the header lists. FixHeader_i changes the
// header step by step and saves it at the end; it also provides the storage entry for the device's
// LUN, without which InitPartner_i fails. InitPartners_i has to create the locks and the engine
// before its loop, because InitPartner_i enters partners in both. A failing partner's own steps
// are undone, while partners made before it stay in the device's list.
constexpr char kFixHeader[] = "CHADevice::FixHeader_i";
constexpr char kInitPartners[] = "CHADevice::InitPartners_i";
constexpr char kInitPartner[] = "CHADevice::InitPartner_i";

// The signature of identity records that the storage wrote itself.
constexpr char kStorageSignature[8] = {'T', 'O', 'R', 'V', 'E', 'K', ' ', ' '};
// Sessions per synchronisation channel unless the header stores a count for the partner.
constexpr uint32_t kDefaultSessionsPerChannel = 4;

// The last dot counts only when it follows the last separator of either kind. "dir.lvdsk/disk"
// therefore has no extension, while "dir/Disk1.LVDSK" matches, as case is ignored.
bool HasLvdskExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("\\/");
  return dot != std::string::npos && (slash == std::string::npos || slash < dot) &&
         strcasecmp(name.c_str() + dot + 1, "lvdsk") == 0;
}

// The session count the header stores for a partner: that of its first data link.
uint32_t StoredSessionCount(HeaderNodeRef& node) {
  HeaderNodeRef transport = node.GetFirstNodeStorage().GetTransport();
  HeaderNodeList links;
  // Zero stands for a missing transport, a failed listing or no data link alike; InitPartner_i
  // then takes the default count.
  if (transport.empty() || transport.ListLinks(links, kLinkData) != 0 || links.empty()) return 0;
  return links[0].GetConnections();
}

}  // namespace

uint32_t CHADevice::FixHeader_i(const std::string& storage_name, const std::string& serial,
                                uint32_t logical_block_size, uint32_t physical_block_size,
                                uint32_t sectors_per_track, uint32_t tracks_per_cylinder,
                                uint64_t blocks) {
  // The block count is 64 bits wide, so the product is too: 2097152 blocks of 512 bytes give
  // 1073741824 bytes.
  const uint64_t bytes = blocks * logical_block_size;
  HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, true);
  if (local.empty()) local = header_->AddNode(kLocalNodeName, nullptr, 0);
  HeaderNodeRef entry = header_->GetStorageByLun(m_uLun, true);
  if (entry.empty()) {
    const InquiryRecord inquiry{};
    const DiskGeometry geometry{};
    entry = header_->AddDeviceStorage(header_->GetName().c_str(), m_uLun, bytes, &inquiry,
                                      &geometry);
  }
  if (local.empty() || entry.empty()) {
    LogAlways("%s: EXITing with failure(%d): unable to retrieve the list of local storages (%d)!",
              kFixHeader, errno, errno);
    return os::kErrorFunctionFailed;
  }

  HeaderNodeList references;
  // A non-zero result matters only when nothing was listed; references that did arrive are used.
  const int listed = local.ListNodeStorages(references);
  if (references.empty() && listed != 0) {
    LogAlways("%s: EXITing with failure(%d): unable to retrieve the list of local storages (%d)!",
              kFixHeader, errno, errno);
    return os::kErrorFunctionFailed;
  }
  if (references.empty()) {
    // A header without any storage reference gets the storage itself first and then the local
    // node's reference to it, since the reference needs an existing target.
    HeaderNodeRef storage = header_->AddSystemStorage(GetStorageKind(storage_name.c_str()),
                                                      storage_name.c_str(), 0, bytes, 0, true);
    if (storage.empty() || local.AddStorageRef(storage).empty()) {
      LogAlways("%s: EXITing with failure(%d): unable to set the storage name (%d)!", kFixHeader,
                errno, errno);
      return os::kErrorFunctionFailed;
    }
  } else if (HeaderNodeRef first = references[0].GetRelated();
             HasLvdskExtension(first.GetText().c_str())) {
    // A header of the older layout named its own file as the storage.
    if (first.SetType(kStorageTypeDevice) != 0 || first.SetName(storage_name.c_str()) != 0) {
      LogAlways("%s: EXITing with failure(%d): unable to set the storage name (%d)!", kFixHeader,
                errno, errno);
      return os::kErrorFunctionFailed;
    }
  }

  const uint64_t recorded = entry.GetSize();
  // The recorded size is replaced when it is unset or larger than the storage, never raised to a
  // bigger one. A record of 100 GiB over 80 GiB becomes 80 GiB, while 80 GiB over 100 GiB stays.
  if (recorded == 0 || recorded > bytes) {
    DiskGeometry geometry{};
    geometry.sector_size = logical_block_size;
    geometry.physical_sector_size = physical_block_size;
    geometry.sectors_per_track = static_cast<uint8_t>(sectors_per_track);
    geometry.tracks_per_cylinder = static_cast<uint8_t>(tracks_per_cylinder);
    // A storage of zero bytes fails here before the size or the geometry is touched.
    if (bytes == 0 || entry.SetSize(bytes) != 0 || entry.SetGeometry(geometry) != 0) {
      LogAlways("%s: EXITing with failure(%d): unable to initialise the geometry data(%llu, %u, "
                "%u, %u, %u)!",
                kFixHeader, errno, static_cast<unsigned long long>(blocks), logical_block_size,
                physical_block_size, sectors_per_track, tracks_per_cylinder);
      return os::kErrorFunctionFailed;
    }
  }

  // This is a working copy; a changed serial reaches the header only through SetInquiry below.
  InquiryRecord identity = entry.GetInquiry();
  if (std::strncmp(identity.serial, serial.c_str(), sizeof identity.serial) != 0) {
    // The whole field is cleared first, so a shorter serial leaves no tail of the old one, and the
    // copy stops one byte early to keep a terminating null.
    std::memset(identity.serial, 0, sizeof identity.serial);
    std::memcpy(identity.serial, serial.data(), std::min(serial.size(), sizeof identity.serial - 1));
    // Identifiers that the storage did not write itself are derived again from the new serial.
    if (std::memcmp(identity.vendor, kStorageSignature, sizeof kStorageSignature) != 0) {
      std::memset(identity.eui64, 0, sizeof identity.eui64);
    }
    if (entry.SetInquiry(identity) != 0) {
      LogAlways("%s: EXITing with failure: Unable to set the serial Id(%d)!", kFixHeader, errno);
      return os::kErrorFunctionFailed;
    }
  }
  // The early returns above all leave before this, so the method saves only a header whose every
  // step succeeded.
  return header_->Save() == 0 ? os::kErrorSuccess : os::kErrorFunctionFailed;
}

DeviceLocks* CHADevice::MakeDistributedLocks() {
  locks_.reset(new (std::nothrow) DeviceLocks(node_type_, priority_));
  // This pointer is borrowed from locks_, which owns the object. It has to be renewed with each
  // replacement of locks_, and becomes null when the allocation failed.
  distributed_section = locks_ ? locks_->m_pDistCritSectAux.get() : nullptr;
  return locks_.get();
}

uint32_t CHADevice::InitPartners_i() {
  // The locks come first because InitPartner_i uses locks_ without checking it.
  if (MakeDistributedLocks() == nullptr) return os::kErrorOutOfMemory;
  if (node_type_ == SYNCH_MIRROR) {
    // Only a synchronous node gets an engine; elsewhere the pointer stays unset, and InitPartner_i
    // tests it before numbering a partner's port.
    reservation_engine_.reset(new (std::nothrow) ResLunReservationEx(own_target_name_.c_str(), &task_fence_));
    if (!reservation_engine_) return os::kErrorOutOfMemory;
    // A node's target port is numbered as its port group.
    reservation_engine_->SetRelativeTargetPort(own_target_name_.c_str(),
                                               static_cast<uint16_t>(m_ulAluaGroupId));
    ReadKeptReservations();
  }
  HeaderNodeList nodes;
  // As with the storages, a failed listing ends the step only when it delivered no nodes.
  if (header_->ListNodes(nodes, true) != 0 && nodes.empty()) {
    LogAlways("%s: EXITing with failure, unable to retrieve the list of partners (%d)!",
              kInitPartners, errno);
    return os::kErrorFunctionFailed;
  }
  for (HeaderNodeRef& node : nodes) {
    // The local node stands in the same list and is no partner of itself.
    if (strcasecmp(node.GetText().c_str(), kLocalNodeName) == 0) continue;
    Lv_Partner_Info description;
    if (node.GetPartnerInfo(description) != 0) {
      LogAlways("%s: EXITing with failure, unable to get partner's configuration(%d)!",
                kInitPartners, errno);
      return os::kErrorFunctionFailed;
    }
    // The first failure ends the loop. Partners already made are not removed here and remain in
    // m_PartnerNodes.
    if (const uint32_t made = InitPartner_i(description, node.GetUInt(), node); made != 0) {
      return made;
    }
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::InitPartner_i(const Lv_Partner_Info& partner, uint32_t id,
                                  HeaderNodeRef& node) {
  // The partner node takes its sector size and block count from this device's own entry.
  HeaderNodeRef entry = header_->GetStorageByLun(m_uLun, true);
  if (entry.empty()) return os::kErrorUnidentifiedError;
  uint32_t sessions = StoredSessionCount(node);
  if (sessions == 0) sessions = kDefaultSessionsPerChannel;
  const DiskGeometry geometry = entry.GetGeometry();
  // A partner that holds a secret with this node, or held one, must prove it; one this node
  // cannot open counts as lost.
  bool holds = PartnerHoldsLinkSecret(*header_, partner.target_name);
  // This is settled before holds is narrowed to usable secrets. A partner whose stored secret can
  // no longer be opened thus ends with holds false but must_prove still true.
  const bool must_prove = holds || PartnerMustProveLink(*header_, partner.target_name);
  if (holds) holds = KeepsUsableLinkSecret_i(partner.target_name);
  // A partner that holds the pair's link secret is reached with the link's credentials, from the
  // first login on, and one that must prove one this node lacks with credentials nobody can
  // prove (HoldLinksUntilPaired); an older mirror's as its description says.
  Lv_Partner_Info reached = partner;
  std::optional<CHAPAuthParams> link = LinkChapFor(partner.target_name);
  if (!link && must_prove) link = UnprovableLinkChapFor(partner.target_name);
  // The credentials replace those in the local copy only, so the caller's description stays as the
  // header gave it.
  if (link) {
    reached.auth_type = link->ChapAuthType;
    CopyField(reached.chap_login, link->szChapLogin, sizeof link->szChapLogin);
    CopyField(reached.chap_password, link->szChapPassword, sizeof link->szChapPassword);
    CopyField(reached.mchap_name, link->szMChapInitiatorName, sizeof link->szMChapInitiatorName);
    CopyField(reached.mchap_secret, link->szMChapInitiatorSecret, sizeof link->szMChapInitiatorSecret);
  }
  CHAPartnerNode* made =
      CHAPartnerNode::Create(this, id, geometry.sector_size, entry.GetBlockCount(), sessions,
                             GetIScsiCmdSendTimeout(), get_transport_type(), &reached);
  // The copies of the secrets are wiped once Create has used them and before its result is tested,
  // so a failure wipes them too. explicit_bzero is used because a compiler may drop a plain memset
  // on memory that is not read again.
  explicit_bzero(reached.chap_password, sizeof reached.chap_password);
  explicit_bzero(reached.mchap_secret, sizeof reached.mchap_secret);
  if (link) explicit_bzero(&*link, sizeof *link);
  if (made != nullptr) {
    made->SetLinkSecretHeld(holds);
    if (must_prove) MarkMustProveLink_i(made);
  }
  if (made == nullptr) {
    // The thread's error is read before logging, which could overwrite it.
    const uint32_t error = os::ThreadError();
    LogAlways("%s: EXITing with failure, CHAPartnerNode::Create failed(%d)!", kInitPartner,
              static_cast<int>(error));
    return error;
  }
  // Node types in this mask skip the sharers, the tracker, the ALUA group and the port number, and
  // the partner goes straight into the list.
  if ((node_type_ & kNodesWithoutStorage) == 0) {
    const bool both_mirrors = node_type_ == SYNCH_MIRROR && partner.node_type == SYNCH_MIRROR;
    // RemovePartner below must get the same priority and both_mirrors value, so that it takes back
    // what was added here.
    if (!locks_->AddPartner(made, partner.priority, both_mirrors, this)) {
      LogAlways("%s: EXITing with failure, Unable to allocate one of the distributed sharers for "
                "partner %s!",
                kInitPartner, partner.target_name.c_str());
      made->dereference();
      return os::kErrorOutOfMemory;
    }
    if (const uint32_t tracking = InitTracker_i(made); tracking != os::kErrorSuccess) {
      // The steps are undone in reverse: the sharers go first, while the node they were given
      // still has its reference.
      locks_->RemovePartner(partner.priority, both_mirrors);
      made->dereference();
      return tracking;
    }
    // The ALUA group and the port number follow the last step that can fail, so the error paths
    // need not undo them.
    if (both_mirrors) AddPartnerAluaGroup(partner.priority);
    if (reservation_engine_) {
      // The port number is the priority plus one, so a partner of priority 0 gets port 1 and one
      // of priority 1 gets port 2.
      reservation_engine_->SetRelativeTargetPort(partner.target_name.c_str(),
                                                 static_cast<uint16_t>(partner.priority + 1));
    }
  }
  // Only a fully set-up partner joins the list. The error paths drop the reference that came from
  // Create; here it is kept and goes with the list entry.
  m_PartnerNodes.push_back(made);
  return os::kErrorSuccess;
}

}  // namespace duplane
