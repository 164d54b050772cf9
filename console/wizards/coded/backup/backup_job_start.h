#pragma once

#include <string>
#include <vector>

#include "console/backup/client/facade/job_parameters.h"
#include "foundation/memory/shared_ptr.h"

class BackupServer;
class VirtualHostInfo;
namespace ui {
class Window;
}

// One machine's backup job, its record made and checked.
struct PlannedJob {
  SharedPtr<VirtualHostInfo> machine;
  backup_jobs::BuiltJob job;
};

// Starts the backup wizard's jobs on their backup server, one after another, each in a task-
// manager session of its own behind the progress dialog (the start runs on the session's
// worker; the UI thread waits in the dialog's loop). Each machine adds its block to the report:
// started, refused with the server's reason, timed out, or not started because another session
// of the task manager was running. A command that cannot be sent means the server is gone: the
// console's lost-connection action runs and no further job is started. UI thread.
class BackupJobStart {
 public:
  struct Outcome {
    std::string report;
    bool connectionLost = false;
  };

  BackupJobStart(const SharedPtr<BackupServer>& server, ui::Window* parent);

  Outcome Run(const std::vector<PlannedJob>& jobs);

 private:
  // The machine's block of the report: its caption and name, then `lines`.
  std::string Block(const VirtualHostInfo& machine, const std::string& lines) const;

  SharedPtr<BackupServer> server_;
  ui::Window* parent_;
  std::string machineCaption_;
  std::string succeeded_;
  std::string failed_;
};
