// A mirrored device for the tests of its sessions, dispatch and broadcasts: a synchronous mirror
// (or another node type) without header, over a service device bound as its storage, with
// partner nodes added by hand and the partner failures it was handed recorded.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "platform/os/net.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane::testing {

// What a DispatchDevice records, in a base of its own: made before the device and gone after
// it, because the device's own threads report to it (a partner's link coming up tells its
// status from the partner's event thread) until the device's destructor has stopped them,
// which comes after the members of a subclass are gone.
class DispatchRecords {
 protected:
  std::mutex records_lock_;
  std::vector<uint32_t> failures_;
  std::vector<uint16_t> reported_events_;
  std::vector<std::vector<std::string>> reported_texts_;
};

class DispatchDevice : private DispatchRecords, public CHADevice {
 public:
  explicit DispatchDevice(uint32_t type = SYNCH_MIRROR) {
    set_node(1, type);
    if (type == SYNCH_MIRROR) {
      reservation_engine_ = std::make_unique<ResLunReservationEx>(TargetName().c_str());
    }
  }
  // The partners' threads call the overrides below until the device stops them.
  ~DispatchDevice() override { StopThreadsAndPartners(); }

  using CHADevice::TrackWrite_i;

  // The device's target, whose name its partner links log in with.
  std::string TargetName() const override { return "iqn.2026-12.local.lumivane:mirror"; }
  uint32_t BindStorage(const std::string& service_device) {
    ssc::StorageDeviceInterface* storage = nullptr;
    const uint32_t found = get_storage_device_interface_by_name(service_device, &storage);
    if (found != 0) return found;
    const uint32_t bound = m_StorageDevice.InitializeByInterface(storage);
    if (bound != 0) return bound;
    return TakeStorageShape();
  }
  // Binds the image plug-in's device `handle` by the entry points given, as the creation of a
  // device over an image file does, with what the creation takes from the storage.
  uint32_t BindStorage(ssc::DeviceHandle handle, const ssc::StorageDeviceInterface& entry) {
    if (const uint32_t bound = m_StorageDevice.Initialize(handle, entry); bound != 0) return bound;
    return TakeStorageShape();
  }
  // Binds a storage given as its service interface record.
  uint32_t BindStorage(ssc::StorageDeviceInterface* storage) {
    return m_StorageDevice.InitializeByInterface(storage);
  }
  CHAStorageDevice& storage() { return m_StorageDevice; }
  // Reads a storage just bound: its features, and its size as the device's geometry.
  uint32_t TakeStorageShape() {
    if (const uint32_t features = m_StorageDevice.UpdateFeaturesInfo(); features != 0) {
      return features;
    }
    // What the creation takes from the header and the storage.
    uint64_t blocks = 0;
    uint32_t sector_size = 0;
    if (const uint32_t size = m_StorageDevice.GetSize(&blocks, &sector_size); size != 0) {
      return size;
    }
    SetGeometry(blocks, sector_size, sector_size);
    UpdateScsiParams();
    return 0;
  }
  // A partner of `type` named `name` (priority `id` unless `priority` is given), with a
  // synchronisation portal at 127.0.0.1:`port` and a heartbeat one at `heartbeat_port` unless 0.
  CHAPartnerNode* AddPartnerNode(uint32_t id, uint32_t type, const std::string& name,
                                 uint16_t port = 0, uint16_t heartbeat_port = 0,
                                 uint32_t timeout_seconds = 15, int64_t priority = -1) {
    CHAPartnerNode* node = PartnerNodeFor(this, id, type, name, port, "127.0.0.1", heartbeat_port,
                                          timeout_seconds, priority);
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(node);
    partner_lock.leave_writer();
    return node;
  }
  // The distributed locks as the creation makes them, shared with the partners added so far:
  // the device's sections are then held across their links. False without memory.
  bool ShareLocksWithPartners() {
    DeviceLocks* locks = MakeDistributedLocks();
    if (locks == nullptr) return false;
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      const bool both_mirrors =
          partner->GetNodeType() == SYNCH_MIRROR && node_type() == SYNCH_MIRROR;
      if (!locks->AddPartner(partner, partner->GetPriority(), both_mirrors, this)) return false;
    }
    return true;
  }
  ResLunReservationState reservations() { return reservation_engine_->state(); }
  // With `resolve_failures` the device's own resolution runs after the failure is recorded,
  // and `deciding` (when set) before it.
  void SolvePartnerCmdSendFailure(CHAPartnerNode* partner, bool* shutdown) override {
    {
      std::lock_guard hold(records_lock_);
      failures_.push_back(partner->GetPriority());
    }
    if (deciding) deciding(partner);
    if (resolve_failures) CHADevice::SolvePartnerCmdSendFailure(partner, shutdown);
  }
  std::function<void(CHAPartnerNode*)> deciding;
  // The node's priority and failover configuration, which a header would give.
  void SetRole(uint32_t priority, uint32_t failover_type) {
    set_priority(priority);
    set_failover_type(failover_type);
  }
  // The service events reported, in order, with their texts.
  int ReportEventA(uint16_t code, const std::vector<std::string>& texts) override {
    std::lock_guard hold(records_lock_);
    reported_events_.push_back(code);
    reported_texts_.push_back(texts);
    return 0;
  }
  std::vector<uint16_t> events() {
    std::lock_guard hold(records_lock_);
    return reported_events_;
  }
  std::vector<std::vector<std::string>> event_texts() {
    std::lock_guard hold(records_lock_);
    return reported_texts_;
  }
  void ClearEvents() {
    std::lock_guard hold(records_lock_);
    reported_events_.clear();
    reported_texts_.clear();
  }
  bool resolve_failures = false;
  // The size and geometry a header would give the device, and its storage's SCSI parameters.
  void SetGeometry(uint64_t blocks, uint32_t sector_size, uint32_t physical_sector_size) {
    DiskGeometry geometry{};
    geometry.sector_size = sector_size;
    geometry.physical_sector_size = physical_sector_size;
    geometry.tracks_per_cylinder = 16;
    geometry.cylinders = 300;
    set_capacity(blocks, geometry);
  }
  void SetOwnScsiParams(const PartnerScsiParams& params) { set_scsi_params(params); }
  // The priorities of the partners handed to the failure decision, in order.
  std::vector<uint32_t> failures() {
    std::lock_guard hold(records_lock_);
    return failures_;
  }
};

