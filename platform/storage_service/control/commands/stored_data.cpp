#include "platform/storage_service/control/commands/stored_data.h"

#include <algorithm>

#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_host/device_host.h"

namespace storage_service::control {
namespace {

// The request by which a plug-in deletes an image header of its own and the image it names.
constexpr char kRemoveHeaderRequest[] = "RemoveHeader";

}  // namespace

bool DeleteStoredData(CommandServices& services, const DeviceRecord& record, std::string* error) {
  const auto pair = [&](const char* name) {
    return std::find_if(record.pairs.begin(), record.pairs.end(),
                        [&](const auto& p) { return ssc::EqualsNoCase(p.first, name); });
  };
  if (const auto header = pair("header"); header != record.pairs.end() && pair("file") == record.pairs.end()) {
    if (services.devices == nullptr) {
      *error = "its image header '" + header->second + "' was not deleted: no plug-in host runs";
      return false;
    }
    ssc::Pairs answer;
    const ssc::Status status =
        services.devices->ControlRequest(record.type, nullptr, {{kRemoveHeaderRequest, header->second}}, &answer);
    const std::string text = answer.empty() ? "" : answer.front().second;
    if (status != ssc::kStatusSuccess || text != "Completed") {
      *error = "its image header '" + header->second + "' was not deleted: " +
               (text.empty() ? "status " + StatusText(status) : text);
      return false;
    }
  }
  for (const auto& [key, value] : record.pairs) {
    if (!ssc::EqualsNoCase(key, "file")) continue;
    const os::HostPath file = os::ToHostPath(value);
    const os::ErrorCode removed = file ? os::RemoveFile(file.path) : file.error;
    if (removed != os::kErrorSuccess && removed != os::kErrorFileNotFound) {
      *error = "cannot delete '" + value + "': " + os::ErrorText(removed);
      return false;
    }
  }
  return true;
}

}  // namespace storage_service::control
