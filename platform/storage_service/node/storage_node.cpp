#include "platform/storage_service/node/storage_node.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/os/file_system.h"
#include "platform/os/folders.h"
#include "platform/os/host.h"
#include "platform/os/net.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/event_actions.h"
#include "platform/storage_service/control/commands/event_log.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/mail_delivery.h"
#include "platform/storage_service/control/commands/performance_history.h"
#include "platform/storage_service/control/commands/task_schedule.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/commands/system_log_sender.h"
#include "platform/storage_service/control/commands/stored_data.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/storage_service/control/control_listener.h"
#include "platform/storage_service/discovery/discovery_responder.h"
#include "platform/storage_service/iscsi/target_engine.h"
#include "platform/storage_service/node/initiator_host.h"
#include "platform/storage_service/node/naming.h"
#include "platform/storage_service/node/network_interfaces.h"
#include "platform/storage_service/plugin_host/bound_interface.h"
#include "platform/storage_service/node/service_catalogue.h"
#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace storage_service {
namespace {

// The device plug-ins the node loads from its plug-in folder, with their initialisation pairs.
// A plug-in that is missing or refuses its initialisation is logged and left out; the node
// serves what the others give. The mirror plug-in keeps its images in one folder under the
// node's C: volume, so none of its requests reaches outside the data folder.
struct PluginEntry {
  const char* file;
  ssc::Pairs pairs;
};

constexpr char kImageFolder[] = "/volumes/C/images";
constexpr char kImageFolderPath[] = "C:\\images";  // the same folder as clients name it
constexpr char kImageFolderAlias[] = "images";
// Where the text-file event actions write, browsed by the consoles as "Event Logs": no images
// are made or mounted there, so it is no storage pool and the image browser leaves it out.
constexpr char kEventLogFolder[] = "/volumes/C/EventLogs";
constexpr char kEventLogFolderPath[] = "C:\\EventLogs";
constexpr char kEventLogFolderAlias[] = "Event Logs";

// The mirror plug-in seals the CHAP secrets of its headers under a key that the node keeps with
// its other keys, whichever account starts the node.
std::vector<PluginEntry> PluginTable(const std::string& data_folder,
                                     const std::vector<std::string>& further_image_folders) {
  std::vector<PluginEntry> table = {
      {"Vorlanset.so",
       {{"vendorid", "LUMIVANE"}, {"productid", "Image device"}, {"revisionlevel", "0001"}}},
      {"Duplane.so",
       {{"vendorid", "LUMIVANE"},
        {"productid", "Mirrored device"},
        {"imagedir", std::string(kImageFolderPath) + "|cdfvm|" + kImageFolderAlias + "|img,lvdsk"},
        {"imagedir", std::string(kEventLogFolderPath) + "|dfv|" + kEventLogFolderAlias + "|txt,log"},
        {"headerkeyfile", data_folder + "/config/duplane-header.key"}}},
  };
  for (const std::string& folder : further_image_folders) table[1].pairs.push_back({"imagedir", folder});
  // A plug-in's own settings of this node (the mirror plug-in's partner transport and log level,
  // the image plug-in's snapshot map memory): one "name=value" a line in
  // DIR/config/<plug-in>.conf, when the administrator made one.
  const auto add_settings = [&](const char* file, PluginEntry& entry) {
    std::ifstream settings(data_folder + "/config/" + file);
    for (std::string line; std::getline(settings, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t equals = line.find('=');
      if (equals == std::string::npos || equals == 0 || line[0] == '#') continue;
      entry.pairs.push_back({line.substr(0, equals), line.substr(equals + 1)});
    }
  };
  add_settings("vorlanset.conf", table[0]);
  add_settings("duplane.conf", table[1]);
  return table;
}

// The categories the service log shows: the plug-ins' messages, the storage and the service.
constexpr uint32_t kLogCategories = (1u << ssc::kLogCategoryAssert) |
                                    (1u << ssc::kLogCategoryPlugin) |
                                    (1u << ssc::kLogCategoryStorage) | (1u << kLogCategoryService);

constexpr char kDemoDevice[] = "demo";

// The size a plug-in reports for its device ("Size" among its pairs), 0 when it reports none.
uint64_t DeviceBytes(DeviceHost& host, std::string_view name) {
  for (const auto& entry : host.Enumerate("Vorlanset", false).value_or(std::vector<ssc::DeviceListing>{})) {
    if (!ssc::EqualsNoCase(entry.name, name)) continue;
    for (const auto& [key, value] : entry.pairs) {
      if (key == "Size") return std::strtoull(value.c_str(), nullptr, 10);
    }
  }
  return 0;
}
constexpr char kDemoImage[] = "C:\\demo.img";
// How long the disconnect command waits for the sessions it ends to be gone, so that the
// target's statistic the console asks for next no longer lists them.
constexpr std::chrono::milliseconds kSessionEndWait{5000};

// Where the iSCSI listener listens, with the machine's interface addresses; the control fields
// are left to the caller.
control::ListenPoints IscsiListenPoints(const std::string& address, uint16_t port) {
  control::ListenPoints points{address, port, "", 0, {}};
  for (const NetworkInterface& nic : LocalInterfaces()) {
    os::Ipv4Address interface_address = 0;  // network order: the octets as they stand
    std::memcpy(&interface_address, nic.address, sizeof interface_address);
    points.interfaces.push_back(os::FormatIpv4(interface_address));
  }
  return points;
}

}  // namespace

StorageNode::StorageNode(NodeSettings settings) : settings_(std::move(settings)) {}

StorageNode::~StorageNode() { Stop(); }

bool StorageNode::Start(std::string* error) {
  if (!PrepareFolders(error)) return false;
  log_ = std::make_unique<ServiceLog>(settings_.log_level, kLogCategories);
  const std::string log_path = settings_.data_folder + "/logs/service.log";
  const os::ErrorCode log_opened = log_->OpenFile(log_path);
  if (log_opened != os::kErrorSuccess) {
    *error = "cannot open the service log '" + log_path + "': " + os::ErrorText(log_opened);
    return false;
  }
  log_->Write(ssc::kLogAlways, "starting with data folder '%s'", settings_.data_folder.c_str());
  config_ = ServiceConfig::Open(settings_.data_folder, error);
  if (!config_) return false;
  for (const std::string& secret : config_->Secrets()) log_->AddSecret(secret);
  initiator_ = std::make_unique<InitiatorHost>();
  initiator_->Start(PluginFolder(), settings_.data_folder + "/initiator", settings_.initiator_retry_limit_ms, *log_);
  host_ = std::make_unique<DeviceHost>(*log_, *this);
  host_->SetScsiCommandSendTimeout(settings_.scsi_command_send_timeout_seconds);
  LoadPlugins();
  const std::vector<std::string> unopened = OpenDevices();
  if (settings_.demo_image_mib && !EnsureDemo(*settings_.demo_image_mib, error)) return false;
  // The control commands' settings come before the targets are served: their access rules
  // decide the iSCSI logins.
  control_store_ = control::ControlStore::Open(settings_.data_folder, error);
  if (!control_store_) return false;
  command_services_ = std::make_unique<control::CommandServices>(
      control::CommandServices{*config_, *control_store_, settings_.data_folder, host_.get(), {}});
  // The event rules act from the first event on; their passwords never reach a line.
  command_services_->log = log_.get();
  for (const std::string& secret : control::EventActionSecrets(*command_services_)) log_->AddSecret(secret);
  mail_ = std::make_unique<control::MailDelivery>(
      log_.get(), control::MailDeliverySettings{settings_.mail_timeout_ms, settings_.mail_queue_limit, os::HostName(),
                                                settings_.mail_ca_file, settings_.mail_plain_allowed});
  if (!mail_->Start(error)) return false;
  command_services_->mail = mail_.get();
  system_log_ = std::make_unique<control::SystemLogSender>(log_.get(), settings_.system_log_socket,
                                                           "lumivane-storage-service");
  command_services_->systemLog = system_log_.get();
  {
    std::lock_guard hold(catalogue_lock_);
    catalogue_ = std::make_unique<ServiceCatalogue>(*config_, *host_, *log_, *command_services_, partner_links_);
    catalogue_->Rebuild();
  }
  command_services_->node = this;
  // A kept device that its plug-in refused at start (a damaged header, a missing image) serves
  // no one until it is mended: the administrator learns it from the events as from a refused
  // creation.
  for (const std::string& name : unopened) {
    control::RecordEvent(*command_services_, control::EventCode::kDeviceCreateFailed,
                         control::EventSeverity::kError, name);
  }
  command_services_->imageFolders = {kImageFolderPath};
  command_services_->folderAliases = {{kImageFolderAlias, kImageFolderPath},
                                      {kEventLogFolderAlias, kEventLogFolderPath}};
  ServiceCatalogue* catalogue = catalogue_.get();
  command_services_->targetsChanged = [catalogue] { catalogue->Rebuild(); };
  command_services_->endSessions = [this](const std::string& target,
                                          const std::vector<std::string>& initiators) {
    return engine_ ? engine_->EndSessions(target, initiators, iscsi::SessionChoice::kNamed, kSessionEndWait)
                   : std::vector<std::string>{};
  };
  command_services_->endChapSessions = [this](const std::string& target, const std::string& chap_name) {
    if (engine_) engine_->EndChapSessions(target, chap_name, kSessionEndWait);
  };
  command_services_->accessChanged = [this] { EndRefusedSessions(); };
  command_services_->listening = [this] {
    control::ListenPoints points = IscsiListenPoints(settings_.listen_address, iscsi_port());
    points.controlAddress = settings_.listen_address;
    points.controlPort = control_port();
    return points;
  };
  performance_ = std::make_unique<control::PerformanceHistory>(*command_services_);
  if (!performance_->Start(error)) return false;
  command_services_->performance = performance_.get();
  schedule_ = std::make_unique<control::TaskSchedule>(*command_services_);
  if (!schedule_->Start(error)) return false;
  command_services_->schedule = schedule_.get();
  if (!StartListeners(error)) return false;
  host_->SetState(ssc::kServerRunning);
  log_->Write(ssc::kLogAlways, "running: iSCSI on %s port %u", settings_.listen_address.c_str(),
              iscsi_port());
  return true;
}

void StorageNode::Stop(std::string_view stopping_line) {
  if (log_ && config_ && !stopping_line.empty()) {
    log_->Write(ssc::kLogAlways, "%s", std::string(stopping_line).c_str());
  }
  discovery_.reset();
  if (control_) control_->Stop();
  if (control_ && command_services_) {
    control::RecordEvent(*command_services_, control::EventCode::kServiceStopped,
                         control::EventSeverity::kInformation, "");
  }
  control_.reset();
  schedule_.reset();
  performance_.reset();
  // The engine object stays until the plug-ins are gone, as they may still ask it to end
  // sessions; once stopped it ends none and asks the catalogue nothing.
  if (engine_) engine_->Stop();
  if (host_) host_->Shutdown();
  {
    std::lock_guard hold(catalogue_lock_);
    catalogue_.reset();
  }
  host_.reset();
  initiator_.reset();
  engine_.reset();
  // After the last event: the mails still waiting are dropped and counted, not waited for.
  if (mail_) mail_->Stop();
  command_services_.reset();
  mail_.reset();
  system_log_.reset();
  control_store_.reset();
  if (log_ && config_) log_->Write(ssc::kLogAlways, "stopped");
  config_.reset();
  log_.reset();
  os::VolumeTable::Clear();
}

bool StorageNode::PrepareFolders(std::string* error) {
  for (const char* sub : {"", "/logs", "/volumes/C", kImageFolder, kEventLogFolder}) {
    const std::string folder = settings_.data_folder + sub;
    const os::ErrorCode made = os::MakeFolders(folder);
    if (made != os::kErrorSuccess) {
      *error = "cannot create '" + folder + "': " + os::ErrorText(made);
      return false;
    }
  }
  // The images, their headers and snapshots, the keys and the logs below are the node's alone.
  if (const os::ErrorCode restricted = os::RestrictFolderToOwner(settings_.data_folder);
      restricted != os::kErrorSuccess) {
    *error = "cannot keep '" + settings_.data_folder + "' to its owner: " + os::ErrorText(restricted);
    return false;
  }
  // Every volume folder stands for its drive letter, so Windows paths never leave DIR.
  std::vector<os::DirectoryEntry> volumes;
  os::ListFolder(settings_.data_folder + "/volumes", "?", &volumes);
  for (const os::DirectoryEntry& volume : volumes) {
    if (!volume.info.directory || !std::isalpha(static_cast<unsigned char>(volume.name[0]))) continue;
    const os::ErrorCode mapped =
        os::VolumeTable::Map(volume.name[0], settings_.data_folder + "/volumes/" + volume.name);
    if (mapped != os::kErrorSuccess) {
      *error = "cannot map drive " + volume.name + ": " + os::ErrorText(mapped);
      return false;
    }
  }
  return true;
}

std::string StorageNode::PluginFolder() const {
  return settings_.plugin_folder.empty() ? os::ExecutableFolder() + "/../lib" : settings_.plugin_folder;
}

void StorageNode::LoadPlugins() {
  const std::string folder = PluginFolder();
  for (const PluginEntry& plugin : PluginTable(settings_.data_folder, settings_.image_folders)) {
    const std::string path = folder + "/" + plugin.file;
    std::string error;
    if (!host_->LoadPlugin(path, plugin.pairs, &error)) {
      log_->Write(ssc::kLogAlways, "%s; its devices stay closed", error.c_str());
    }
  }
  for (const std::string& path : settings_.extra_plugins) {
    std::string error;
    if (!host_->LoadPlugin(path, {}, &error)) {
      log_->Write(ssc::kLogAlways, "%s; its devices stay closed", error.c_str());
    }
  }
}

std::vector<std::string> StorageNode::OpenDevices() {
  std::vector<std::string> unopened;
  const std::vector<TargetRecord> targets = config_->Targets();
  // A served snapshot is opened over the image its device holds open, which may be a device of
  // another plug-in kept after it (a mirrored device re-added opens its image itself): the
  // snapshots come after every other device.
  std::vector<DeviceRecord> devices = config_->Devices();
  std::stable_partition(devices.begin(), devices.end(), [](const DeviceRecord& device) {
    return std::none_of(device.pairs.begin(), device.pairs.end(),
                        [](const auto& pair) { return ssc::EqualsNoCase(pair.first, "SnapshotID"); });
  });
  for (const DeviceRecord& device : devices) {
    // A device kept before its records named its target learns it from the target that maps it.
    ssc::Pairs pairs = device.pairs;
    for (const TargetRecord& target : targets) {
      const bool maps = std::any_of(target.luns.begin(), target.luns.end(),
                                    [&](const auto& lun) { return lun.second == device.name; });
      if (maps) {
        AddOwnTargetName(pairs, target.name);
        break;
      }
    }
    std::string error;
    if (!host_->CreateDevice(device.type, device.name, pairs, &error)) {
      log_->Write(ssc::kLogAlways, "%s", error.c_str());
      unopened.push_back(device.name);
    }
  }
  return unopened;
}

bool StorageNode::EnsureDemo(uint64_t megabytes, std::string* error) {
  const std::string target_name = TargetNameFor(kDemoDevice);
  std::shared_ptr<HostedDevice> device = host_->FindDevice(kDemoDevice);
  if (!device) {
    const os::HostPath image = os::ToHostPath(kDemoImage);
    os::FileInfo info;
    if (os::QueryFileInfo(image.path, &info) != os::kErrorSuccess) {
      ssc::Pairs answer;
      host_->ControlRequest("Vorlanset", nullptr,
                            {{"CreateImage", kDemoImage}, {"Size", std::to_string(megabytes)}},
                            &answer);
      if (answer.empty() || answer[0].second != "Completed") {
        *error = "cannot create the demo image '" + image.path + "': " +
                 (answer.empty() ? std::string("no answer") : answer[0].second);
        return false;
      }
    }
    const DeviceRecord record{kDemoDevice, "Vorlanset",
                              {{"file", kDemoImage}, {"buffering", "no"}, {"asyncmode", "yes"}}};
    device = host_->CreateDevice(record.type, record.name, record.pairs, error);
    if (!device || !config_->PutDevice(record, error)) return false;
  }
  // Grow a smaller demo image to the size asked for; a larger one keeps its data.
  const uint64_t have = DeviceBytes(*host_, kDemoDevice) >> 20;
  if (have < megabytes) {
    ssc::Pairs extended;
    host_->ControlRequest("", device.get(), {{"Extend", std::to_string(megabytes - have)}},
                          &extended);
  }
  TargetRecord target;
  if (auto configured = config_->Target(target_name)) {
    target = *configured;
  } else {
    target.name = target_name;
    target.alias = kDemoDevice;
  }
  if (target.luns.count(0) == 0 || target.luns[0] != kDemoDevice) {
    target.luns[0] = kDemoDevice;
    if (!config_->PutTarget(target, error)) return false;
  }
  demo_ = DemoTarget{target_name, 0};
  return true;
}

bool StorageNode::StartListeners(std::string* error) {
  // The iSCSI engine first, then the control protocol with its service channel: a client that
  // reaches the control port finds the node's targets already served.
  iscsi::EngineSettings engine;
  engine.listen_address = settings_.listen_address;
  engine.port = settings_.iscsi_port;
  ServiceLog* log = log_.get();
  engine.log = [log](iscsi::LogSeverity severity, std::string_view line) {
    log->Write(severity == iscsi::LogSeverity::kInfo ? ssc::kLogInfo : ssc::kLogAlways, "iscsi: %.*s",
               int(line.size()), line.data());
  };
  if (settings_.max_connections) engine.max_connections = *settings_.max_connections;
  if (settings_.max_connections_per_peer) {
    engine.max_connections_per_peer = *settings_.max_connections_per_peer;
  }
  if (settings_.max_pending_connections) engine.max_pending_connections = *settings_.max_pending_connections;
  if (settings_.max_pending_connections_per_peer) {
    engine.max_pending_connections_per_peer = *settings_.max_pending_connections_per_peer;
  }
  if (settings_.login_time_limit) engine.login_time_limit = *settings_.login_time_limit;
  // The listen lists the console sets take effect at the next connection.
  // Asked on the engine's accepting thread, which runs while the engine does: of the node it
  // reads only what lives that long.
  control::ControlStore* store = control_store_.get();
  engine.admits = [this, store](std::string_view local_address) {
    return control::AdmitsIscsiOn(*store, IscsiListenPoints(settings_.listen_address, iscsi_port()), local_address);
  };
  engine_ = std::make_unique<iscsi::TargetEngine>(*catalogue_, engine);
  if (!engine_->Start(error)) return false;

  const std::optional<os::Ipv4Address> address = os::ParseIpv4(settings_.listen_address);
  if (!address) {
    *error = "the listen address '" + settings_.listen_address + "' is not an IPv4 address";
    return false;
  }
  control::ControlSettings control;
  control.dataFolder = settings_.data_folder;
  control.listenAddress = *address;
  control.controlPort = settings_.control_port;
  control.servicePort = settings_.service_port;
  if (settings_.max_connections) control.maxConnections = *settings_.max_connections;
  if (settings_.max_connections_per_peer) {
    control.maxConnectionsPerPeer = *settings_.max_connections_per_peer;
  }
  if (settings_.max_pending_connections) control.maxPendingConnections = *settings_.max_pending_connections;
  if (settings_.max_pending_connections_per_peer) {
    control.maxPendingConnectionsPerPeer = *settings_.max_pending_connections_per_peer;
  }
  if (settings_.login_time_limit) control.loginTimeLimit = *settings_.login_time_limit;
  control.log = [log](const std::string& line) { log->Write(ssc::kLogInfo, "control: %s", line.c_str()); };
  // The identification that discovery replies carry is the greeting without its status.
  const std::string identification = control.greeting.size() > 3 ? control.greeting.substr(3) : "";
  control::CommandTable table = control::MakeServiceCommandTable();
  control::AddServiceCommands(table, *command_services_);
  control_ = std::make_unique<control::ControlListener>(std::move(control), std::move(table));
  if (!control_->Start(error)) return false;
  if (settings_.discovery_port) {
    DiscoverySettings discovery;
    discovery.port = *settings_.discovery_port;
    discovery.replyAddress = *address;
    discovery.controlPort = control_->ControlPort();
    discovery.identification = identification;
    discovery.log = [log](const std::string& line) { log->Write(ssc::kLogAlways, "%s", line.c_str()); };
    discovery_ = std::make_unique<DiscoveryResponder>(std::move(discovery));
    if (!discovery_->Start(error)) return false;
  }
  control::RecordEvent(*command_services_, control::EventCode::kServiceStarted,
                       control::EventSeverity::kInformation, "");
  return true;
}

uint32_t StorageNode::CreateOneTimeLogin(std::string* login, std::string* password) {
  control::ControlAccounts* accounts = control_ ? control_->Accounts() : nullptr;
  if (accounts == nullptr) return 21;  // ERROR_NOT_READY
  return accounts->GrantOneTimeLogin(login, password) ? 0 : 31;  // ERROR_GEN_FAILURE
}

uint16_t StorageNode::control_port() const { return control_ ? control_->ControlPort() : 0; }
uint16_t StorageNode::service_port() const { return control_ ? control_->ServicePort() : 0; }
uint16_t StorageNode::iscsi_port() const { return engine_ ? engine_->port() : 0; }
uint16_t StorageNode::discovery_port() const { return discovery_ ? discovery_->port() : 0; }

std::string StorageNode::HostName() { return os::HostName(); }

std::vector<NetworkInterface> StorageNode::Interfaces() {
  // A node that listens on one address serves its targets there: the plug-ins (the Kestrin
  // mount, the partners' interface lists) see it among the interfaces.
  return WithBoundAddress(LocalInterfaces(), settings_.listen_address);
}

std::optional<uint16_t> StorageNode::IscsiPortFor(std::string_view address) {
  if (!engine_) return std::nullopt;
  if (settings_.listen_address == "0.0.0.0" || settings_.listen_address == address) {
    return engine_->port();
  }
  return std::nullopt;
}

std::optional<TargetChap> StorageNode::ChapForTarget(std::string_view target_name) {
  const auto target = config_->Target(target_name);
  if (!target) return std::nullopt;
  TargetChap chap;
  if (target->initiator_chap) {
    chap.name = target->initiator_chap->name;
    chap.secret = target->initiator_chap->secret;
    if (target->target_chap) {
      chap.mutual_name = target->target_chap->name;
      chap.mutual_secret = target->target_chap->secret;
    }
    return chap;
  }
  // The latest permission of the target itself, else the latest of every target.
  const std::vector<ChapPermission> permissions = config_->ChapPermissions();
  const ChapPermission* chosen = nullptr;
  for (auto p = permissions.rbegin(); p != permissions.rend() && (chosen == nullptr || chosen->target.empty()); ++p) {
    if (p->CoversTarget(target->name) && (chosen == nullptr || !p->target.empty())) chosen = &*p;
  }
  if (chosen != nullptr) {
    chap.name = chosen->local.name;
    chap.secret = chosen->local.secret;
    if (chosen->peer) {
      chap.mutual_name = chosen->peer->name;
      chap.mutual_secret = chosen->peer->secret;
    }
  }
  return chap;
}

std::string StorageNode::TargetOfDevice(std::string_view device) {
  for (const TargetRecord& target : config_->Targets()) {
    for (const auto& [lun, name] : target.luns) {
      if (ssc::EqualsNoCase(name, device)) return target.name;
    }
  }
  return {};
}

// Whether `target` serves snapshots of the image at `storage_path` and nothing else: a target
// an earlier exposure of that image made.
bool StorageNode::ServesOnlySnapshotsOf(const TargetRecord& target, std::string_view storage_path) {
  if (target.luns.empty()) return false;
  return std::all_of(target.luns.begin(), target.luns.end(), [&](const auto& lun) {
    const auto device = config_->Device(lun.second);
    if (!device) return false;
    const auto path = std::find_if(device->pairs.begin(), device->pairs.end(),
                                   [](const auto& pair) { return ssc::EqualsNoCase(pair.first, "StoragePath"); });
    return path != device->pairs.end() && ssc::EqualsNoCase(path->second, storage_path);
  });
}

uint32_t StorageNode::ExposeSnapshot(std::string_view type, std::string_view device_name,
                                     std::string_view storage_path, uint32_t snapshot_id,
                                     std::string_view target_name) {
  std::lock_guard serving(snapshot_serving_lock_);
  const std::string id = std::to_string(snapshot_id);
  // The target is named as the addtarget command would name it, so that it can be listed and
  // taken down again.
  if (!control::IsPlainName(target_name)) {
    log_->Write(ssc::kLogAlways,
                "cannot serve snapshot %s of device '%.*s': the target name is invalid", id.c_str(),
                int(device_name.size()), device_name.data());
    return ssc::kCallbackInvalidParameter;
  }
  const DeviceRecord record{std::string(device_name) + "-snapshot-" + id, std::string(type),
                            {{"StoragePath", std::string(storage_path)}, {"SnapshotID", id}}};
  std::string error;
  auto failed = [&] {
    log_->Write(ssc::kLogAlways, "cannot serve snapshot %s as device '%s' on target '%.*s': %s",
                id.c_str(), record.name.c_str(), int(target_name.size()), target_name.data(),
                error.c_str());
    return os::kErrorFunctionFailed;
  };
  // The snapshot holds the device's data: it is served only where the device's own target's
  // permissions hold. It joins that target, a target an earlier snapshot of the device made, or
  // a target made for it, which lets in whom the device's target lets in under the same CHAP
  // credentials; another target would hand the data to whoever that target lets in.
  const std::optional<TargetRecord> guarding = config_->Target(TargetOfDevice(device_name));
  const std::optional<TargetRecord> existing = config_->Target(target_name);
  if (existing && !(guarding && ssc::EqualsNoCase(existing->name, guarding->name)) &&
      !ServesOnlySnapshotsOf(*existing, storage_path)) {
    error = "the target serves other devices than this device's snapshots, whose initiators the device's own target may not let in";
    failed();
    return ssc::kCallbackAccessDenied;
  }
  if (!host_->FindDevice(record.name) &&
      (!host_->CreateDevice(record.type, record.name, record.pairs, &error) ||
       !config_->PutDevice(record, &error))) {
    return failed();
  }
  // The permissions come before the target: a crash between the two leaves permissions of no
  // target, which the next start drops, never a target open to anyone.
  if (!existing && guarding && !control::CopyTargetPermissions(*command_services_, guarding->name, target_name, &error)) {
    return failed();
  }
  TargetRecord served;
  const bool defined = config_->DefineTarget(
      target_name, existing ? ServiceConfig::Definition::kExisting : ServiceConfig::Definition::kNew,
      [&](TargetRecord& target) {
        if (!existing) target.made_for_snapshots = true;
        if (!existing && guarding) {
          target.initiator_chap = guarding->initiator_chap;
          target.target_chap = guarding->target_chap;
          target.allow_by_default = guarding->allow_by_default;
          target.access = guarding->access;
        }
        if (target.alias.empty()) target.alias = record.name;
        for (const auto& [lun, device] : target.luns) {
          if (device == record.name) return;  // served already
        }
        uint64_t lun = 0;
        while (target.luns.count(lun) != 0) ++lun;
        target.luns[lun] = record.name;
      },
      &served, &error);
  if (!defined) return failed();
  catalogue_->Rebuild();
  log_->Write(ssc::kLogInfo, "serving snapshot %s as device '%s' on target '%.*s'", id.c_str(),
              record.name.c_str(), int(target_name.size()), target_name.data());
  return os::kErrorSuccess;
}

uint32_t StorageNode::HideSnapshot(std::string_view device_name, std::string_view storage_path,
                                   uint32_t snapshot_id) {
  if (!command_services_) return ssc::kCallbackStopping;
  std::lock_guard serving(snapshot_serving_lock_);
  const std::string id = std::to_string(snapshot_id);
  const std::string name = std::string(device_name) + "-snapshot-" + id;
  // Only the device an exposure of this very snapshot made: a device that merely bears the name
  // is none of the caller's.
  const std::optional<DeviceRecord> record = config_->Device(name);
  const auto pair = [&](const char* key) {
    if (!record) return std::string();
    for (const auto& [k, value] : record->pairs) {
      if (ssc::EqualsNoCase(k, key)) return value;
    }
    return std::string();
  };
  if (!record || pair("SnapshotID") != id || !ssc::EqualsNoCase(pair("StoragePath"), storage_path)) {
    log_->Write(ssc::kLogAlways, "cannot hide snapshot %s of device '%.*s': it is not served", id.c_str(),
                int(device_name.size()), device_name.data());
    return ssc::kCallbackNotFound;
  }
  std::string error;
  uint32_t result = os::kErrorSuccess;
  auto failed = [&](const std::string& what) {
    log_->Write(ssc::kLogAlways, "hiding snapshot %s of device '%.*s': %s", id.c_str(), int(device_name.size()),
                device_name.data(), what.c_str());
    result = os::kErrorFunctionFailed;
  };
  // Out of the targets first, so that no new command reaches the device, then closed once the
  // commands in flight are done.
  std::vector<std::string> emptied;
  for (const TargetRecord& target : config_->Targets()) {
    if (std::none_of(target.luns.begin(), target.luns.end(),
                     [&](const auto& lun) { return ssc::EqualsNoCase(lun.second, name); })) {
      continue;
    }
    TargetRecord left;
    const bool defined = config_->DefineTarget(
        target.name, ServiceConfig::Definition::kExisting,
        [&](TargetRecord& t) { std::erase_if(t.luns, [&](const auto& lun) { return ssc::EqualsNoCase(lun.second, name); }); },
        &left, &error);
    if (!defined) {
      failed(error);
    } else if (left.luns.empty() && left.made_for_snapshots) {
      emptied.push_back(left.name);
    }
  }
  catalogue_->Rebuild();
  for (const std::string& target : emptied) {
    if (!control::RemoveTargetWithPermissions(*command_services_, target, &error)) {
      failed(error);
      continue;
    }
    control::RecordEvent(*command_services_, control::EventCode::kTargetRemoved,
                         control::EventSeverity::kInformation, target);
  }
  if (!emptied.empty()) catalogue_->Rebuild();
  if (result != os::kErrorSuccess) return result;
  if (host_->FindDevice(name) && host_->CloseDevice(name, ssc::kCloseDeviceRemoved) != ssc::kStatusSuccess) {
    failed("the device '" + name + "' refused to close");
    return result;
  }
  if (!config_->RemoveDevice(name, &error)) {
    failed(error);
    return result;
  }
  control::RecordEvent(*command_services_, control::EventCode::kDeviceRemoved,
                       control::EventSeverity::kInformation, name);
  log_->Write(ssc::kLogInfo, "no longer serving snapshot %s as device '%s'", id.c_str(), name.c_str());
  return os::kErrorSuccess;
}

std::string StorageNode::StorageBeneath(const DeviceRecord& record) {
  for (const auto& [key, value] : record.pairs) {
    if (ssc::EqualsNoCase(key, "storage") && !ssc::EqualsNoCase(value, record.name)) return value;
  }
  return {};
}

bool StorageNode::RemoveStorageDevice(const std::string& name, bool stored_data, std::string* error) {
  const auto record = config_->Device(name);
  if (!record) return true;  // gone already
  if (host_->FindDevice(name) && host_->CloseDevice(name, ssc::kCloseDeviceRemoved) != ssc::kStatusSuccess) {
    *error = "device '" + name + "' refused to close";
    return false;
  }
  if (!config_->RemoveDevice(name, error)) return false;
  control::RecordEvent(*command_services_, control::EventCode::kDeviceRemoved,
                       control::EventSeverity::kInformation, name);
  if (stored_data && !control::DeleteStoredData(*command_services_, *record, error)) {
    *error = "the device '" + name + "' was removed, but " + *error;
    return false;
  }
  return true;
}

uint32_t StorageNode::RemoveTarget(std::string_view target_name, bool target_too, bool devices,
                                   bool stored_data, bool service_data) {
  const auto target = config_->Target(target_name);
  if (!target) return os::kErrorNotFound;
  // The plug-ins ask this only of a running node.
  if (!command_services_) return ssc::kCallbackStopping;
  std::string error;
  uint32_t result = 0;
  auto failed = [&](const std::string& what) {
    log_->Write(ssc::kLogAlways, "removing target '%s': %s", target->name.c_str(), what.c_str());
    result = os::kErrorFunctionFailed;
  };
  if (target_too) {
    // Out of the catalogue first, so that no new login reaches the target.
    if (!control::RemoveTargetWithPermissions(*command_services_, target->name, &error)) failed(error);
    catalogue_->Rebuild();
  }
  for (const auto& [lun, device_name] : target->luns) {
    const auto record = config_->Device(device_name);
    // The device it is stacked over (a mirrored device's image device) serves nothing but it, so
    // it goes with it when it goes for good, as a removal by the "remove" command takes it too.
    const std::string storage = record ? StorageBeneath(*record) : std::string();
    // A device whose record goes is removed for good, so its plug-in drops what it keeps for it
    // outside the service (a mirrored device's persistent logins among it); a device only closed
    // opens again with its record at the next start.
    const uint32_t close_flags = service_data && record ? ssc::kCloseDeviceRemoved : 0;
    if (devices && host_->FindDevice(device_name) &&
        host_->CloseDevice(device_name, close_flags) != ssc::kStatusSuccess) {
      failed("device '" + device_name + "' refused to close");
      continue;
    }
    if (stored_data && record && !control::DeleteStoredData(*command_services_, *record, &error)) {
      failed(error);
    }
    if (service_data && record) {
      if (!config_->RemoveDevice(device_name, &error)) {
        failed(error);
      } else {
        control::RecordEvent(*command_services_, control::EventCode::kDeviceRemoved,
                             control::EventSeverity::kInformation, device_name);
        if (devices && !storage.empty() && !RemoveStorageDevice(storage, stored_data, &error)) failed(error);
      }
    }
  }
  catalogue_->Rebuild();
  if (target_too) {
    control::RecordEvent(*command_services_, control::EventCode::kTargetRemoved,
                         control::EventSeverity::kInformation, target->name);
  }
  log_->Write(ssc::kLogInfo, "removed target '%s' (target %d, devices %d, data %d, records %d)",
              target->name.c_str(), target_too, devices, stored_data, service_data);
  return result;
}

uint32_t StorageNode::SetPartnerLinkLogins(const PartnerLinkLogins& logins) {
  const std::vector<std::string> taken_out = partner_links_.Set(logins);
  log_->Write(ssc::kLogInfo, "target '%s' takes the logins of %zu partner link(s)", logins.target_name.c_str(),
              logins.partners.size());
  {
    std::lock_guard hold(catalogue_lock_);
    if (catalogue_) catalogue_->Rebuild();
  }
  // A session that proved a login the target takes no more (an agreement's secret given up, a
  // partner removed) would go on counting as the partner's while the partner's own links, which
  // log in with what the partner holds, cannot: the partner could never tell that this node holds
  // no secret with it. Its links log in again and find out. The plug-in asks from within its own
  // work, which the sessions' tasks may wait for: the sessions are told to end, not waited for.
  const std::vector<std::string> ended =
      engine_ ? engine_->EndPartnerLinkSessions(logins.target_name, taken_out) : std::vector<std::string>{};
  for (const std::string& initiator : ended) {
    log_->Write(ssc::kLogAlways,
                "closing the session of '%s' on target '%s': the partner link login it proved was taken out",
                initiator.c_str(), logins.target_name.c_str());
  }
  return 0;
}

uint32_t StorageNode::AllowInitiators(std::string_view record, std::string_view target,
                                      const std::vector<std::string>& initiators) {
  std::string error;
  if (!config_->Allow(target, record, initiators, &error)) {
    log_->Write(ssc::kLogAlways, "cannot add to access record '%.*s': %s", int(record.size()),
                record.data(), error.c_str());
    return os::kErrorNotFound;
  }
  return 0;
}

uint32_t StorageNode::DisallowInitiators(std::string_view record, std::string_view target,
                                         const std::vector<std::string>& initiators) {
  std::string error;
  if (!config_->Disallow(target, record, initiators, &error)) {
    log_->Write(ssc::kLogAlways, "cannot take from access record '%.*s': %s", int(record.size()),
                record.data(), error.c_str());
    return os::kErrorNotFound;
  }
  return 0;
}

uint32_t StorageNode::CloseTargetSessions(std::string_view target_name,
                                          const std::vector<std::string>& kept_initiators) {
  const auto target = config_->Target(target_name);
  if (!target) return os::kErrorNotFound;
  // The plug-in asks from within its own work, which the sessions' tasks may wait for: the
  // sessions are told to end, not waited for.
  const std::vector<std::string> ended = engine_ ? engine_->EndSessions(target->name, kept_initiators,
                                                                        iscsi::SessionChoice::kAllButNamed)
                                                 : std::vector<std::string>{};
  for (const std::string& initiator : ended) {
    log_->Write(ssc::kLogAlways, "closing the session of '%s' on target '%s' for a plug-in",
                initiator.c_str(), target->name.c_str());
  }
  return 0;
}

void StorageNode::EndRefusedSessions() {
  if (!engine_) return;
  ServiceCatalogue* catalogue = catalogue_.get();
  std::vector<iscsi::SessionRegistry::Identity> refused_links;
  // The login's own decision, asked of each session as it logged in. A discovery session
  // reaches no target: each of its SendTargets lists what the rules allow then.
  const std::vector<iscsi::SessionRegistry::Identity> ended = engine_->EndSessionsWhere(
      [&](const iscsi::SessionRegistry::Identity& session) {
        if (session.target_name.empty() ||
            catalogue->MayAccess(session.target_name, session.initiator_name, session.initiator_address,
                                 session.portal_address)) {
          return false;
        }
        if (session.partner_link) refused_links.push_back(session);
        return !session.partner_link;
      },
      kSessionEndWait);
  for (const iscsi::SessionRegistry::Identity& session : ended) {
    log_->Write(ssc::kLogAlways, "closing the session of '%s' from %s on target '%s': the access rules refuse it now",
                session.initiator_name.c_str(), session.initiator_address.c_str(), session.target_name.c_str());
    control::RecordEvent(*command_services_, control::EventCode::kInitiatorDisconnected,
                         control::EventSeverity::kWarning, session.initiator_name + ";" + session.target_name);
  }
  for (const iscsi::SessionRegistry::Identity& link : refused_links) {
    const std::string text = "the access rules refuse the partner link of '" + link.initiator_name + "' from " +
                             link.initiator_address + " to '" + link.target_name +
                             "': it goes on, but cannot log in again while they do";
    log_->Write(ssc::kLogAlways, "%s", text.c_str());
    control::RecordEvent(*command_services_, control::EventCode::kSystemError, control::EventSeverity::kWarning,
                         text);
  }
}

uint32_t StorageNode::AbortTasks(std::string_view target_name, uint64_t lun,
                                 const std::vector<std::string>& excepted_initiators,
                                 uint8_t lun_number) {
  const auto target = config_->Target(target_name);
  if (!target) return os::kErrorNotFound;
  const size_t aborted = engine_ ? engine_->AbortTasks(target->name, lun, excepted_initiators) : 0;
  log_->Write(ssc::kLogAlways,
              "a plug-in's reset of LUN %llu (%u) on target '%s' aborted %zu command(s) of other "
              "sessions",
              static_cast<unsigned long long>(lun), unsigned{lun_number}, target->name.c_str(),
              aborted);
  return 0;
}

}  // namespace storage_service