// A session as the service describes it: its entry in a list of its own, with the login's
// entry when it passed CHAP (`flags`: ssc::kAuthentication*).
struct TestSession {
  TestSession(const std::string& initiator_name, const std::string& chap = "",
              uint16_t session_id = 7, uint32_t flags = 0)
      : initiator(initiator_name),
        port_name(initiator_name + ",i,0x23d000000001"),
        chap_user(chap) {
    list.TotalLength = sizeof list;
    ssc::SessionInfo& entry = list.Session;
    entry.EntrySize = sizeof entry;
    entry.EntryKind = ssc::kSessionEntry;
    entry.SessionId = session_id;
    entry.sessId = session_id;
    if (!chap_user.empty()) {
      entries.login = {sizeof(ssc::SessionAuthentication), ssc::kAuthenticationEntry, flags, chap_user.c_str()};
      list.TotalLength += sizeof entries.login;
    }
    entry.InitiatorName = initiator.c_str();
    entry.LoginChapUser = chap_user.empty() ? nullptr : chap_user.c_str();
    entry.initiatorNameIsid = port_name.c_str();
    entry.TargetName = target.c_str();
  }
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;
  ssc::SessionInfo* entry() { return &list.Session; }

  std::string initiator, port_name, chap_user;
  std::string target = "iqn.2026-12.local.lumivane:mirror";
#pragma pack(push, 1)
  struct {
    ssc::SessionInfoList list;
    ssc::SessionAuthentication login;
  } entries{};
#pragma pack(pop)
  ssc::SessionInfoList& list = entries.list;
};

// One command through SscDispatch, waited for: what it completed with.
struct Completed {
  uint32_t dispatched = 0;
  uint8_t request_status = 0;
  uint8_t scsi_status = 0;
  uint8_t key = 0, asc = 0, ascq = 0;
  uint8_t sense_key_specific[3] = {};  // sense bytes 15-17: SKSV, C/D, the field pointer
  uint32_t transfer = 0;  // the command's transfer length on completion
  std::vector<uint8_t> data;
};

// Hands `command` from `session` to SscDispatch with `sense` as its sense buffer and waits for
// its completion; `out` gets the dispatch result and the completion's statuses. False when the
// command was not taken.
inline bool DispatchAndWait(CHADevice& device, TestSession* session,
                            ssc::LUMIVANE_SCSI_COMMAND& command, uint8_t (&sense)[18],
                            Completed& out) {
  command.m_Length = ssc::kScsiCommandLength;
  command.m_SenseInfoBuffer = sense;
  command.m_SenseInfoBufferLength = sizeof sense;
  command.m_SessionInfo = session != nullptr ? &session->list : nullptr;
  os::Event done(os::EventReset::kManual, false);
  out.dispatched = device.SscDispatch(
      &command, [](void* event) { static_cast<os::Event*>(event)->Set(); }, &done);
  if (out.dispatched != 0) return false;
  os::WaitForOne(done, os::kInfinite);
  out.request_status = command.m_RequestStatus;
  out.scsi_status = command.m_ScsiStatus;
  return true;
}

