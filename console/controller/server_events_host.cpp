// What a query of server events needs of the controller: the task manager's wait for a query
// in the background, and the report of a server whose connection was lost.
#include <functional>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/function_task.h"
#include "console/controller/task_manager.h"
#include "console/model/server_events.h"
#include "platform/ui/window/window.h"

namespace {

class ControllerEventsHost final : public IServerEventsHost {
 public:
  bool RunBehindWait(const std::function<void()>& command) override {
    TaskManager& tasks = GetTaskManager();
    const SharedPtr<TaskManagerSession> session = tasks.CreateSession();
    session->AddTask(SharedPtr<Delegates::DelegateBase>(new FunctionTask(command)));
    return tasks.RunSession(session, false, ui::Window::GetActiveWindow());
  }
  void ReportLostConnection(const HostID& host) override {
    if (ConsoleFrontController* controller = GetFrontController()) {
      controller->OnHostLoseConnection(host, true, 0);
    }
  }
};

}  // namespace

IServerEventsHost& ControllerServerEventsHost() {
  static ControllerEventsHost host;
  return host;
}
