// One device plug-in loaded by the service: its shared library, its entry points bound by name,
// its device type name (SscPort_Query) and its initialisation.
//
// Owned by the DeviceHost. Load and the destructor run on the host's controlling thread; the
// entry points may be called from any thread while the module lives. The destructor takes back
// the initialisation (SscPort_Done) and unloads the library, so every device of the module must
// be closed first.
#pragma once

#include <memory>
#include <string>

#include "platform/os/dynamic_library.h"
#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service {

struct PluginEntryPoints {
  ssc::SscPortInitFn Init = nullptr;
  ssc::SscPortInitExFn InitEx = nullptr;
  ssc::SscPortDoneFn Done = nullptr;
  ssc::SscPortQueryFn Query = nullptr;
  ssc::SscPortEnumerateDevicesFn EnumerateDevices = nullptr;
  ssc::SscPortGetDeviceInfoFn GetDeviceInfo = nullptr;
  ssc::SscPortCreateFn Create = nullptr;
  ssc::SscPortCloseFn Close = nullptr;
  ssc::SscPortCloseExFn CloseEx = nullptr;
  ssc::SscPortRegisterSessionFn RegisterSession = nullptr;
  ssc::SscPortUnregisterSessionFn UnregisterSession = nullptr;
  ssc::SscPortPrepareFn Prepare = nullptr;
  ssc::SscPortDispatchFn Dispatch = nullptr;
  ssc::SscPortCommandCompletedFn CommandCompleted = nullptr;
  ssc::SscPortControlRequestFn ControlRequest = nullptr;
};

class PluginModule {
 public:
  // Loads the library at `path`, binds its fifteen entry points and asks its device type. Null
  // with `error` naming the library and what failed (the loader's reason, or the first missing
  // entry point).
  static std::unique_ptr<PluginModule> Load(const std::string& path, std::string* error);
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // SscPort_InitEx with `pairs`, then the callback and its context. The module counts the call
  // whatever its result, so the destructor takes it back with SscPort_Done in either case. An
  // initialised module is then asked whether it takes commands on the connections' readers.
  ssc::Status Initialize(const ssc::Pairs& pairs, ssc::ServiceCallback callback, void* context);

  // Whether the module answered kDispatchOnReaderRequest: its SscPort_Dispatch runs a command
  // flagged kDispatchOnReader without waiting, or declines it (entry_points.h).
  bool dispatches_on_reader() const { return dispatches_on_reader_; }

  const PluginEntryPoints& entry() const { return entry_; }
  const std::string& type_name() const { return type_name_; }
  const std::string& path() const { return library_.path(); }

 private:
  PluginModule() = default;

  os::DynamicLibrary library_;
  PluginEntryPoints entry_;
  std::string type_name_;
  bool init_called_ = false;
  bool dispatches_on_reader_ = false;
};

}  // namespace storage_service
