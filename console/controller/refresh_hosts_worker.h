#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class Connection;

// The message the refresh worker posts to the main window's window when its job has run:
// wParam the RefreshHostsJob, which the receiver then owns; lParam 0.
inline constexpr uint32_t kHostsRefreshedMessage = 0x8000 + 0x18;  // WM_APP + 0x18

// The servers a worker refreshes: one full flag per connection, and, once run, one result per
// connection in the same order.
struct RefreshHostsJob {
  std::vector<SharedPtr<Connection>> connections;
  std::vector<bool> full;
  std::vector<bool> results;
};

// A thread body: the running front controller (GetFrontController) refreshes each connection of
// the job in order (RefreshHost with the job's full flag at its index; a missing flag counts as
// not full, a job without a controller refreshes nothing), then the job is posted to the main
// window. Returns whether it was posted; a job that could not be posted (no main window) is
// freed here.
bool RefreshHostsWorker(std::unique_ptr<RefreshHostsJob> job);
