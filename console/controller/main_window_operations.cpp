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

void ConsoleFrontController::RemoveSelectedTargets(bool force) {
  GetLogManager().LogInfo("ConsoleFrontController::RemoveSelectedTargets>> the removal of targets (force %d) is not available",
                          force ? 1 : 0);
}

void ConsoleFrontController::RemoveSelectedDevice(bool removeTarget) {
  GetLogManager().LogInfo(
      "ConsoleFrontController::RemoveSelectedDevice>> the removal of devices (remove target %d) is not available",
      removeTarget ? 1 : 0);
}
