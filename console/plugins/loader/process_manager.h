#pragma once

#include "foundation/memory/shared_ptr.h"

class CLVResponse;

// Keeps a copy of the last server reply the console chose to keep, so that a later dialog can
// show its error. A reply that carries a password or a secret is kept only as its status and
// description: the kept reply outlives the exchange and is shown and copied around. Created on
// first use; UI thread only.
class ProcessManager {
 public:
  ProcessManager() = default;
  ProcessManager(const ProcessManager&) = delete;
  ProcessManager& operator=(const ProcessManager&) = delete;
  virtual ~ProcessManager() = default;

  // Replaces the kept reply by a copy of `reply`; null keeps the one kept before.
  void SetLastResponse(const CLVResponse* reply);
  // A share of the kept reply; empty before the first store.
  SharedPtr<CLVResponse> GetLastResponse() const { return lastReply_; }

 private:
  SharedPtr<CLVResponse> lastReply_;
};

ProcessManager& GetProcessManager();
