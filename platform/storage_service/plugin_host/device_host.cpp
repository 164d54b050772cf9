/*
 * Loads device plug-ins, opens devices in them and carries requests to their entry points.
 * Plug-ins and devices are kept in the order they were added, under lock_, which is left before a
 * plug-in's entry is called. DeviceInfo and ControlRequest hold the device through DeviceCall for
 * as long as they use its handle. Shutdown takes everything down in reverse: the devices, newest
 * first, then the pool their commands run on, then the plug-ins whose code they needed.
 */
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/handed_interface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_api/logger.h"
#include "platform/storage_service/plugin_api/storage_interface.h"
#include "platform/storage_service/plugin_host/command_pool.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/plugin_module.h"
#include "platform/storage_service/plugin_host/service_log.h"
#include "platform/storage_service/plugin_host/session_records.h"

namespace storage_service {
namespace {

// The entries point into the strings of `pairs`, which must outlive the array and stay unchanged.
// The closing pair of nulls is not part of the count: callers pass the size of `pairs`, so 3 pairs
// give 4 entries and a count of 3.
std::vector<ssc::NameValuePair> RawPairs(const ssc::Pairs& pairs) {
  std::vector<ssc::NameValuePair> raw;
  raw.reserve(pairs.size() + 1);
  for (const auto& [name, value] : pairs) raw.push_back({name.c_str(), value.c_str()});
  raw.push_back({nullptr, nullptr});
  return raw;
}

// Calls a plug-in entry that writes into a buffer of the caller's, growing the buffer for as
// long as it answers kStatusBufferTooSmall with a larger length.
template <typename Call>
ssc::Status WithGrowingBuffer(std::vector<char>& buffer, uint32_t* used, Call&& call) {
  buffer.resize(4096);
  for (;;) {
    uint32_t length = uint32_t(buffer.size());
    const ssc::Status status = call(buffer.data(), &length);
    // For example, a plug-in that answers too small with length 10000 is called again with 10000
    // bytes. One that answers too small without asking for more than it had ends the loop, and the
    // caller gets that status. The length is cut to the buffer's size below, so a reader of the
    // answer stays within it.
    if (status == ssc::kStatusBufferTooSmall && length > buffer.size()) {
      buffer.resize(length);
      continue;
    }
    *used = std::min<uint32_t>(length, uint32_t(buffer.size()));
    return status;
  }
}

// Holds a device open for one call into its plug-in; `held` is false when the device is closing.
class DeviceCall {
 public:
  explicit DeviceCall(const HostedDevice& device) : device_(device), held_(device.Enter()) {}
  ~DeviceCall() {
    if (held_) device_.Landed();
  }
  // A copy would call Landed a second time for a single Enter.
  DeviceCall(const DeviceCall&) = delete;
  DeviceCall& operator=(const DeviceCall&) = delete;
  bool held() const { return held_; }

