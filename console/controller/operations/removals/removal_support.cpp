#include "console/controller/operations/removals/removal_support.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/operations/focus_restore.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/window/window.h"

namespace removal_support {

namespace {
// The wait dialog's progress reaches its end after this time; the reply is awaited longer.
constexpr int kExpectedSeconds = 300;
}  // namespace

ui::Window* MainWindow(const ConsoleFrontController& controller) {
  const CMainFrame* frame = controller.GetMainFrame();
  return frame != nullptr ? ui::Window::FromHandle(frame->GetMainWindowHandle()) : nullptr;
}

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

std::string RemoveCommand(const std::string& id, bool force) {
  LVCommandBuilder command("remove");
  command.AddParam("deviceID", id);
  command.AddParam("force", force ? "yes" : "no");
  return command.GetXml();
}

bool IsMirrored(const Device& device) {
  return EqualsIgnoringCase(device.GetTypeSymName(), "Duplane") ||
         EqualsIgnoringCase(device.GetTypeSymName(), "DuplaneHV");
}

bool RunBehindWait(ConsoleFrontController& controller, const HostID& server, CLVResponse& reply,
                   const std::string& command, const char* descriptionKey) {
  CFocus focus;
  bool replied = false;
  {
    CWaitForCompletion2 wait(kExpectedSeconds, MainWindow(controller), &LumivaneFacade::SendCommandRaw, server, &reply,
                             command, Text(descriptionKey), "", false, 0);
    wait.DoModal();
    replied = !wait.HasFailed();
  }
  // Once the dialog's window has gone.
  focus.Restore();
  return replied;
}

void ShowRefusal(const std::string& mainText, const CLVResponse& reply) {
  GetNotificationManager().ShowErrorEx("", mainText, reply.GetDescription(), false, nullptr);
}

}  // namespace removal_support
