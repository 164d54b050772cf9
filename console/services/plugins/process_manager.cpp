/*
 * Keeps a copy of the latest non-null reply in one manager, built on first use.
 */
#include "console/services/plugins/process_manager.h"

#include "control_client/response.h"

void ProcessManager::StoreResponse(const CLVResponse* reply) {
  if (reply != nullptr) lastReply_.Reset(new CLVResponse(*reply));
}

ProcessManager& GetProcessManager() {
  static ProcessManager manager;
  return manager;
}
