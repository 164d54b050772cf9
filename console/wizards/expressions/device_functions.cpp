// The functions that read the server's device list and its folders: new device names, device
// folders and image file paths not yet in use.
#include <cstdint>

#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/reply_response.h"
#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "console/wizards/expressions/function_helpers.h"
#include "console/wizards/expressions/server_lookup.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr char kDefaultFolderPrefix[] = "Storage";

}  // namespace

namespace expression_functions {

std::string GenerateDeviceName(const FunctionCall& call) {
  const std::string prefix = call.Arg(1);
  const HostID server = CurrentServer(call);
  CLVResponse reply;
  if (!Answered(server, LumivaneFacade::GetListDevice(server, &reply, 0u))) return {};
  LogListFailure("device", server, reply);
  // The device types come from the plug-ins the console's connection admits.
  const SharedPtr<Connection> connection = ConnectionOf(server);
  int64_t largest = 0;
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply.GetXmlText());
  const xml::XmlNodeList records = response.IsValid() ? response.GetChildren("Device") : xml::XmlNodeList();
  for (int i = 0; i < records.GetCount(); ++i) {
    const SharedPtr<Device> device = CreateDeviceFromXml(records.GetItem(i), connection.Get());
    if (device.Get() == nullptr || !device->HasDeviceType()) continue;
    const std::optional<int> suffix = NumericSuffix(device->GetDeviceName(), prefix);
    if (suffix && *suffix > largest) largest = *suffix;
  }
  return prefix + std::to_string(largest + 1);
}

std::string GenerateNewDeviceFolder(const FunctionCall& call) {
  if (call.Count() == 0) return {};
  const std::string folder = call.Arg(1);
  const std::string prefix = call.Count() >= 2 ? call.Arg(2) : std::string(kDefaultFolderPrefix);
  const HostID server = CurrentServer(call);
  for (int n = 1; n <= kMostNameCandidates; ++n) {
    const std::string candidate = prefix + std::to_string(n);
    const std::optional<bool> exists = FolderFileExists(server, folder, candidate);
    if (!exists) return {};
    if (!*exists) return candidate;
  }
  LogSearchEnd(call, prefix);
  return {};
}

std::string GenerateDeviceFileNumericSuffix(const FunctionCall& call) {
  if (call.Count() < 3) return {};
  const std::string folder = call.Arg(1);
  const std::string name = call.Arg(2);
  const std::string extension = call.Arg(3);
  if (folder.empty() || name.empty() || extension.empty()) return {};
  const HostID server = CurrentServer(call);
  std::string suffix;
  for (int k = 1; k <= kMostNameCandidates; ++k) {
    const std::string path = WithTrailingSeparator(folder) + name + suffix + extension;
    const std::optional<bool> exists = ServerFileExists(server, path);
    if (!exists) return {};
    if (!*exists) return path;
    suffix = "_" + std::to_string(k);
  }
  LogSearchEnd(call, name);
  return {};
}

}  // namespace expression_functions
