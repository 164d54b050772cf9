// The services' configuration in the registry store, in the values an installer writes.
#include <algorithm>

#include "platform/os/file_system.h"
#include "platform/os/lock_file.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/service_state.h"

namespace os {
namespace {

using service_detail::CheckName;
using service_detail::KeyPath;

// The generic rights, which stand for their service-specific equivalents.
constexpr std::uint32_t kGenericRights = 0xF0000000u;

bool IsDriver(std::uint32_t type) { return type == kServiceKernelDriver || type == kServiceFileSystemDriver; }

// A driver that starts with the system, which alone has a tag in its group.
bool IsTagged(const ServiceConfig& config) {
  return IsDriver(config.service_type) && !config.load_order_group.empty() &&
         (config.start_type == ServiceStartType::kBoot || config.start_type == ServiceStartType::kSystem);
}

ErrorCode CheckConfig(const ServiceConfig& config) {
  const bool known_type = IsDriver(config.service_type) || config.service_type == kServiceOwnProcess ||
                          config.service_type == kServiceShareProcess;
  const auto start = static_cast<std::uint32_t>(config.start_type);
  const bool boot_start = config.start_type == ServiceStartType::kBoot || config.start_type == ServiceStartType::kSystem;
  if (!known_type || config.error_control > kServiceErrorCritical ||
      start > static_cast<std::uint32_t>(ServiceStartType::kDisabled) || (boot_start && !IsDriver(config.service_type))) {
    return SetThreadError(kErrorInvalidParameter);
  }
  return kErrorSuccess;
}

std::uint32_t Number(const RegistryKey& key, const char* name, std::uint32_t otherwise);

// 1 more than the highest tag of the other services of `group`.
std::uint32_t NextTag(std::string_view name, const std::string& group) {
  std::vector<std::string> names;
  RegistryKey services;
  if (RegistryKey::Open(RegistryRoot::kLocalMachine, kServicesKey, &services) != kErrorSuccess ||
      services.SubKeyNames(&names) != kErrorSuccess) {
    return 1;
  }
  std::uint32_t highest = 0;
  for (const std::string& other : names) {
    RegistryKey key;
    RegistryValue value;
    if (service_detail::SameName(other, name) || services.OpenSubKey(other, &key) != kErrorSuccess ||
        key.QueryValue("Group", &value) != kErrorSuccess || !service_detail::SameName(value.text, group)) {
      continue;
    }
    highest = std::max(highest, Number(key, "Tag", 0));
  }
  return highest + 1;
}

ErrorCode WriteConfig(const RegistryKey& key, const ServiceConfig& config, std::uint32_t tag) {
  const std::pair<const char*, RegistryValue> values[] = {
      {"Type", RegistryValue::Dword(config.service_type)},
      {"ErrorControl", RegistryValue::Dword(config.error_control)},
      {"Group", RegistryValue::String(config.load_order_group)},
      {"Tag", RegistryValue::Dword(tag)},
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

ErrorCode CreateService(std::string_view name, const ServiceConfig& config, std::uint32_t access,
                        std::uint32_t* tag) {
  if (const ErrorCode error = CheckName(name); error != kErrorSuccess) return error;
  if ((access & ~(kServiceAllAccess | kGenericRights)) != 0 || (tag != nullptr && !IsTagged(config))) {
    return SetThreadError(kErrorInvalidParameter);
  }
  if (const ErrorCode error = CheckConfig(config); error != kErrorSuccess) return error;
  if (const ErrorCode error = CheckAccount(config.account); error != kErrorSuccess) return error;
  // Two installers of one group at once would share a tag: the table's lock keeps them apart.
  ErrorCode error = service_detail::MakeServicesFolder();
  if (error != kErrorSuccess) return error;
  LockFile lock;
  if ((error = lock.Acquire(service_detail::TableLockPath())) != kErrorSuccess) return error;
  RegistryKey key;
  bool created = false;
  if ((error = RegistryKey::Create(RegistryRoot::kLocalMachine, KeyPath(name), &key, &created)) != kErrorSuccess) {
    return error;
  }
  if (!created) return SetThreadError(kErrorServiceExists);
  const std::uint32_t given = IsTagged(config) ? NextTag(name, config.load_order_group) : 0;
  if ((error = WriteConfig(key, config, given)) != kErrorSuccess) return error;
  if (tag != nullptr) *tag = given;
  return kErrorSuccess;
}

ErrorCode ChangeServiceConfig(std::string_view name, const ServiceConfig& config) {
  if (const ErrorCode error = CheckConfig(config); error != kErrorSuccess) return error;
  RegistryKey key;
  ErrorCode error = OpenServiceKey(name, &key);
  if (error != kErrorSuccess) return error;
  if ((error = CheckAccount(config.account)) != kErrorSuccess) return error;
  if ((error = service_detail::MakeServicesFolder()) != kErrorSuccess) return error;
  LockFile lock;
  if ((error = lock.Acquire(service_detail::TableLockPath())) != kErrorSuccess) return error;
  std::uint32_t tag = 0;
  if (IsTagged(config)) {
    RegistryValue group;
    const bool same_group = key.QueryValue("Group", &group) == kErrorSuccess &&
                            service_detail::SameName(group.text, config.load_order_group);
    tag = same_group ? Number(key, "Tag", 0) : 0;
    if (tag == 0) tag = NextTag(name, config.load_order_group);
  }
  return WriteConfig(key, config, tag);
}

ErrorCode QueryServiceConfig(std::string_view name, ServiceConfig* config) {
  RegistryKey key;
  const ErrorCode error = OpenServiceKey(name, &key);
  if (error != kErrorSuccess) return error;
  *config = ServiceConfig{};
  config->executable = Text(key, "ImagePath");
  config->display_name = Text(key, "DisplayName");
  config->description = Text(key, "Description");
  config->service_type = Number(key, "Type", kServiceOwnProcess);
  config->error_control = Number(key, "ErrorControl", kServiceErrorNormal);
  config->load_order_group = Text(key, "Group");
  config->tag = Number(key, "Tag", 0);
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
