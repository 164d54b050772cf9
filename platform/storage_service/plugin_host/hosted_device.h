// A device that a plug-in opened for the service, and the service's way into it: the LUN
// backend of the iSCSI engine (every task becomes a LUMIVANE_SCSI_COMMAND dispatched over the
// task's own data buffer, which the plug-in reads into and writes from directly), the service's
// own commands (through the plug-in's SscPort_Prepare, SscPort_Dispatch and
// SscPort_CommandCompleted), and the sessions registered with it.
//
// Reads run on the reader of the connection that brought them, and so do the data-out commands
// of a module that takes them there (kDispatchOnReader) unless it declines one that would wait;
// the other commands run on the host's command pool, so that one connection's queued commands
// run side by side; the device's command order keeps apart those that reach common blocks
// (whatever connection they came on) and keeps the meaning of ORDERED and HEAD OF QUEUE. A command waiting for its turn that its initiator
// aborts ends at once, without reaching the plug-in.
//
// Owned by the DeviceHost (shared with the target catalogue, which holds it as a backend). Every
// member may be called from any thread; Close waits for the commands (those waiting for their
// turn included) and the other calls into the plug-in (control requests, descriptions) in
// flight, so no call reaches a closed handle.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/os/sync.h"
#include "platform/storage_service/iscsi/lun_backend.h"
#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_host/command_order.h"

namespace storage_service {

class CommandPool;
class PluginModule;
class ServiceLog;
class SessionRecord;

// What one of the service's own commands gave back.
struct OwnCommandResult {
  ssc::Status dispatch = ssc::kStatusSuccess;  // non-zero: the plug-in did not take it
  uint8_t scsi_status = 0;
  std::vector<uint8_t> data;   // data-in, as far as it came
  std::vector<uint8_t> sense;
  bool good() const { return dispatch == ssc::kStatusSuccess && scsi_status == ssc::kScsiGood; }
};

// What the initiators' commands moved through one device since it was opened.
struct DeviceTraffic {
  uint64_t read_commands = 0;   // commands that carried data to the initiator
  uint64_t write_commands = 0;  // commands that carried data from the initiator
  uint64_t bytes_read = 0;      // their expected transfer lengths
  uint64_t bytes_written = 0;
};

class HostedDevice final : public iscsi::LunBackend {
 public:
  HostedDevice(PluginModule& module, ssc::DeviceHandle handle, std::string name,
               ssc::Pairs pairs, ServiceLog& log, CommandPool& pool);
  ~HostedDevice() override;
  HostedDevice(const HostedDevice&) = delete;
  HostedDevice& operator=(const HostedDevice&) = delete;

  const std::string& name() const { return name_; }
  const ssc::Pairs& creation_pairs() const { return pairs_; }
  PluginModule& module() const { return module_; }
  ssc::DeviceHandle handle() const { return handle_; }
  bool open() const { return !closed_.load(); }

  // LunBackend.
  uint32_t RegisterSession(const iscsi::SessionInfo& session) override;
  void UnregisterSession(const iscsi::SessionInfo& session) override;
  void Submit(iscsi::ScsiTask& task) override;
  // Ends an aborted command that still waits for its turn; one that runs goes to its end.
  void Abort(iscsi::ScsiTask& task) override;

  // The initiators' traffic so far (the service's own commands are not counted).
  DeviceTraffic traffic() const;
  // The names of the initiators with a session registered here that is logged in to
  // `target_name` (compared without regard to case), each once, in no defined order.
  std::vector<std::string> InitiatorsOf(std::string_view target_name) const;

  // Runs a command of the service's own (no session) and waits for it. `data_out` is sent for
  // a write; `data_in` bytes are made room for a read.
  OwnCommandResult Execute(std::span<const uint8_t> cdb, std::span<const uint8_t> data_out,
                           uint32_t data_in);

  // The device's identification designators (VPD page 0x83), read once and kept.
  std::vector<std::vector<uint8_t>> Designators();

  // Refuses new commands, waits for those in flight, and closes the device in its plug-in.
  // A non-zero status (the plug-in refused) leaves the device open and serving.
  ssc::Status Close(uint32_t flags);

  // Holds the device open for one call into its plug-in with its handle: false (nothing held)
  // once it is closing; every true is ended by one Landed.
  bool Enter() const;
  // Called by each finished command and call.
  void Landed() const;
  // Called by each initiator's command that has ended in its plug-in: it leaves the device's
  // command order, and the commands it held back go to the pool.
  void Leave(OrderedCommand& command);

 private:
  // Takes the started commands out of waiting_ (under order_lock_).
  void Started(const std::vector<OrderedCommand*>& ready);
  void PostReady(const std::vector<OrderedCommand*>& ready);

  PluginModule& module_;
  const ssc::DeviceHandle handle_;
  const std::string name_;
  const ssc::Pairs pairs_;
  ServiceLog& log_;
  CommandPool& pool_;

  std::mutex order_lock_;
  CommandOrder order_;                                                   // guarded by order_lock_
  // The commands waiting for their turn, by their tasks; guarded by order_lock_.
  std::unordered_map<const iscsi::ScsiTask*, OrderedCommand*> waiting_;

  mutable std::mutex flight_lock_;
  mutable std::condition_variable landed_;
  mutable uint64_t in_flight_ = 0;  // guarded by flight_lock_
  std::atomic<bool> closed_{false};

  std::atomic<uint64_t> read_commands_{0}, write_commands_{0}, bytes_read_{0}, bytes_written_{0};

  mutable os::ReaderWriterLock sessions_lock_;
  std::unordered_map<const iscsi::SessionInfo*, std::unique_ptr<SessionRecord>> sessions_;

  std::mutex designators_lock_;
  std::optional<std::vector<std::vector<uint8_t>>> designators_;  // guarded by designators_lock_
};

}  // namespace storage_service
