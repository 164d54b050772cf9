#include "console/dialogs/downloads/local_log_path.h"

#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "control_client/logs/local_log_names.h"

std::optional<std::string> GetLocalLogPath(const std::string& fileName, const HostID& server, bool appliance) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  const bool applianceProduct = connection.Get() != nullptr && connection->GetVSAServer().Get() != nullptr;
  const logs::LogKind kind = appliance && applianceProduct ? logs::LogKind::kAppliance : logs::LogKind::kService;
  return logs::LocalLogPath(GetConfigurationManager().GetLogsFolder(), server, kind, fileName);
}
