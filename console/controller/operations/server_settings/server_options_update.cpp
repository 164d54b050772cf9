// Writing a server's advanced options: only the options whose text changed go out, each
// followed by the value the server reports back. The connection takes the new options only
// when every command got through, so a connection lost halfway leaves the console showing what
// it last read rather than a mixture it never confirmed.
#include <string>

#include "console/controller/advanced_option_table.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/server_options_provider.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"

namespace {

constexpr int kSecondsPerHour = 60 * 60;

// The text the server takes for the option: the rotation period goes in seconds.
std::string WireValue(int index, const std::string& value) {
  if (index != kLogRotatePeriodOption) return value;
  return std::to_string(StrToInt(value, 0) * kSecondsPerHour);
}

}  // namespace

void ConsoleFrontController::InitiateUpdateServerOptions(const HostID& server, const IServerOptionsProvider* options) {
  ConsoleAutoExclusiveAccessLock access(this);
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (options == nullptr || connection.Get() == nullptr) return;
  AdvancedServerOptions written(*connection->GetAdvancedServerOptions());
  CLVResponse reply;
  for (const OptionDescriptor& option : kWrittenServerOptions) {
    const std::string given = options->GetOptionValue(option.index);
    if (given.empty()) continue;
    const std::string value = WireValue(option.index, given);
    if (written.IsSameValue(option.index, value)) continue;
    if (!Delivered(server, LumivaneFacade::SetSrvOptionsParam(server, &reply, option.name, value, 0))) return;
    if (reply.IsSucceeded()) written.SetFromReply(option.index, reply.GetXmlText());
  }
  connection->SetAdvancedServerOptions(written);
}