 private:
  const HostedDevice& device_;
  const bool held_;
};

}  // namespace

DeviceHost::DeviceHost(ServiceLog& log, ServiceHooks& hooks)
    : log_(log),
      hooks_(hooks),
      state_(ssc::kServerStarting),
      pool_(std::make_unique<CommandPool>(CommandPool::DefaultThreads())) {
  // Comes from aligned_alloc, so the destructor gives it back with std::free. It stays null when
  // the allocation fails, which free accepts.
  copy_manager_ = std::aligned_alloc(ssc::kCopyManagerAlignment, ssc::kCopyManagerSize);
  if (copy_manager_ != nullptr) std::memset(copy_manager_, 0, ssc::kCopyManagerSize);
}

DeviceHost::~DeviceHost() {
  // Runs before the free, so the block is still there while devices close and plug-ins unload.
  Shutdown();
  std::free(copy_manager_);
}

std::optional<std::string> DeviceHost::LoadPlugin(const std::string& path, const ssc::Pairs& pairs,
                                                  std::string* error) {
  // Owned by this local until it joins plugins_, so each early return below destroys the module
  // again.
  std::unique_ptr<PluginModule> module = PluginModule::Load(path, error);
  if (!module) return std::nullopt;
  // Types are unique regardless of case, because FindPlugin returns the first match and a second
  // module of the type would never be reached.
  if (FindPlugin(module->type_name()) != nullptr) {
    *error = "device plug-in '" + path + "': a plug-in of type '" + module->type_name() +
             "' is loaded already";
    return std::nullopt;
  }
  ssc::Pairs with_logger = pairs;
  with_logger.emplace_back(ssc::kLoggerKey, ssc::FormatLoggerAddress(&log_));
  // The plug-in is given `this` for its callbacks, so the host must stay at its address while the
  // plug-in is loaded. lock_ is free here, and the module is not yet in plugins_, so lookups do
  // not find it before it has initialised.
  const ssc::Status status = module->Initialize(with_logger, &DeviceHost::Callback, this);
  if (status != ssc::kStatusSuccess) {
    *error = "device plug-in '" + path + "' refused its initialisation (status " +
             std::to_string(status) + ")";
    return std::nullopt;
  }
  // Copied now, since `module` is null after the move below.
  const std::string type = module->type_name();
  log_.Write(ssc::kLogInfo, "loaded device plug-in '%s' (type '%s')", path.c_str(), type.c_str());
  std::lock_guard<std::mutex> hold(lock_);
  plugins_.push_back(std::move(module));
  return type;
}

// The pointer stays good after lock_ is left: plugins_ holds unique_ptrs, so its growth moves the
// pointers and not the modules. It ends when Shutdown unloads the plug-in.
PluginModule* DeviceHost::FindPlugin(std::string_view type) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& module : plugins_) {
    if (ssc::EqualsNoCase(module->type_name(), type)) return module.get();
  }
  return nullptr;
}

std::string DeviceHost::PluginTypeNamed(std::string_view name) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& module : plugins_) {
    // A plug-in answers to its type or to its file name without directory and extension:
    // "/plugins/abc.so" is found as "abc", in any case.
    const std::string stem = std::filesystem::path(module->path()).stem().string();
    if (ssc::EqualsNoCase(module->type_name(), name) || ssc::EqualsNoCase(stem, name)) {
      return module->type_name();
    }
  }
  return {};
}

std::vector<std::string> DeviceHost::PluginNames() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> names;
  for (const auto& module : plugins_) names.push_back(std::filesystem::path(module->path()).stem().string());
  return names;
}

std::shared_ptr<HostedDevice> DeviceHost::CreateDevice(std::string_view type,
                                                       const std::string& name,
                                                       const ssc::Pairs& pairs,
                                                       std::string* error) {
  PluginModule* module = FindPlugin(type);
  if (module == nullptr) {
    *error = "cannot create device '" + name + "': no device plug-in of type '" +
             std::string(type) + "' is loaded";
    return nullptr;
  }
  if (FindDevice(name) != nullptr) {
    *error = "cannot create device '" + name + "': a device of that name is open";
    return nullptr;
  }
  const auto raw = RawPairs(pairs);
  ssc::DeviceHandle handle = nullptr;
  const ssc::Status status = module->entry().Create(&handle, name.c_str(), raw.data(),
                                                    uint32_t(pairs.size()));
  // A success without a handle counts as a failure too, as later calls would have no device to
  // name.
  if (status != ssc::kStatusSuccess || handle == nullptr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", status);
    *error = "cannot create device '" + name + "' in plug-in '" + module->type_name() +
             "': status " + code + " (the service log says why)";
    return nullptr;
  }
  // Shared with whoever looks the device up, so the object can outlive its place in devices_. It
  // is built on the module and the pool, which is why Shutdown ends both after the devices.
  auto device = std::make_shared<HostedDevice>(*module, handle, name, pairs, log_, *pool_);
  log_.Write(ssc::kLogInfo, "created device '%s' in plug-in '%s'", name.c_str(),
             module->type_name().c_str());
  std::lock_guard<std::mutex> hold(lock_);
  devices_.push_back(device);
  return device;
}

ssc::Status DeviceHost::CloseDevice(std::string_view name, uint32_t flags) {
  std::shared_ptr<HostedDevice> device = FindDevice(name);
  if (!device) return ssc::kStatusInvalidParameter;
  // Called without lock_, with the local pointer keeping the device alive. A device that refuses
  // to close stays in devices_ and can still be found.
  const ssc::Status status = device->Close(flags);
  if (status != ssc::kStatusSuccess) return status;
  std::lock_guard<std::mutex> hold(lock_);
  // Searched for again by pointer, since the list may have changed while lock_ was free; if the
  // device has left it already, nothing is erased.
  devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
  return ssc::kStatusSuccess;
}

