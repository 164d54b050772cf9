// One storage node: the service's state under its data folder, the plug-in host with its
// devices, the targets, and the listeners that serve them.
//
// Start and Stop run on the controlling thread (main); the ports and the demo name may be read
// once Start has returned. The node answers the plug-ins' callback requests (ServiceHooks) from
// their threads. Start brings up the operating system's initiator service (DIR/initiator) before
// the plug-ins; Stop closes the listeners first, then the devices, then the plug-ins, then the
// initiator service.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/node/partner_link_registry.h"
#include "platform/storage_service/plugin_host/service_hooks.h"

namespace storage_service {

namespace iscsi {
class TargetEngine;
}
class DeviceHost;
struct DeviceRecord;
struct TargetRecord;
class DiscoveryResponder;
class InitiatorHost;
class ServiceCatalogue;
class ServiceConfig;
class ServiceLog;
namespace control {
class ControlListener;
class ControlStore;
class MailDelivery;
class PerformanceHistory;
class SystemLogSender;
class TaskSchedule;
struct CommandServices;
}

struct NodeSettings {
  std::string data_folder;                 // DIR: configuration, volumes, logs
  std::string listen_address = "0.0.0.0";  // where every listener binds
  uint16_t control_port = 3261;            // 0: ephemeral
  uint16_t service_port = 3262;
  uint16_t iscsi_port = 3260;
  std::optional<uint64_t> demo_image_mib;  // make sure a demo device of this size is served
  std::string plugin_folder;               // where the device plug-ins are; "" = beside bin/
  // Further device plug-ins (absolute paths), loaded after those of the node's own table and
  // initialised with the logger only (tests' scripted devices).
  std::vector<std::string> extra_plugins;
  // Image folders of the mirror plug-in after its own one, as its descriptors
  // ("directory|rights|alias|extensions", "*" as directory for the folder of all drives).
  std::vector<std::string> image_folders;
  int log_level = 1;                       // the logger's Level
  // Bounds of each listener (the control and service ports together, and iSCSI): connections
  // logged in at once in all and from one peer address, those that have not logged in yet, and
  // the time from a connection's accept to a completed login. Unset: the listener's own
  // default.
  std::optional<uint32_t> max_connections;
  std::optional<uint32_t> max_connections_per_peer;
  std::optional<uint32_t> max_pending_connections;
  std::optional<uint32_t> max_pending_connections_per_peer;
  std::optional<std::chrono::milliseconds> login_time_limit;
  // The LAN discovery responder's port (0: ephemeral); unset: no responder.
  std::optional<uint16_t> discovery_port;
  // The time-out the plug-ins are told to give the SCSI commands they send (the mirror plug-in's
  // partner commands and probes): how long a partner that went silent takes to count as gone.
  uint32_t scsi_command_send_timeout_seconds = ssc::kDefaultScsiCommandSendTimeoutSeconds;
  // The longest pause of the hosted initiator service between two logins of a session that lost
  // its connection; unset: the initiator's own (initiator::service::kDefaultRetryLimitMs).
  std::optional<uint32_t> initiator_retry_limit_ms;
  // The event rules' deliveries: how long a mail server may take to connect, to finish the TLS
  // handshake, to answer each command and to take each send; how many e-mails may wait at once;
  // who vouches for mail servers' certificates (empty: the system's store); whether a mail may
  // go without TLS, its login in clear; the system log's socket.
  uint32_t mail_timeout_ms = 30'000;
  uint32_t mail_queue_limit = 64;
  std::string mail_ca_file;
  bool mail_plain_allowed = false;
  std::string system_log_socket = "/dev/log";
};

// The demo device, its target and LUN.
struct DemoTarget {
  std::string target_name;
  uint64_t lun = 0;
};

class StorageNode final : public ServiceHooks {
 public:
  explicit StorageNode(NodeSettings settings);
  ~StorageNode() override;  // Stop
  StorageNode(const StorageNode&) = delete;
  StorageNode& operator=(const StorageNode&) = delete;

  // Brings the node up. False with `error` naming what failed (a folder, the demo, a port); a
  // device plug-in that cannot be loaded is logged and left out.
  bool Start(std::string* error);
  // Takes the node down; `stopping_line`, when given, is logged first (os::StoppingLine), so the
  // log says who asked for the stop before the devices close.
  void Stop(std::string_view stopping_line = {});

  // The bound ports; 0 for a listener this node does not run.
  uint16_t control_port() const;
  uint16_t service_port() const;
  uint16_t iscsi_port() const;
  // The discovery responder's port; 0 when it does not run.
  uint16_t discovery_port() const;
  const std::optional<DemoTarget>& demo() const { return demo_; }
  // The samples "queryperfdata" answers from; null before Start.
  const control::PerformanceHistory* performance_history() const { return performance_.get(); }

