#include "platform/storage_service/plugin_host/hosted_device.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "platform/os/clock.h"
#include "platform/os/send_batch.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/command_data.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_host/command_extent.h"
#include "platform/storage_service/plugin_host/command_pool.h"
#include "platform/storage_service/plugin_host/plugin_module.h"
#include "platform/storage_service/plugin_host/service_log.h"
#include "platform/storage_service/plugin_host/session_records.h"

namespace storage_service {
namespace {

constexpr uint8_t kSenseCapacity = iscsi::kMaxSenseLength;

// A command record with its sense buffer, as the host hands both to a plug-in.
struct CommandFrame {
  ssc::LUMIVANE_SCSI_COMMAND record{};
  uint8_t sense[kSenseCapacity] = {};

  void Fill(std::span<const uint8_t> cdb, uint32_t direction, uint32_t length) {
    record.m_Length = ssc::kScsiCommandLength;
    record.CdbLength = uint8_t(std::min<size_t>(cdb.size(), sizeof record.m_Cdb));
    std::memcpy(record.m_Cdb, cdb.data(), record.CdbLength);
    record.m_DirectionFlags = direction;
    record.m_DataTransferLength = length;
    record.m_SenseInfoBuffer = sense;
    record.m_SenseInfoBufferLength = kSenseCapacity;
  }
  std::span<const uint8_t> Sense() const {
    return {sense, std::min<size_t>(record.m_SenseInfoBufferLength, kSenseCapacity)};
  }
};

// The SCSI status the initiator sees: the plug-in's, unless it reported a failure without one.
uint8_t EffectiveStatus(const ssc::LUMIVANE_SCSI_COMMAND& record) {
  if (record.m_ScsiStatus != ssc::kScsiGood) return record.m_ScsiStatus;
  if (record.m_RequestStatus == ssc::kRequestBusy) return ssc::kScsiBusy;
  if (record.m_RequestStatus == ssc::kRequestError) return ssc::kScsiCheckCondition;
  return ssc::kScsiGood;
}

// One of the service's own commands, waited for on an event.
struct OwnRequest {
  CommandFrame frame;
  os::Event done{os::EventReset::kManual, false};
  static void Completed(void* context) { static_cast<OwnRequest*>(context)->done.Set(); }
};

// One task of the iSCSI engine on its way through the plug-in.
class EngineRequest final : public OrderedCommand {
 public:
  EngineRequest(HostedDevice& device, iscsi::ScsiTask& task, ssc::SessionInfoList* session)
      : device_(device), task_(task) {
    const iscsi::ScsiCommand& command = task.command();
    const uint32_t direction = command.direction == iscsi::DataDirection::kRead    ? ssc::kDataIn
                               : command.direction == iscsi::DataDirection::kWrite ? ssc::kDataOut
                                                                                   : 0;
    frame_.Fill(command.cdb, direction, uint32_t(command.buffer.size()));
    ssc::LUMIVANE_SCSI_COMMAND& r = frame_.record;
    r.m_Function = uint8_t(command.function);
    r.m_Lun = uint8_t(command.lun);
    r.m_LunAddress = command.lun;
    r.m_SessionInfo = session;
    r.m_TaskAttribute = uint32_t(command.attribute);
    r.m_TaskTag = command.task_tag;
    extent = ExtentOf(command.cdb);
    attribute = r.m_TaskAttribute;
  }

  iscsi::ScsiTask& task() const { return task_; }

  // Start, as a pool routine.
  static void Run(void* context) { static_cast<EngineRequest*>(context)->Start(); }

  // Dispatches the command over the task's own buffer; finishes the task itself when the
  // plug-in does not take it. The request deletes itself when the task is finished.
  //
  // The buffer is the issuer's: the engine keeps it until the task completes, so the plug-in
  // reads the medium straight into the bytes that go out as Data-In, and writes from the bytes
  // that came in, with no copy between (no SscPort_Prepare, no SscPort_CommandCompleted).
  void Start() { Dispatch(0); }

  // Start on the connection's reader, for a module that takes commands there: false, with
  // nothing started, when the plug-in declined because the command would wait there.
  bool StartOnReader() { return Dispatch(ssc::kDispatchOnReader); }

  // The plug-in refused the command before it ran, or its initiator aborted it before its turn.
  void Refuse(uint8_t status) {
    iscsi::ScsiResult result;
    result.status = status;
    if (status == ssc::kScsiCheckCondition) result.sense = InternalFailure();
    End(result);
  }

