#pragma once

#include <cstdint>

#include "foundation/memory/shared_ptr.h"

class BackupServer;
class HostID;
class QuarlenResponse;
class StoragePoolInfo;
struct _JOBPARAMS;
struct _ROOTINFO;
namespace Delegates {
class DelegateBase;
}
namespace ui {
class Window;
}

// One backup-server command of a wizard's step, run alone in a task-manager session behind the
// progress dialog: the command travels on the session's worker while the UI thread waits in the
// dialog's loop. False, with nothing sent, when another session holds the task manager. UI
// thread.
bool RunBackupTask(const SharedPtr<Delegates::DelegateBase>& task, ui::Window* parent);

// The backup console's reaction to a command that could not be sent: the server marked lost,
// the message shown and the console's windows (the wizard too) asked to close. UI thread.
void ReportLostBackupServer(const HostID& server);

// The tasks the wizards run: a job started on `server`'s agent `agent`, and a pool created or
// configured; each fills `response` (the records are copied into the task).
SharedPtr<Delegates::DelegateBase> StartJobTask(const SharedPtr<BackupServer>& server, const _JOBPARAMS& job,
                                                uint32_t agent, const SharedPtr<QuarlenResponse>& response);
SharedPtr<Delegates::DelegateBase> CreateStoragePoolTask(const SharedPtr<StoragePoolInfo>& pool,
                                                         const _ROOTINFO& record,
                                                         const SharedPtr<QuarlenResponse>& response);
