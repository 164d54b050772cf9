// What a query of server events needs of the controller: the task manager's wait for a query
// in the background, and the report of a server whose connection was lost.
#include <functional>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/task_manager.h"
#include "console/model/server_events.h"
#include "foundation/delegates/delegate_base.h"
#include "platform/ui/window/window.h"

namespace {

class EventsQueryTask final : public Delegates::DelegateBase {
 public:
  explicit EventsQueryTask(const std::function<void()>& query) : query_(query) {}
  void Invoke() override { query_(); }
  bool IsSucceeded() override { return true; }
  std::string GetErrorText() override { return {}; }

 private:
  std::function<void()> query_;
};

class ControllerEventsHost final : public IServerEventsHost {
 public:
  bool RunBehindWait(const std::function<void()>& command) override {
    TaskManager& tasks = GetTaskManager();
    const SharedPtr<TaskManagerSession> session = tasks.CreateSession();
    session->AddTask(SharedPtr<Delegates::DelegateBase>(new EventsQueryTask(command)));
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