 private:
  static void Completed(void* context) { static_cast<EngineRequest*>(context)->Finish(); }

  // False only when the plug-in declined a command dispatched with `flags`; the request may be
  // gone once the plug-in took it.
  bool Dispatch(uint8_t flags) {
    const PluginEntryPoints& entry = device_.module().entry();
    ssc::LUMIVANE_SCSI_COMMAND& r = frame_.record;
    if (r.m_DataTransferLength > 0) {
      const std::span<uint8_t> buffer = task_.command().buffer;
      r.m_InlineBuffer = {r.m_DataTransferLength, 0, buffer.data()};
      r.m_DataBuffers.Count = 1;
      r.m_DataBuffers.Buffers = &r.m_InlineBuffer;
    }
    r.m_DispatchFlags = flags;
    const ssc::Status dispatched = entry.Dispatch(device_.handle(), &r, &EngineRequest::Completed, this);
    if (dispatched == ssc::kStatusSuccess) return true;
    if (dispatched == ssc::kStatusWouldWait && flags != 0) {
      r.m_DispatchFlags = 0;
      return false;
    }
    Refuse(dispatched == ssc::kStatusDeviceBusy ? ssc::kScsiBusy : ssc::kScsiCheckCondition);
    return true;
  }

  void Finish() {
    const ssc::LUMIVANE_SCSI_COMMAND& r = frame_.record;
    iscsi::ScsiResult result;
    result.status = EffectiveStatus(r);
    result.transfer_length = r.m_DataTransferLength;
    if (result.status == ssc::kScsiCheckCondition) {
      if (r.m_ScsiStatus == ssc::kScsiCheckCondition) {
        result.sense = frame_.Sense();
      } else {
        result.sense = InternalFailure();
      }
    }
    End(result);
  }

  std::span<const uint8_t> InternalFailure() {
    const uint32_t n = ssc::WriteFixedSense(fallback_sense_, ssc::kSenseInternalTargetFailure);
    return {fallback_sense_, n};
  }

  void End(const iscsi::ScsiResult& result) {
    device_.Leave(*this);
    task_.Complete(result);
    HostedDevice& device = device_;
    delete this;
    device.Landed();  // the device may go once this returns
  }