std::shared_ptr<HostedDevice> DeviceHost::FindDevice(std::string_view name) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& device : devices_) {
    if (ssc::EqualsNoCase(device->name(), name)) return device;
  }
  return nullptr;
}

std::shared_ptr<HostedDevice> DeviceHost::FindDeviceByHandle(const void* handle) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& device : devices_) {
    if (device->handle() == handle) return device;
  }
  return nullptr;
}

std::vector<std::shared_ptr<HostedDevice>> DeviceHost::Devices() const {
  std::lock_guard<std::mutex> hold(lock_);
  // A copy, so the caller can walk it without the lock; its pointers keep the devices alive even
  // if they are closed meanwhile.
  return devices_;
}

std::optional<std::vector<ssc::DeviceListing>> DeviceHost::Enumerate(std::string_view type,
                                                                     bool rescan) {
  PluginModule* module = FindPlugin(type);
  if (module == nullptr) return std::nullopt;
  std::vector<char> buffer;
  uint32_t used = 0;
  // When the buffer has to grow, the plug-in is called again with the same `rescan`.
  const ssc::Status status = WithGrowingBuffer(buffer, &used, [&](void* out, uint32_t* length) {
    return module->entry().EnumerateDevices(out, length, rescan ? 1 : 0);
  });
  if (status != ssc::kStatusSuccess) {
    log_.Write(ssc::kLogAlways, "plug-in '%s' failed to list its devices (status 0x%x)",
               module->type_name().c_str(), status);
    return std::nullopt;
  }
  auto devices = ssc::ReadDeviceList(buffer.data(), used);
  if (!devices) {
    log_.Write(ssc::kLogAlways, "plug-in '%s' listed its devices in a malformed buffer",
               module->type_name().c_str());
  }
  // Empty after a malformed buffer, so a caller sees no value for an unknown type, a failed call
  // and an unreadable list alike; only the last two are logged.
  return devices;
}

std::optional<ssc::DeviceListing> DeviceHost::DeviceInfo(const HostedDevice& device) {
  const PluginModule& module = device.module();
  // Lives to the end of the function, so the handle is held through each repeat of the call below.
  const DeviceCall call(device);
  if (!call.held()) return std::nullopt;  // closing: its handle is going away
  std::vector<char> buffer;
  uint32_t used = 0;
  const ssc::Status status = WithGrowingBuffer(buffer, &used, [&](void* out, uint32_t* length) {
    return module.entry().GetDeviceInfo(device.handle(), out, length);
  });
  if (status != ssc::kStatusSuccess) {
    log_.Write(ssc::kLogAlways, "plug-in '%s' failed to describe device '%s' (status 0x%x)",
               module.type_name().c_str(), device.name().c_str(), status);
    return std::nullopt;
  }
  auto listing = ssc::ReadDeviceEntry(buffer.data(), used);
  if (!listing) {
    log_.Write(ssc::kLogAlways, "plug-in '%s' described device '%s' in a malformed buffer",
               module.type_name().c_str(), device.name().c_str());
  }
  return listing;
}

