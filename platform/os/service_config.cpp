// The services' configuration in the registry store, in the values an installer writes.
#include "platform/os/file_system.h"
#include "platform/os/lock_file.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/service_state.h"

namespace os {
namespace {

using service_detail::CheckName;
using service_detail::KeyPath;

constexpr std::uint32_t kOwnProcessType = 0x10;
constexpr std::uint32_t kNormalErrorControl = 1;

ErrorCode WriteConfig(const RegistryKey& key, const ServiceConfig& config) {
  const std::pair<const char*, RegistryValue> values[] = {
      {"Type", RegistryValue::Dword(kOwnProcessType)},
      {"ErrorControl", RegistryValue::Dword(kNormalErrorControl)},
      {"ImagePath", RegistryValue::ExpandString(config.executable)},
      {"DisplayName", RegistryValue::String(config.display_name)},
      {"Description", RegistryValue::String(config.description)},
      {"Start", RegistryValue::Dword(static_cast<std::uint32_t>(config.start_type))},
      {"DelayedAutostart", RegistryValue::Dword(config.delayed_automatic_start ? 1 : 0)},
      {"PreshutdownTimeout", RegistryValue::Dword(config.preshutdown_timeout_ms)},
      {"ObjectName", RegistryValue::String(config.account)},
      {"DependOnService", RegistryValue::MultiString(config.dependencies)},
  };
  for (const auto& [name, value] : values) {
    if (const ErrorCode error = key.SetValue(name, value); error != kErrorSuccess) return error;
  }
  RegistryKey parameters;
  ErrorCode error = key.CreateSubKey("Parameters", &parameters);
  if (error != kErrorSuccess) return error;
  return parameters.SetValue("CommandLine", RegistryValue::MultiString(config.command_line));
}

ErrorCode CheckAccount(const std::string& account) {
  if (service_detail::RunsAsManager(account)) return kErrorSuccess;
  ProcessUser user;
  return LookUpUser(account, &user);
}

ErrorCode OpenServiceKey(std::string_view name, RegistryKey* key) {
  if (const ErrorCode error = CheckName(name); error != kErrorSuccess) return error;
  const ErrorCode error = RegistryKey::Open(RegistryRoot::kLocalMachine, KeyPath(name), key);
  return error == kErrorFileNotFound ? SetThreadError(kErrorServiceDoesNotExist) : error;
}

std::string Text(const RegistryKey& key, const char* name) {
  RegistryValue value;
  return key.QueryValue(name, &value) == kErrorSuccess ? value.text : std::string();
}

std::uint32_t Number(const RegistryKey& key, const char* name, std::uint32_t otherwise) {
  RegistryValue value;
  return key.QueryValue(name, &value) == kErrorSuccess && value.type == RegistryValueType::kDword
             ? static_cast<std::uint32_t>(value.number)
             : otherwise;
}

std::vector<std::string> Strings(const RegistryKey& key, const char* name) {
  RegistryValue value;
  return key.QueryValue(name, &value) == kErrorSuccess ? value.strings : std::vector<std::string>();
}

}  // namespace

ErrorCode CreateService(std::string_view name, const ServiceConfig& config) {
  if (const ErrorCode error = CheckName(name); error != kErrorSuccess) return error;
  if (const ErrorCode error = CheckAccount(config.account); error != kErrorSuccess) return error;
  RegistryKey key;
  bool created = false;
  ErrorCode error = RegistryKey::Create(RegistryRoot::kLocalMachine, KeyPath(name), &key, &created);
  if (error != kErrorSuccess) return error;
  if (!created) return SetThreadError(kErrorServiceExists);
  return WriteConfig(key, config);
}

ErrorCode ChangeServiceConfig(std::string_view name, const ServiceConfig& config) {
  RegistryKey key;
  ErrorCode error = OpenServiceKey(name, &key);
  if (error != kErrorSuccess) return error;
  if ((error = CheckAccount(config.account)) != kErrorSuccess) return error;
  return WriteConfig(key, config);
}

ErrorCode QueryServiceConfig(std::string_view name, ServiceConfig* config) {
  RegistryKey key;
  const ErrorCode error = OpenServiceKey(name, &key);
  if (error != kErrorSuccess) return error;
  *config = ServiceConfig{};
  config->executable = Text(key, "ImagePath");
  config->display_name = Text(key, "DisplayName");
  config->description = Text(key, "Description");
  config->start_type = static_cast<ServiceStartType>(
      Number(key, "Start", static_cast<std::uint32_t>(ServiceStartType::kDemand)));
  config->delayed_automatic_start = Number(key, "DelayedAutostart", 0) != 0;
  config->preshutdown_timeout_ms = Number(key, "PreshutdownTimeout", 0);
  config->account = Text(key, "ObjectName");
  config->dependencies = Strings(key, "DependOnService");
  RegistryKey parameters;
  if (key.OpenSubKey("Parameters", &parameters) == kErrorSuccess) {
    config->command_line = Strings(parameters, "CommandLine");
  }
  return kErrorSuccess;
}

ErrorCode ServiceNames(std::vector<std::string>* names) {
  names->clear();
  RegistryKey services;
  const ErrorCode error = RegistryKey::Open(RegistryRoot::kLocalMachine, kServicesKey, &services);
  if (error == kErrorFileNotFound) return kErrorSuccess;
  if (error != kErrorSuccess) return error;
  return services.SubKeyNames(names);
}

ErrorCode DeleteService(std::string_view name) {
  RegistryKey key;
  ErrorCode error = OpenServiceKey(name, &key);
  if (error != kErrorSuccess) return error;
  if ((error = service_detail::MakeServicesFolder()) != kErrorSuccess) return error;
  LockFile lock;
  if ((error = lock.Acquire(service_detail::ServiceFile(name, ".lock"))) != kErrorSuccess) return error;
  service_detail::ServiceRecord record;
  service_detail::ReadRecord(name, &record);
  if (service_detail::StatusOf(record).state != ServiceState::kStopped) {
    return SetThreadError(kErrorServiceAlreadyRunning);
  }
  RegistryKey services;
  if ((error = RegistryKey::Open(RegistryRoot::kLocalMachine, kServicesKey, &services)) != kErrorSuccess ||
      (error = services.DeleteTree(name)) != kErrorSuccess) {
    return error == kErrorFileNotFound ? SetThreadError(kErrorServiceDoesNotExist) : error;
  }
  // The lock file stays, as another process may be waiting on it; so does the log.
  RemoveFile(service_detail::ServiceFile(name, ".state"));
  return kErrorSuccess;
}

}  // namespace os
