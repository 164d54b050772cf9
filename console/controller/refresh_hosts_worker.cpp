/*
 * Runs a batch of server refreshes through the front controller, then hands the job and its
 * results to the main window by a posted message.
 */
#include "console/controller/refresh_hosts_worker.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/model/connection.h"
#include "platform/ui/window/window.h"

bool RefreshHostsWorker(std::unique_ptr<RefreshHostsJob> job) {
  if (job == nullptr) return false;
  ConsoleFrontController* controller = GetFrontController();
  if (controller != nullptr) {
    for (std::size_t index = 0; index < job->connections.size(); ++index) {
      const SharedPtr<Connection>& connection = job->connections[index];
      // A `full` shorter than `connections` is allowed: with 3 connections and 1 flag, indexes 1
      // and 2 refresh as not full.
      const bool full = index < job->full.size() && job->full[index];
      // A null connection still records false, which keeps results aligned with connections.
      job->results.push_back(connection.Get() != nullptr &&
                             controller->RefreshHost(connection->GetHostID(), full));
    }
  }
  CMainFrame* frame = controller != nullptr ? controller->GetMainFrame() : nullptr;
  const ui::WindowHandle window = frame != nullptr ? frame->GetMainWindowHandle() : 0;
  if (!ui::Window::Post(window, kHostsRefreshedMessage, reinterpret_cast<uintptr_t>(job.get()),
                        0)) {
    // `job` still owns the object here, so returning frees it.
    return false;
  }
  job.release();  // the main window owns it now
  return true;
}
