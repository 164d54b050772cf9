// The functions that answer from the console's cached model of the server (as fresh as the
// controller's last refresh): no command is sent.
#include <set>
#include <vector>

#include "console/controller/operations/wizard_execution_context.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "console/wizards/expressions/server_lookup.h"
#include "foundation/values/host_id/host_id.h"

namespace {

// The connection to the call's server when the context gives its address and port.
SharedPtr<Connection> AddressedConnection(const FunctionCall& call) {
  const IWizardExecutionContext& context = call.Context();
  if (context.GetParameterValue(IWizardExecutionContext::kCurrentHostIP).empty() ||
      context.GetParameterValue(IWizardExecutionContext::kCurrentHostPort).empty()) {
    return {};
  }
  return ConnectionOf(CurrentServer(call));
}

}  // namespace

namespace expression_functions {

std::string GenerateHATargetAlias(const FunctionCall& call) {
  const std::string type = call.Arg(1);
  int64_t largest = 0;
  if (const SharedPtr<Connection> connection = AddressedConnection(call); connection.Get() != nullptr) {
    std::vector<std::string> names;
    connection->GetDeviceNamesOfType(type, names);
    for (const std::string& name : names) {
      const std::optional<int> suffix = NumericSuffix(name, type);
      if (suffix && *suffix > largest) largest = *suffix;
    }
  }
  return "ha" + std::to_string(largest + 1);
}

std::string GetStoragePoolPath(const FunctionCall& call) {
  const SharedPtr<Connection> connection = AddressedConnection(call);
  if (connection.Get() == nullptr) return {};
  return connection->GetAdvancedServerOptions()->GetDefaultStoragePoolPath();
}

std::string GetDeduplicationBasesQty(const FunctionCall& call) {
  const HostID server = CurrentServer(call);
  if (server.IsEmpty()) return "0";
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr || connection->GetDevices().Get() == nullptr) return "0";
  std::set<std::string> bases;
  for (const SharedPtr<Device>& device : *connection->GetDevices()) {
    if (device->GetTypeSymName() == "lsfs" && device->GetParameter("DeduplicationEnabled") == "yes") {
      bases.insert(device->GetParameter("DataPath"));
    }
  }
  return std::to_string(bases.size());
}

std::string IsHeaderFileUsed(const FunctionCall& call) {
  const std::string path = call.Arg(1);
  const SharedPtr<Connection> connection = ConnectionOf(CurrentServer(call));
  if (connection.Get() == nullptr) return "Undefined";
  return connection->FindDeviceByParameter("DeviceHeaderPath", path).Get() != nullptr ? "Yes" : "No";
}

}  // namespace expression_functions