ssc::Status DeviceHost::ControlRequest(std::string_view type, const HostedDevice* device,
                                       const ssc::Pairs& request, ssc::Pairs* answer) {
  // With a device its own plug-in is asked and `type` is ignored; without one, `type` picks the
  // plug-in, which then gets a null handle.
  PluginModule* module = device != nullptr ? &device->module() : FindPlugin(type);
  if (module == nullptr) return ssc::kStatusInvalidParameter;
  // Optional because a request without a device has nothing to hold; emplace builds the hold in
  // place, as it cannot be copied. It lasts until the function returns.
  std::optional<DeviceCall> call;
  if (device != nullptr) {
    call.emplace(*device);
    if (!call->held()) return ssc::kStatusInvalidParameter;  // closing: its handle is going away
  }
  const auto raw = RawPairs(request);
  std::vector<char> buffer;
  uint32_t used = 0;
  const ssc::Status status = WithGrowingBuffer(buffer, &used, [&](void* out, uint32_t* length) {
    return module->entry().ControlRequest(device != nullptr ? device->handle() : nullptr,
                                          raw.data(), uint32_t(request.size()), out, length);
  });
  if (status != ssc::kStatusSuccess) {
    // A refusal may carry the plug-in's reason.
    if (auto pairs = ssc::ReadAnswer(buffer.data(), used)) *answer = std::move(*pairs);
    // The plug-in's own status is returned whether or not its reason could be read; if not,
    // `answer` is left as it was.
    return status;
  }
  auto pairs = ssc::ReadAnswer(buffer.data(), used);
  // The plug-in reported success but its answer cannot be read, so the request counts as failed
  // and `answer` stays untouched.
  if (!pairs) return ssc::kStatusUnsuccessful;
  *answer = std::move(*pairs);
  return ssc::kStatusSuccess;
}

void DeviceHost::TakeBackInterfacesOf(const HostedDevice& device) {
  // The entries are moved out under the lock and given back to the plug-in after it is left. Being
  // out of interfaces_ first, none can be given back twice, and `taken` keeps each device and
  // session alive during its call.
  std::vector<std::unique_ptr<HandedOut>> taken;
  {
    std::lock_guard<std::mutex> hold(interfaces_lock_);
    for (auto it = interfaces_.begin(); it != interfaces_.end();) {
      if (it->second->device.get() != &device) {
        ++it;
        continue;
      }
      taken.push_back(std::move(it->second));
      // erase returns the next entry, so the iterator is advanced only for entries that stay.
      it = interfaces_.erase(it);
    }
  }
  for (const auto& handed : taken) {
    handed->device->module().entry().UnregisterSession(handed->device->handle(), handed->session->entry());
  }
}

// May run twice, as the destructor calls it after an explicit call: the second run finds the lists
// emptied and the pool stopped.
void DeviceHost::Shutdown() {
  state_.store(ssc::kServerStopping);
  {
    std::lock_guard<std::mutex> hold(synchronized_lock_);
    // Waits without a time limit and with synchronized_lock_ held, so these threads must be able
    // to end without taking that lock.
    for (auto& thread : synchronized_) thread->Join(os::kInfinite);
    synchronized_.clear();
  }
  {
    std::lock_guard<std::mutex> hold(luns_lock_);
    lun_objects_.clear();
  }
  std::set<const PluginModule*> still_serving;
  for (;;) {
    std::shared_ptr<HostedDevice> newest;
    {
      // Taken anew for each device, because closing one runs plug-in code. The device leaves the
      // list before it is closed, so the loop ends even when a close is refused.
      std::lock_guard<std::mutex> hold(lock_);
      if (devices_.empty()) break;
      newest = devices_.back();
      devices_.pop_back();
    }
    // A device layered over another (a mirrored device over its storage) opened after it and
    // has closed already, giving its interface back itself; taken back before, its close
    // would fail and leave it open with its threads running. What is still handed out of
    // this device has a holder that refused to close.
    TakeBackInterfacesOf(*newest);
    if (newest->Close(0) != ssc::kStatusSuccess) {
      log_.Write(ssc::kLogAlways, "device '%s' stays open at shutdown", newest->name().c_str());
      // Remembered by address, to be matched against the modules when they are unloaded below.
      still_serving.insert(&newest->module());
    }
  }
  pool_->Stop();  // every device is closed: no command is queued or running any more
  std::vector<std::unique_ptr<PluginModule>> plugins;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // From here FindPlugin finds nothing, and the modules are unloaded without lock_ held.
    plugins.swap(plugins_);
  }
  while (!plugins.empty()) {  // newest first
    if (still_serving.count(plugins.back().get()) != 0) {
      // A device it serves refused to close: unloading would pull its code away.
      log_.Write(ssc::kLogAlways, "plug-in '%s' stays loaded", plugins.back()->path().c_str());
      (void)plugins.back().release();
    }
    // Destroys the module and so unloads it, or just drops the null pointer left behind by
    // release.
    plugins.pop_back();
  }
}

}  // namespace storage_service
