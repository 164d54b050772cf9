// The module's requests (no device handle).
#include <cinttypes>
#include <string>

#include "mirror_plugin/browser/path_confinement.h"
#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/control/header_bridge.h"
#include "mirror_plugin/control/request_state.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/transport/initiator_library_transport.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/image_files/image_request.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/file.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

// The full path of a request's path value, or empty (logged) when it lies in no image folder,
// in fact.
std::string ResolveOrFail(const ControlContext& context, const char* value, RequestState& state) {
  ConfinedPath resolved;
  if (Browser_ResolvePath(value != nullptr ? value : "", *context.folders, &resolved) == nullptr) {
    LogAlways("Could not retrieve directory info");
    state.text = kInvalidPath;
    return {};
  }
  return resolved.full;
}

ssc::Status CreateHeader(const ControlContext& context, const ssc::NameValuePair* pairs,
                         uint32_t count, RequestState& state) {
  LogInfo("Received create header command");
  state.request = "CreateHeader";
  const char* value = ssc::FindValue(pairs, count, "DeviceHeaderPath");
  const std::string full = ResolveOrFail(context, value != nullptr ? value : "", state);
  if (full.empty()) return ssc::kStatusSuccess;
  switch (CreateHeaderFile(full, pairs, count)) {
    case 0:
      state.text = kCompleted;
      break;
    case 13:
      state.text = "Failed: invalid partner info.";
      break;
    case 87:
      state.text = kIncompleteParameters;
      break;
    case 1804:
      state.text = "Failed: invalid header type.";
      break;
    case 6628:
      state.text = "Failed: There is not enough space on the snapshots storage.";
      break;
    default:
      state.text = kInternalError;
      break;
  }
  return ssc::kStatusSuccess;
}

ssc::Status CheckHAHeader(const ControlContext& context, const ssc::NameValuePair* pairs,
                          void* answer, uint32_t* length, RequestState& state, bool* answered) {
  LogInfo("Received check HA header command");
  state.request = "CheckHAHeader";
  const std::string full = ResolveOrFail(context, pairs[0].value, state);
  if (full.empty()) return ssc::kStatusSuccess;
  *answered = true;
  return ssc::WriteAnswer({{"CheckHAHeader", CheckHeaderFile(full) ? "Valid" : "Not valid"},
                           {"ChapSupported", "Supported"}},
                          answer, length);
}

ssc::Status CheckOldHAHeader(const ControlContext& context, const ssc::NameValuePair* pairs,
                             void* answer, uint32_t* length, RequestState& state, bool* answered) {
  LogInfo("Received check Old HA header command");
  state.request = "CheckOldHAHeader";
  const std::string full = ResolveOrFail(context, pairs[0].value, state);
  if (full.empty()) return ssc::kStatusSuccess;
  const os::HostPath host = os::ToHostPath(full);
  os::File image;
  if (!host || image.Open(host.path, os::kAccessRead, os::kShareReadWrite,
                          os::FileDisposition::kOpenExisting) != os::kErrorSuccess) {
    LogAlways("Unable to open image file.");
    state.text = "Failed: Specified file can not be opened";
    return ssc::kStatusSuccess;
  }
  uint32_t size = 0;
  const uint32_t error = ReadInnerHeaderSize(image, &size);
  if (error != os::kErrorSuccess && error != os::kErrorNotFound) {
    state.text = kCannotComplete;
    return ssc::kStatusSuccess;
  }
  *answered = true;
  return ssc::WriteAnswer({{"CheckOldHAHeader", kCompleted}, {"Size", std::to_string(size)}},
                          answer, length);
}

void IsDravolinDriverInstalled(RequestState& state) {
  LvTrace(kTraceWarningLevel, kTraceHaWarning, kControlRequest,
          "Received request is dravolin driver opened\n");
  state.request = "IsDravolinDriverInstalled";
  const uint32_t kind = CHADevice::get_transport_type();
  bool ready = false;
  if (kind == HA_TRANSPORT_MSINITIATOR) {
    CMSInitiatorISCSITransport transport;
    ready = transport.IsCoreInitialized();
  } else if (kind == HA_TRANSPORT_INTERNAL) {
    CNIXInitiatorISCSITransport transport(0);
    ready = transport.IsCoreInitialized();
  } else {
    LogAlways("Unsupported transport type(%d)!", static_cast<int>(kind));
  }
  state.text = ready ? "Yes" : "No";
}

void SetLogLevel(const char* value, RequestState& state) {
  state.request = "SetLogLevel";
  const int32_t level = ParseNumber(value);
  SetTraceLogLevel(level);
  CNIXInitiatorISCSITransport transport(0);
  transport.SetLogLevel(level);
  LogInfo("Log level set to %d.\n", static_cast<int>(level));
  state.text = kCompleted;
}

}  // namespace

