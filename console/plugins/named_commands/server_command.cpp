#include "console/plugins/named_commands/server_command.h"

#include <cctype>

#include "console/controller/console_front_controller.h"
#include "console/controller/iconsole.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"

namespace NamedCommands {
namespace {
constexpr int kWaitSeconds = 30;
}

bool Is(std::string_view name, std::string_view known) { return EqualsIgnoringCase(name, known); }

const Entry* Find(Table table, std::string_view name) {
  for (const Entry& entry : table) {
    if (Is(name, entry.name)) return &entry;
  }
  return nullptr;
}

unsigned LeadingNumber(const std::string& text) {
  unsigned value = 0;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0 || value > 100000000u) break;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

Outcome Send(const HostID& server, const LVCommandBuilder& command, const std::string& text, CLVResponse& reply) {
  CWaitForCompletion2 wait(kWaitSeconds, nullptr, &LumivaneFacade::SendCommandRaw, server, &reply, command.GetXml(),
                           text, "", true, 0);
  wait.DoModal();
  if (wait.GetResult() == LumivaneFacade::kResponseFailed) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server, true, 0);
    return Outcome::kConnectionLost;
  }
  return reply.IsSucceeded() && reply.IsOK() ? Outcome::kSucceeded : Outcome::kRefused;
}

}  // namespace NamedCommands
