#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/services/log_manager.h"

void ConsoleFrontController::ConnectSelectedServer() {
  IConsoleTreeViewController* tree = GetTreeViewController();
  const SharedPtr<Connection> selected = tree != nullptr ? tree->GetSelectedConnection() : SharedPtr<Connection>();
  if (selected.Get() != nullptr) ConnectToHost(selected->GetHostID(), false, 1);
}

void ConsoleFrontController::ManageGroups(int mode, const HostID& /*server*/) {
  GetLogManager().LogInfo("ConsoleFrontController::ManageGroups>> the group manager (mode %d) is not available", mode);
}

void ConsoleFrontController::CreateHostGroup() {
  GetLogManager().LogInfo("ConsoleFrontController::CreateHostGroup>> the group creation dialog is not available");
}