  HostedDevice& device_;
  iscsi::ScsiTask& task_;
  CommandFrame frame_;
  uint8_t fallback_sense_[ssc::kFixedSenseLength] = {};
};

EngineRequest& RequestOf(OrderedCommand* command) { return *static_cast<EngineRequest*>(command); }

}  // namespace

HostedDevice::HostedDevice(PluginModule& module, ssc::DeviceHandle handle, std::string name,
                           ssc::Pairs pairs, ServiceLog& log, CommandPool& pool)
    : module_(module),
      handle_(handle),
      name_(std::move(name)),
      pairs_(std::move(pairs)),
      log_(log),
      pool_(pool) {}

HostedDevice::~HostedDevice() = default;

bool HostedDevice::Enter() const {
  std::lock_guard<std::mutex> hold(flight_lock_);
  if (closed_.load()) return false;
  ++in_flight_;
  return true;
}

void HostedDevice::Landed() const {
  std::lock_guard<std::mutex> hold(flight_lock_);
  if (--in_flight_ == 0) landed_.notify_all();
}

uint32_t HostedDevice::RegisterSession(const iscsi::SessionInfo& session) {
  // A closed device takes no session: its handle names nothing any more.
  if (!Enter()) return ssc::kStatusInvalidParameter;
  auto record = SessionRecord::ForSession(session);
  const ssc::Status status = module_.entry().RegisterSession(handle_, record->entry());
  Landed();
  if (status != ssc::kStatusSuccess) {
    log_.Write(ssc::kLogInfo, "device '%s' refused the session of '%s' (status 0x%x)",
               name_.c_str(), session.initiator_name.c_str(), status);
    return status;
  }
  std::unique_lock<os::ReaderWriterLock> hold(sessions_lock_);
  sessions_[&session] = std::move(record);
  return 0;
}

void HostedDevice::UnregisterSession(const iscsi::SessionInfo& session) {
  std::unique_ptr<SessionRecord> record;
  {
    std::unique_lock<os::ReaderWriterLock> hold(sessions_lock_);
    auto it = sessions_.find(&session);
    if (it == sessions_.end()) return;
    record = std::move(it->second);
    sessions_.erase(it);
  }
  // A session that outlived its device's close went with the device: nothing to tell it.
  if (!Enter()) return;
  module_.entry().UnregisterSession(handle_, record->entry());
  Landed();
}

void HostedDevice::Submit(iscsi::ScsiTask& task) {
  if (!Enter()) {
    uint8_t sense[ssc::kFixedSenseLength];
    const uint32_t n = ssc::WriteFixedSense(sense, ssc::kSenseLogicalUnitNotReady);
    task.Complete({ssc::kScsiCheckCondition, {sense, n}, 0});
    return;
  }
  const iscsi::ScsiCommand& command = task.command();
  if (command.direction == iscsi::DataDirection::kRead) {
    read_commands_.fetch_add(1, std::memory_order_relaxed);
    bytes_read_.fetch_add(command.expected_length, std::memory_order_relaxed);
  } else if (command.direction == iscsi::DataDirection::kWrite) {
    write_commands_.fetch_add(1, std::memory_order_relaxed);
    bytes_written_.fetch_add(command.expected_length, std::memory_order_relaxed);
  }
  ssc::SessionInfoList* session = nullptr;
  if (const iscsi::SessionInfo* engine_session = command.session) {
    std::shared_lock<os::ReaderWriterLock> hold(sessions_lock_);
    auto it = sessions_.find(engine_session);
    if (it != sessions_.end()) session = it->second->list();
  }
  auto* request = new EngineRequest(*this, task, session);
  if (command.function != iscsi::TaskFunction::kExecute) {
    os::SendBatch::SendHeldNow();  // what the reader held leaves before it waits
    request->Start();  // a reset: the engine waits for it, after it aborted what it reaches
    return;
  }
  {
    std::lock_guard<std::mutex> hold(order_lock_);
    if (!order_.Arrive(*request)) {
      waiting_.emplace(&task, request);
      return;
    }
  }
  // This is a connection's reader. A read runs here: the devices answer reads sooner than a
  // hand-over to another thread takes (through the pool a mirrored LUN's reads ran at a third
  // of their rate). So does a write of a module that takes commands on the readers, unless it
  // declines one that would wait here: a hand-over costs a write more than the write itself
  // (two wake-ups and the locks the pool's threads then contend for). Any other command goes
  // to an idle pool thread, or runs here when every thread is busy.
  if (command.direction == iscsi::DataDirection::kRead) {
    request->Start();
    return;
  }
  if (command.direction == iscsi::DataDirection::kWrite && module_.dispatches_on_reader() &&
      request->StartOnReader()) {
    return;
  }
  if (pool_.Offer(&EngineRequest::Run, request)) return;
  // Run here, it may wait (for the disk, for partners): what the reader's batch holds goes
  // first.
  os::SendBatch::SendHeldNow();
  request->Start();
}

void HostedDevice::Abort(iscsi::ScsiTask& task) {
  OrderedCommand* command;
  std::vector<OrderedCommand*> ready;
  {
    std::lock_guard<std::mutex> hold(order_lock_);
    auto it = waiting_.find(&task);
    if (it == waiting_.end()) return;  // running, or ended already
    command = it->second;
    waiting_.erase(it);
    order_.Withdraw(*command, &ready);
    Started(ready);
  }
  PostReady(ready);
  RequestOf(command).Refuse(ssc::kScsiTaskAborted);
}

void HostedDevice::Leave(OrderedCommand& command) {
  std::vector<OrderedCommand*> ready;
  {
    std::lock_guard<std::mutex> hold(order_lock_);
    order_.Finish(command, &ready);
    Started(ready);
  }
  PostReady(ready);
}

void HostedDevice::Started(const std::vector<OrderedCommand*>& ready) {
  for (OrderedCommand* command : ready) waiting_.erase(&RequestOf(command).task());
}

void HostedDevice::PostReady(const std::vector<OrderedCommand*>& ready) {
  // Never run here: this may be a plug-in's completion, inside its own locks.
  for (OrderedCommand* command : ready) pool_.Post(&EngineRequest::Run, &RequestOf(command));
}

DeviceTraffic HostedDevice::traffic() const {
  return {read_commands_.load(std::memory_order_relaxed), write_commands_.load(std::memory_order_relaxed),
          bytes_read_.load(std::memory_order_relaxed), bytes_written_.load(std::memory_order_relaxed)};
}

std::vector<std::string> HostedDevice::InitiatorsOf(std::string_view target_name) const {
  std::vector<std::string> names;
  std::shared_lock<os::ReaderWriterLock> hold(sessions_lock_);
  for (const auto& [session, record] : sessions_) {
    if (!ssc::EqualsNoCase(session->target_name, target_name)) continue;
    if (std::find(names.begin(), names.end(), session->initiator_name) == names.end()) {
      names.push_back(session->initiator_name);
    }
  }
  return names;
}

OwnCommandResult HostedDevice::Execute(std::span<const uint8_t> cdb,
                                       std::span<const uint8_t> data_out, uint32_t data_in) {
  OwnCommandResult result;
  if (!Enter()) {
    result.dispatch = ssc::kStatusDeviceBusy;
    return result;
  }
  OwnRequest request;
  ssc::LUMIVANE_SCSI_COMMAND& r = request.frame.record;
  const uint32_t length = data_out.empty() ? data_in : uint32_t(data_out.size());
  request.frame.Fill(cdb, data_out.empty() ? (data_in ? ssc::kDataIn : 0) : ssc::kDataOut, length);
  const PluginEntryPoints& entry = module_.entry();
  bool prepared = false;
  if (length > 0) {
    result.dispatch = entry.Prepare(handle_, &r);
    prepared = result.dispatch == ssc::kStatusSuccess;
    if (prepared && !data_out.empty()) ssc::CommandData(r).CopyIn(0, data_out);
  }
  if (result.dispatch == ssc::kStatusSuccess) {
    result.dispatch = entry.Dispatch(handle_, &r, &OwnRequest::Completed, &request);
  }
  if (result.dispatch == ssc::kStatusSuccess) {
    // The command may need what this thread's send batch holds back (a partner's answer).
    os::SendBatch::SendHeldNow();
    os::WaitForOne(request.done, os::kInfinite);
    result.scsi_status = EffectiveStatus(r);
    if (r.m_ScsiStatus == ssc::kScsiCheckCondition) {
      const auto sense = request.frame.Sense();
      result.sense.assign(sense.begin(), sense.end());
    }
    if (data_in > 0 && result.scsi_status == ssc::kScsiGood) {
      result.data.resize(std::min(ssc::TransferLength(r), data_in));
      ssc::CommandData(r).CopyOut(0, result.data);
    }
  }
  if (prepared) entry.CommandCompleted(handle_, &r);
  Landed();
  return result;
}

std::vector<std::vector<uint8_t>> HostedDevice::Designators() {
  std::lock_guard<std::mutex> hold(designators_lock_);
  if (designators_) return *designators_;
  constexpr uint16_t kRoom = 1024;
  const uint8_t inquiry[6] = {0x12, 0x01, 0x83, uint8_t(kRoom >> 8), uint8_t(kRoom & 0xFF), 0};
  const OwnCommandResult page = Execute(inquiry, {}, kRoom);
  std::vector<std::vector<uint8_t>> found;
  if (page.good() && page.data.size() >= 4) {
    const size_t end = std::min<size_t>(page.data.size(), 4 + ((page.data[2] << 8) | page.data[3]));
    for (size_t at = 4; at + 4 <= end && at + 4 + page.data[at + 3] <= end;
         at += 4 + page.data[at + 3]) {
      found.emplace_back(page.data.begin() + at, page.data.begin() + at + 4 + page.data[at + 3]);
    }
    designators_ = found;  // kept only when the device answered
  }
  return found;
}

ssc::Status HostedDevice::Close(uint32_t flags) {
  {
    std::unique_lock<std::mutex> hold(flight_lock_);
    closed_.store(true);
    landed_.wait(hold, [this] { return in_flight_ == 0; });
  }
  const ssc::Status status = module_.entry().CloseEx(handle_, flags);
  if (status != ssc::kStatusSuccess) {
    closed_.store(false);
    log_.Write(ssc::kLogAlways, "device '%s' refused to close (status 0x%x)", name_.c_str(), status);
    return status;
  }
  std::unique_lock<os::ReaderWriterLock> hold(sessions_lock_);
  sessions_.clear();
  return status;
}

}  // namespace storage_service
