#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/model/connection.h"

void ConsoleFrontController::ConnectSelectedServer() {
  IConsoleTreeViewController* tree = GetTreeViewController();
  const SharedPtr<Connection> selected = tree != nullptr ? tree->GetSelectedConnection() : SharedPtr<Connection>();
  if (selected.Get() != nullptr) ConnectToHost(selected->GetHostID(), false, 1);
}
