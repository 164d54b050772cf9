#include "console/wizards/expressions/server_lookup.h"

#include "foundation/text/number_text.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/reply_response.h"
#include "console/model/target.h"
#include "console/services/log_manager.h"
#include "console/wizards/expressions/function_call.h"
#include "console/wizards/expressions/function_helpers.h"
#include "control_client/browser_answers.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr unsigned kMainChannel = 0;
constexpr char kCheckExists[] = "CheckExists";
constexpr char kServerBrowser[] = "FileBrowser";
constexpr char kImagePlugin[] = "Vorlanset";

std::optional<bool> CheckExists(const HostID& server, const std::string& path,
                                const std::string& plugin) {
  LVCommandBuilder command(kCheckExists);
  command.AddParam("filename", path);
  command.AddParam("pluginname", plugin);
  command.AddParam("function", kCheckExists);
  CLVResponse reply;
  if (!Answered(server, LumivaneFacade::SendCommand(server, &reply, command.GetXml()))) {
    return std::nullopt;
  }
  if (!reply.IsOK()) return false;
  return !SaysPathIsAbsent(reply.GetParam(kCheckExists));
}

}  // namespace

void LogSearchEnd(const FunctionCall& call, const std::string& base) {
  GetLogManager().LogError(0, "%s: no free name for '%s' among %d candidates", call.Name().c_str(),
                           base.c_str(), kMostNameCandidates);
}

HostID CurrentServer(const FunctionCall& call) { return GetCurrentHost(call.Context()); }

void ReportLostConnection(const HostID& server) {
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->OnHostLoseConnection(server, true, kMainChannel);
  }
}

bool Answered(const HostID& server, int command) {
  // A command refused unsent leaves the server connected, with a failed reply.
  if (command != LumivaneFacade::kResponseFailed) return true;
  ReportLostConnection(server);
  return false;
}

bool GetTargetList(const HostID& server, CLVResponse& reply) {
  return Answered(server, LumivaneFacade::GetListTargets(server, &reply, kMainChannel));
}

bool TargetExists(const std::string& alias, const std::string& targetList,
                  const IWizardExecutionContext& context) {
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, targetList);
  if (!response.IsValid()) return false;
  const std::string targetName = TargetNameForAlias(alias, "", context);
  const xml::XmlNodeList records = response.GetChildren("Target");
  for (int i = 0; i < records.GetCount(); ++i) {
    const SharedPtr<Target> target = CreateTargetFromXml(records.GetItem(i));
    if (target.Get() == nullptr) continue;
    if (EqualsIgnoringCase(target->GetAlias(), alias) ||
        EqualsIgnoringCase(target->GetName(), targetName)) {
      return true;
    }
  }
  return false;
}

void LogListFailure(const char* what, const HostID& server, CLVResponse& reply) {
  if (reply.IsOK()) return;
  GetLogManager().LogError(0, "Failed to get %s list for host %s. %s", what,
                           server.GetValueText().c_str(), reply.GetDescription().c_str());
}

std::optional<bool> ServerFileExists(const HostID& server, const std::string& path) {
  return CheckExists(server, path, kServerBrowser);
}

std::optional<bool> FolderFileExists(const HostID& server, const std::string& folder,
                                     const std::string& name) {
  return CheckExists(server, JoinWithSeparator(folder, name), kImagePlugin);
}

std::optional<bool> PoolFileExists(const std::string& name, const FunctionCall& call) {
  const HostID server = CurrentServer(call);
  std::string pool;
  if (const SharedPtr<Connection> connection = ConnectionOf(server); connection.Get() != nullptr) {
    pool = connection->GetAdvancedServerOptions()->GetDefaultStoragePoolPath();
  }
  const std::string plugin = call.Arg(1);
  if (pool.empty()) return false;
  return CheckExists(server, JoinWithSeparator(pool, name) + "." + call.Optional(2), plugin);
}

std::optional<int> NumericSuffix(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  return StrToInt(std::string_view(name).substr(prefix.size()));
}

SharedPtr<Connection> ConnectionOf(const HostID& server) {
  SharedPtr<Connection> connection;
  if (server.IsEmpty() || !GetConnectionsStorage().GetConnection(server, connection)) return {};
  return connection;
}
