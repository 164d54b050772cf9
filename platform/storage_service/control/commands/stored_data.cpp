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

// The requests by which a plug-in deletes an image header of its own and the image it names,
// and by which the image-file plug-in deletes an image and what it keeps of it beside it.
constexpr char kRemoveHeaderRequest[] = "RemoveHeader";
constexpr char kRemoveImageRequest[] = "RemoveImage";
// The image-file plug-in's answer for an image that is gone already.
constexpr char kImageNotFound[] = "Failed: file not found";

// Has `type`'s plug-in carry out `request` on `path`; false with `error` unless it completed
// (or, with `gone_is_done`, found nothing to delete).
bool AskPlugin(CommandServices& services, const std::string& type, const char* request, const std::string& path,
               const char* what, bool gone_is_done, std::string* error) {
  if (services.devices == nullptr) {
    *error = std::string("its ") + what + " '" + path + "' was not deleted: no plug-in host runs";
    return false;
  }
  ssc::Pairs answer;
  const ssc::Status status = services.devices->ControlRequest(type, nullptr, {{request, path}}, &answer);
  const std::string text = answer.empty() ? "" : answer.front().second;
  if (status == ssc::kStatusSuccess && (text == "Completed" || (gone_is_done && text == kImageNotFound))) return true;
  *error = std::string("its ") + what + " '" + path + "' was not deleted: " +
           (text.empty() ? "status " + StatusText(status) : text);
  return false;
}

}  // namespace

bool DeleteStoredData(CommandServices& services, const DeviceRecord& record, std::string* error) {
  const auto pair = [&](const char* name) {
    return std::find_if(record.pairs.begin(), record.pairs.end(),
                        [&](const auto& p) { return ssc::EqualsNoCase(p.first, name); });
  };
  if (const auto header = pair("header"); header != record.pairs.end() && pair("file") == record.pairs.end()) {
    if (!AskPlugin(services, record.type, kRemoveHeaderRequest, header->second, "image header", false, error)) {
      return false;
    }
  }
  for (const auto& [key, value] : record.pairs) {
    if (!ssc::EqualsNoCase(key, "file")) continue;
    if (ssc::EqualsNoCase(record.type, kImageDeviceType)) {
      if (!AskPlugin(services, record.type, kRemoveImageRequest, value, "image", true, error)) return false;
      continue;
    }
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
