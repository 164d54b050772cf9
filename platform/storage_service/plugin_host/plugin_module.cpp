/*
 * Turns a shared library into a usable device plug-in: it opens the library, resolves its entry
 * points by name into one table, asks for its device type and passes it the service's callback.
 * Load either returns a module with every looked-up entry point set and a non-empty type name, or
 * null with the reason in `error`. Initialize comes after that and decides whether the destructor
 * calls Done.
 */
#include "platform/storage_service/plugin_host/plugin_module.h"

#include <vector>

namespace storage_service {
namespace {

// Keeps only the first name that fails, so a library lacking both SscPort_Query and SscPort_Close
// is reported as lacking SscPort_Query.
template <typename Function>
bool Bind(os::DynamicLibrary& library, const char* name, Function* slot, std::string* missing) {
  *slot = library.FunctionNamed<Function>(name);
  if (*slot == nullptr && missing->empty()) *missing = name;
  return *slot != nullptr;
}

}  // namespace

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string* error) {
  std::unique_ptr<PluginModule> module(new PluginModule);
  const os::ErrorCode opened = module->library_.Open(path);
  if (opened != os::kErrorSuccess) {
    *error = "cannot load device plug-in '" + path + "': " + module->library_.error_text();
    return nullptr;
  }
  PluginEntryPoints& e = module->entry_;
  std::string missing;
  os::DynamicLibrary& l = module->library_;
  Bind(l, "SscPort_Init", &e.Init, &missing);
  Bind(l, "SscPort_InitEx", &e.InitEx, &missing);
  Bind(l, "SscPort_Done", &e.Done, &missing);
  Bind(l, "SscPort_Query", &e.Query, &missing);
  Bind(l, "SscPort_EnumerateDevices", &e.EnumerateDevices, &missing);
  Bind(l, "SscPort_GetDeviceInfo", &e.GetDeviceInfo, &missing);
  Bind(l, "SscPort_Create", &e.Create, &missing);
  Bind(l, "SscPort_Close", &e.Close, &missing);
  Bind(l, "SscPort_CloseEx", &e.CloseEx, &missing);
  Bind(l, "SscPort_RegisterSession", &e.RegisterSession, &missing);
  Bind(l, "SscPort_UnregisterSession", &e.UnregisterSession, &missing);
  Bind(l, "SscPort_Prepare", &e.Prepare, &missing);
  Bind(l, "SscPort_Dispatch", &e.Dispatch, &missing);
  Bind(l, "SscPort_CommandCompleted", &e.CommandCompleted, &missing);
  Bind(l, "SscPort_ControlRequest", &e.ControlRequest, &missing);
  if (!missing.empty()) {
    *error = "device plug-in '" + path + "' lacks the entry point " + missing;
    return nullptr;
  }
  char type[64] = {};
  // The plug-in is told 63 of the 64 zeroed bytes, so the last stays zero and ends the string even
  // when the name fills the rest.
  e.Query(sizeof type - 1, type);
  module->type_name_ = type;
  if (module->type_name_.empty()) {
    *error = "device plug-in '" + path + "' names no device type";
    return nullptr;
  }
  return module;
}

PluginModule::~PluginModule() {
  // Runs before the members are destroyed, so library_ still exists during the call.
  if (init_called_) entry_.Done();
}

ssc::Status PluginModule::Initialize(const ssc::Pairs& pairs, ssc::ServiceCallback callback,
                                     void* context) {
  std::vector<ssc::NameValuePair> raw;
  raw.reserve(pairs.size() + 1);
  // Borrows the strings of `pairs`, so the array is good only while `pairs` stays unchanged.
  for (const auto& [name, value] : pairs) raw.push_back({name.c_str(), value.c_str()});
  raw.push_back({nullptr, nullptr});
  // Set before the call, so Done follows even an InitEx that failed.
  init_called_ = true;
  // The count leaves out the closing null pair: two pairs make three entries and a count of 2.
  const ssc::Status status = entry_.InitEx(raw.data(), uint32_t(pairs.size()), callback, context);
  if (status == ssc::kStatusSuccess) {
    const ssc::NameValuePair ask[] = {{ssc::kDispatchOnReaderRequest, ""}, {nullptr, nullptr}};
    char answer[256];
    uint32_t length = sizeof answer;
    // Only the status counts, the answer's text is ignored; on any failure HostedDevice::Submit
    // offers writes to the pool instead of trying them on the reader.
    dispatches_on_reader_ = entry_.ControlRequest(nullptr, ask, 1, answer, &length) == ssc::kStatusSuccess;
  }
  return status;
}

}  // namespace storage_service