// `direction` is the command's kDataIn or kDataOut, for a handler that looks at it.
inline Completed Dispatch(CHADevice& device, TestSession* session, std::vector<uint8_t> cdb,
                          std::vector<uint8_t> data = {}, uint32_t length = 0, uint32_t direction = 0) {
  Completed out;
  uint8_t sense[18] = {};
  if (length == 0) length = static_cast<uint32_t>(data.size());
  data.resize(length);
  ssc::BufferDescriptor buffer{length, 0, data.data()};
  ssc::LUMIVANE_SCSI_COMMAND command{};
  command.CdbLength = static_cast<uint8_t>(cdb.size());
  std::memcpy(command.m_Cdb, cdb.data(), cdb.size());
  command.m_DataTransferLength = length;
  command.m_DirectionFlags = direction;
  if (length != 0) command.m_DataBuffers = {1, 0, &buffer};
  if (!DispatchAndWait(device, session, command, sense, out)) return out;
  out.key = sense[2] & 0x0F;
  out.asc = sense[12];
  out.ascq = sense[13];
  std::memcpy(out.sense_key_specific, sense + 15, 3);
  out.transfer = command.m_DataTransferLength;
  out.data = data;
  return out;
}

// A command through SscDispatch whose completion the test waits for itself, the dispatch having
// returned: a data-out command of `data`, or one of `length` bytes of 0x5A.
class PendingCommand {
 public:
  PendingCommand(CHADevice& device, TestSession* session, const std::vector<uint8_t>& cdb,
                 std::vector<uint8_t> data, uint8_t dispatch_flags = 0)
      : data_(std::move(data)) {
    buffer_ = {static_cast<uint32_t>(data_.size()), 0, data_.data()};
    command_.m_Length = ssc::kScsiCommandLength;
    command_.CdbLength = static_cast<uint8_t>(cdb.size());
    std::memcpy(command_.m_Cdb, cdb.data(), cdb.size());
    command_.m_DataTransferLength = static_cast<uint32_t>(data_.size());
    command_.m_DataBuffers = {1, 0, &buffer_};
    command_.m_SenseInfoBuffer = sense_;
    command_.m_SenseInfoBufferLength = sizeof sense_;
    command_.m_SessionInfo = session != nullptr ? &session->list : nullptr;
    command_.m_DispatchFlags = dispatch_flags;
    dispatched_ = device.SscDispatch(
        &command_,
        [](void* self) {
          auto* pending = static_cast<PendingCommand*>(self);
          pending->completions_.fetch_add(1);
          pending->done_.Set();
        },
        this);
  }
  PendingCommand(CHADevice& device, TestSession& session, const std::vector<uint8_t>& cdb,
                 uint32_t length, uint8_t dispatch_flags = 0)
      : PendingCommand(device, &session, cdb, std::vector<uint8_t>(length, 0x5A), dispatch_flags) {}
  PendingCommand(const PendingCommand&) = delete;
  PendingCommand& operator=(const PendingCommand&) = delete;
  uint32_t dispatched() const { return dispatched_; }
  int completions() const { return completions_.load(); }
  bool Wait() { return os::WaitForOne(done_, 60000) == os::kWaitObject0; }
  uint8_t status() const { return command_.m_ScsiStatus; }
  uint8_t key() const { return sense_[2] & 0x0F; }
  uint8_t asc() const { return sense_[12]; }

 private:
  std::vector<uint8_t> data_;
  ssc::BufferDescriptor buffer_{};
  ssc::LUMIVANE_SCSI_COMMAND command_{};
  uint8_t sense_[18] = {};
  uint32_t dispatched_ = 0;
  std::atomic<int> completions_{0};
  os::Event done_{os::EventReset::kManual, false};
};

// A loopback port where nothing listens: one the system handed out and took back.
inline uint16_t ClosedPort() {
  os::Socket socket;
  if (socket.Create(os::SocketKind::kStream) != os::kErrorSuccess ||
      socket.Listen(*os::ParseIpv4("127.0.0.1"), 0, 1) != os::kErrorSuccess) {
    return 0;
  }
  return socket.LocalPort();  // closed as the socket goes
}

// A third node's notice that `partner` missed a write of `sectors` sectors from `first`: what
// `device`'s receiver answers.
inline uint32_t ReceiveFailedWriteNotice(CHADevice& device, const std::string& partner,
                                         uint64_t first, uint32_t sectors) {
  SessionList sender("iqn.2026-12.local.lumivane:node-c", "");
  Control notice(COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY, 1, kFailedWriteRecordSize);
  notice.data = EncodeFailedWriteRecord(partner, first, sectors);
  notice.buffer.Ptr = notice.data.data();
  notice.record.m_SessionInfo = &sender.bytes;
  return device.RunPartnerReceiver(COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY,
                                   &notice.record);
}

// The shutdown reasons of the heartbeat shutdown pings that reached `partner`, in order.
inline std::vector<uint8_t> ShutdownReasons(ScriptedPartner& partner) {
  std::vector<uint8_t> reasons;
  for (const ArrivedCommand& arrived : partner.lun().Arrived()) {
    if (arrived.cdb[0] != SCSIOP_LV_HA_CONTROL_COMMAND ||
        arrived.cdb[1] != COMMAND_HA_HB_PING_SHUTDOWN) {
      continue;
    }
    reasons.push_back(static_cast<uint8_t>(DecodePartnerControlCdb(arrived.cdb.data())->parameter >> 8));
  }
  return reasons;
}

}  // namespace duplane::testing
