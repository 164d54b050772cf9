// Writing a server's advanced options: only the options whose text changed go out, each
// followed by the value the server reports back. The connection takes the new options only
// when every command got through, so a connection lost halfway leaves the console showing what
// it last read rather than a mixture it never confirmed.
#include <cstdint>
#include <string>

#include "console/controller/advanced_option_table.h"
#include "console/controller/console_front_controller.h"
#include "console/model/server_options_provider.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"

namespace {

constexpr std::int64_t kSecondsPerHour = 60 * 60;

// The text the server takes for the option: the rotation period goes in seconds, counted wide
// enough that a long period never turns negative on its way.
std::string WireValue(int index, const std::string& value) {
  if (index != ServerOptionId::kLogRotatePeriod) return value;
  return std::to_string(StrToInt(value, 0) * kSecondsPerHour);
}

}  // namespace

void ConsoleFrontController::InitiateUpdateServerOptions(const HostID& server, const IServerOptionsProvider* options) {
  ConsoleAutoExclusiveAccessLock access(this);
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (options == nullptr || connection.Get() == nullptr) return;
  AdvancedServerOptions written(*connection->GetAdvancedServerOptions());
  CLVResponse reply;
  for (const int id : kWrittenServerOptions) {
    const std::string given = options->GetOptionValue(id);
    if (given.empty()) continue;
    // The rotation period comes in whole hours: hours the stored seconds show already change
    // nothing, so that a period of no whole hours is not rounded down by a page left as it was.
    if (id == ServerOptionId::kLogRotatePeriod &&
        StrToInt(given, 0) == static_cast<std::int64_t>(written.GetLogRotatePeriodHours())) {
      continue;
    }
    const std::string value = WireValue(id, given);
    if (written.IsOptionValueEqual(id, value)) continue;
    const std::string name = AdvancedServerOptions::GetWireName(id);
    if (!Delivered(server, LumivaneFacade::SetSrvOptionsParam(server, &reply, name, value, 0))) return;
    if (reply.IsSucceeded()) written.ParseOptionReply(id, reply.GetXmlText());
  }
  connection->SetAdvancedServerOptions(written);
}