ssc::Status ModuleControlRequest(const ControlContext& context, const ssc::NameValuePair* pairs,
                                 uint32_t count, void* answer, uint32_t* length) {
  LogDetail("Received control command for plugin");
  // The devices' dispatch keeps to the rule of a command dispatched on a reader
  // (CHADevice::SscDispatch).
  if (count > 0 && pairs != nullptr && pairs[0].name != nullptr &&
      ssc::EqualsNoCase(pairs[0].name, ssc::kDispatchOnReaderRequest)) {
    return ssc::WriteAnswer({{ssc::kDispatchOnReaderRequest, "Completed"}}, answer, length);
  }
  const uint32_t entry_length = *length;
  RequestState state;
  ImageParameters image;
  ConfinedPath image_path;  // the accepted "CreateImage" path
  const ImageFolderTable& folders = *context.folders;
  uint32_t n = 0;
  for (; pairs != nullptr && n < count && pairs[n].name != nullptr; ++n) {
    const char* name = pairs[n].name;
    const std::string value = pairs[n].value != nullptr ? pairs[n].value : "";
    auto is = [&](const char* request) { return ssc::EqualsNoCase(name, request); };
    if (is("CreateImage")) {
      state.request = "CreateImage";
      state.text = CheckImagePath(folders, value, &image_path);
    } else if (ReadImageParameter(image, name, value.c_str())) {
    } else if (is("ImageDirs")) {
      const uint64_t needed = uint64_t{kImageDirAnswerBytes} * folders.count + 10;
      if (answer == nullptr || *length <= needed) {
        *length = static_cast<uint32_t>(needed + 1);
        return ssc::kStatusBufferTooSmall;
      }
      return Control_ListDirs(folders, answer, length) == kBrowseOk ? ssc::kStatusSuccess
                                                                     : ssc::kStatusBufferTooSmall;
    } else if (is("ListDir")) {
      state.request = "ListDir";
      const uint32_t result = Control_ListDir(folders, value, answer, length);
      if (result == kBrowseOk) return ssc::kStatusSuccess;
      if (result == kBrowseBufferTooShort) return ssc::kStatusBufferTooSmall;
      LogAlways("Could not list dir: '%s'", value.c_str());
      state.code = result;
    } else if (is("Delete")) {
      state.request = "Delete";
      state.code = Control_Delete(folders, value, context.open_image);
    } else if (is("CreateDir")) {
      state.request = "CreateDir";
      state.code = Control_CreateDir(folders, value);
    } else if (is("GetFreeSpace") || is("GetDiskSize")) {
      // The answer's key names the figure, also when it carries the refusal.
      const bool size = is("GetDiskSize");
      state.request = size ? "DiskSize" : "FreeSpace";
      uint64_t bytes = 0;
      state.code = Control_GetDiskSpace(folders, value, size ? DiskFigure::kSize : DiskFigure::kFreeSpace,
                                        &bytes);
      if (state.code == kBrowseOk) state.text = std::to_string(bytes);
    } else if (is("GetImageSize")) {
      state.request = "FileSize";
      uint64_t bytes = 0;
      state.code = Control_GetImageSize(folders, value, &bytes);
      if (state.code == kBrowseOk) state.text = std::to_string(bytes);
    } else if (is("DetectDefaultStoragePoolPath")) {
      // Without a folder to suggest the request fails, so that a client falls back on its own
      // default instead of taking a result text for a path.
      std::string path;
      if (Control_DetectDefaultFolder(folders, &path) != kBrowseOk) return ssc::kStatusUnsuccessful;
      state.Answer("PathForDefaultStoragePool", path);
    } else if (is("CheckExists")) {
      state.request = "CheckExists";
      std::string extensions;
      state.code = Control_CheckFileExists(folders, value, &extensions);
      if (state.code == kBrowseBadExtension) {
        state.text = "Failed: file has invalid extension. Allowed extensions are: '" +
                     extensions + "'";
      }
    }
  }
  if (!image_path.full.empty()) state.text = CreateRequestedImage(image_path, image);

  if (n > 0) {
    const char* first = pairs[0].name;
    auto is = [&](const char* request) { return ssc::EqualsNoCase(first, request); };
    bool answered = false;
    ssc::Status status = ssc::kStatusSuccess;
    if (is("CreateHeader")) {
      status = CreateHeader(context, pairs, n, state);
    } else if (is("CheckHAHeader")) {
      status = CheckHAHeader(context, pairs, answer, length, state, &answered);
    } else if (is("CheckOldHAHeader")) {
      status = CheckOldHAHeader(context, pairs, answer, length, state, &answered);
    } else if (is("IsDravolinDriverInstalled")) {
      IsDravolinDriverInstalled(state);
    } else if (is("SetLogLevel")) {
      SetLogLevel(pairs[0].value, state);
    }
    if (answered) return status;
  }
  return FinishSinglePair(state, answer, length, entry_length);
}

}  // namespace duplane
