#include "console/controller/waited_command.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/iconsole.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace {
constexpr int kWaitSeconds = 30;
}

WaitedCommandOutcome SendWaitedCommand(const HostID& server, const LVCommandBuilder& command, const std::string& text,
                                       CLVResponse& reply, ui::Window* parent) {
  CWaitForCompletion2 wait(kWaitSeconds, parent, &LumivaneFacade::SendCommandRaw, server, &reply, command.GetXml(),
                           text, "", true, 0);
  wait.DoModal();
  if (wait.GetResult() == LumivaneFacade::kResponseFailed) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server, true, 0);
    return WaitedCommandOutcome::kConnectionLost;
  }
  return reply.IsSucceeded() && reply.IsOK() ? WaitedCommandOutcome::kSucceeded : WaitedCommandOutcome::kRefused;
}
