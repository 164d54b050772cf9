// The service's plug-in host: it loads device plug-ins, initialises them with their parameters
// and the service callback, gives them the service's logger object, opens, lists and closes
// their devices, and answers the callback requests they make.
//
// One per service. LoadPlugin and Shutdown run on the service's controlling thread; CreateDevice
// and CloseDevice on any thread, but not for the same device at once; the lookups,
// ControlRequest and the callback from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/thread.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace ssc {
struct StorageDeviceInterface;
}

namespace storage_service {

class CommandPool;
class HostedDevice;
class PluginModule;
class ServiceHooks;
class ServiceLog;
class SessionRecord;

class DeviceHost {
 public:
  DeviceHost(ServiceLog& log, ServiceHooks& hooks);
  ~DeviceHost();  // Shutdown
  DeviceHost(const DeviceHost&) = delete;
  DeviceHost& operator=(const DeviceHost&) = delete;

  // Loads the plug-in at `path` and initialises it with `pairs` (the logger pair is added).
  // Returns its device type name; nullopt with `error` naming the library and the failure.
  std::optional<std::string> LoadPlugin(const std::string& path, const ssc::Pairs& pairs,
                                        std::string* error);

  // Opens device `name` in the plug-in of device type `type`. Null with `error` naming the
  // device, the plug-in and its status (the plug-in's log lines say more).
  std::shared_ptr<HostedDevice> CreateDevice(std::string_view type, const std::string& name,
                                             const ssc::Pairs& pairs, std::string* error);
  // Closes the device; kStatusInvalidParameter for an unknown name, else the plug-in's status.
  ssc::Status CloseDevice(std::string_view name, uint32_t flags);

  std::shared_ptr<HostedDevice> FindDevice(std::string_view name) const;
  std::shared_ptr<HostedDevice> FindDeviceByHandle(const void* handle) const;
  std::vector<std::shared_ptr<HostedDevice>> Devices() const;
  // The device type of the loaded plug-in that `name` names, by its type ("Du Plane") or by its
  // library's file name without folder and suffix ("Duplane"), without regard to case; "" when
  // no loaded plug-in answers to it. Clients address a plug-in either way.
  std::string PluginTypeNamed(std::string_view name) const;
  // The loaded plug-ins by their library's file name without folder and suffix ("Duplane"), in
  // the order they were loaded: the names clients address them by.
  std::vector<std::string> PluginNames() const;

  // The plug-in's own list of its devices (SscPort_EnumerateDevices); nullopt for an unknown
  // plug-in or a failed call (logged).
  std::optional<std::vector<ssc::DeviceListing>> Enumerate(std::string_view type, bool rescan);

  // The plug-in's description of one of its devices (SscPort_GetDeviceInfo); nullopt when the
  // device is closing, or when the call failed or its buffer was malformed (logged).
  std::optional<ssc::DeviceListing> DeviceInfo(const HostedDevice& device);

  // A named control request, to the plug-in (no device) or to one of its devices; the answer's
  // pairs, or the plug-in's status when it failed (kStatusInvalidParameter for a device that
  // is closing). A device's close waits for its requests in flight.
  ssc::Status ControlRequest(std::string_view type, const HostedDevice* device,
                             const ssc::Pairs& request, ssc::Pairs* answer);

  // The state plug-ins read with LV_GET_SERVER_STATE (ssc::kServer*).
  void SetState(uint32_t state) { state_.store(state); }
  uint32_t state() const { return state_.load(); }
  // The SCSI command send time-out plug-ins read with LV_GET_SERVER_SETUP_OPTIONS.
  void SetScsiCommandSendTimeout(uint32_t seconds) { scsi_command_send_timeout_s_.store(seconds); }

  // Stopping: closes every device (newest first), takes back every plug-in's initialisation
  // (newest first) and unloads them.
  void Shutdown();

  // The service callback handed to every plug-in; `context` is the host.
  static uint32_t Callback(void* context, uint32_t code, const void* input, uint32_t input_length,
                           void* output, uint32_t output_length, uint32_t* returned_length);

  // Whether the device of `handle` is registered with the scheduler (callback 38).
  bool IsScheduled(const void* handle) const;

 private:
  uint32_t Answer(uint32_t code, const void* input, uint32_t input_length, void* output,
                  uint32_t output_length, uint32_t* returned_length);
  uint32_t HandOutInterface(const void* input, uint32_t input_length, void* output,
                            uint32_t output_length, uint32_t* returned_length);
  uint32_t TakeBackInterface(const void* input, uint32_t input_length);
  // Takes back at shutdown every interface still handed out of `device`.
  void TakeBackInterfacesOf(const HostedDevice& device);
  uint32_t OpenLunObject(const void* input, uint32_t input_length, void* output,
                         uint32_t output_length, uint32_t* returned_length);
  uint32_t ExecOnLunObject(const void* input, uint32_t input_length, void* output,
                           uint32_t output_length, uint32_t* returned_length);
  uint32_t CloseLunObject(const void* input, uint32_t input_length);
  // Code 0x102: the partner link logins of a target, handed on to the hooks.
  uint32_t SetPartnerLinkLogins(const void* input, uint32_t input_length);
  uint32_t RunSynchronized(const void* input, uint32_t input_length);
  uint32_t Schedule(const void* input, uint32_t input_length);
  PluginModule* FindPlugin(std::string_view type) const;

  ServiceLog& log_;
  ServiceHooks& hooks_;
  std::atomic<uint32_t> state_;
  std::atomic<uint32_t> scsi_command_send_timeout_s_{ssc::kDefaultScsiCommandSendTimeoutSeconds};
  // Runs the devices' commands; stopped once every device is closed.
  std::unique_ptr<CommandPool> pool_;

  mutable std::mutex lock_;
  std::vector<std::unique_ptr<PluginModule>> plugins_;          // guarded by lock_
  std::vector<std::shared_ptr<HostedDevice>> devices_;          // guarded by lock_, oldest first

  // Interfaces handed out with code 5, with the internal session each carries.
  struct HandedOut;
  std::mutex interfaces_lock_;
  std::map<const ssc::StorageDeviceInterface*, std::unique_ptr<HandedOut>> interfaces_;

  // LUN objects opened with code 33.
  std::mutex luns_lock_;
  std::map<const void*, std::shared_ptr<HostedDevice>> lun_objects_;

  // Threads running routines of LV_CALLBACK_SYNCHRONIZE; joined at Shutdown.
  std::mutex synchronized_lock_;
  std::vector<std::unique_ptr<os::Thread>> synchronized_;

  // Devices registered with the scheduler, by the plug-in's handle.
  mutable std::mutex scheduled_lock_;
  std::set<const void*> scheduled_;

  std::atomic<uint32_t> next_internal_session_{1};
  void* copy_manager_ = nullptr;  // kCopyManagerSize bytes, for the life of the host
};

}  // namespace storage_service