  // ServiceHooks.
  std::string HostName() override;
  std::vector<NetworkInterface> Interfaces() override;
  std::optional<uint16_t> IscsiPortFor(std::string_view address) override;
  uint16_t ControlPort() override { return control_port(); }
  std::optional<TargetChap> ChapForTarget(std::string_view target) override;
  std::string TargetOfDevice(std::string_view device) override;
  uint32_t CloseTargetSessions(std::string_view target,
                               const std::vector<std::string>& kept_initiators) override;
  // A plug-in's logical-unit reset reaching the other sessions: their commands of that LUN
  // on the target are aborted, the excepted initiators' are left to run. 0, or 1168 for a
  // target the node does not serve.
  uint32_t AbortTasks(std::string_view target, uint64_t lun,
                      const std::vector<std::string>& excepted_initiators,
                      uint8_t lun_number) override;
  // A login of the control port that holds for one login within a minute (callback 12): 0,
  // 31 without random bytes, 21 before the control listener runs.
  uint32_t CreateOneTimeLogin(std::string* login, std::string* password) override;
  uint32_t RemoveTarget(std::string_view target, bool target_too, bool devices, bool stored_data,
                        bool service_data) override;
  uint32_t ExposeSnapshot(std::string_view type, std::string_view device,
                          std::string_view storage_path, uint32_t snapshot_id,
                          std::string_view target) override;
  uint32_t HideSnapshot(std::string_view device, std::string_view storage_path,
                        uint32_t snapshot_id) override;
  // A device's partner link logins (callback 0x102): kept in memory, taken by the catalogue.
  uint32_t SetPartnerLinkLogins(const PartnerLinkLogins& logins) override;
  uint32_t AllowInitiators(std::string_view record, std::string_view target,
                           const std::vector<std::string>& initiators) override;
  uint32_t DisallowInitiators(std::string_view record, std::string_view target,
                              const std::vector<std::string>& initiators) override;

 private:
  // The device `record` is stacked over (its "storage" pair), empty for none.
  static std::string StorageBeneath(const DeviceRecord& record);
  bool ServesOnlySnapshotsOf(const TargetRecord& target, std::string_view storage_path);
  // Removes for good the device `name` another device was stacked over: closed as removed, its
  // record gone and, with `stored_data`, its image and header deleted. True when it is gone
  // (also when it was gone already); false with `error` naming what failed.
  bool RemoveStorageDevice(const std::string& name, bool stored_data, std::string* error);
  bool PrepareFolders(std::string* error);
  // Where the device plug-ins and the initiator service are.
  std::string PluginFolder() const;
  // Loads every configured device plug-in that is there and accepts its initialisation.
  void LoadPlugins();
  // Opens the kept devices; the names of those their plug-ins refused.
  std::vector<std::string> OpenDevices();
  bool EnsureDemo(uint64_t megabytes, std::string* error);
  bool StartListeners(std::string* error);
  // After a change of who may log in: ends every session a login now would be refused, each an
  // event as a disconnect is, once they are gone. A mirror's partner link the rules refuse goes
  // on (its partner would lose the mirror without a word); that is logged and an event, since
  // the link cannot log in again while they do.
  void EndRefusedSessions();

  NodeSettings settings_;
  std::unique_ptr<ServiceLog> log_;
  std::unique_ptr<ServiceConfig> config_;
  std::unique_ptr<InitiatorHost> initiator_;  // before the plug-ins, gone after them
  std::unique_ptr<DeviceHost> host_;
  PartnerLinkRegistry partner_links_;  // filled by the plug-ins from their devices' opening on
  std::mutex catalogue_lock_;  // held while catalogue_ is made or destroyed, and by a plug-in's rebuild
  // One exposure or hide of a snapshot at a time: a hide closing the device an exposure takes
  // up would leave a LUN of no device.
  std::mutex snapshot_serving_lock_;
  std::unique_ptr<ServiceCatalogue> catalogue_;
  std::unique_ptr<iscsi::TargetEngine> engine_;
  // The control commands' settings and what their handlers work on; they outlive control_.
  std::unique_ptr<control::ControlStore> control_store_;
  std::unique_ptr<control::CommandServices> command_services_;
  std::unique_ptr<control::MailDelivery> mail_;  // from before the first event
  std::unique_ptr<control::SystemLogSender> system_log_;
  std::unique_ptr<control::PerformanceHistory> performance_;  // samples from before the listener
  std::unique_ptr<control::TaskSchedule> schedule_;  // runs from before the listener
  std::unique_ptr<control::ControlListener> control_;
  std::unique_ptr<DiscoveryResponder> discovery_;
  std::optional<DemoTarget> demo_;
};

}  // namespace storage_service
