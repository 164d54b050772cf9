#include "console/wizards/coded/backup/backup_task_session.h"

#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/controller/backup_actions.h"
#include "console/controller/backup_operations.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/task_manager.h"
#include "foundation/delegates/delegate_base.h"
#include "control_client/facade/lumivane_facade_delegate.h"
#include "foundation/values/host_id/host_id.h"

namespace {

using Delegates::LVFacade::Types::LVDelegate_7;
using Delegates::LVFacade::Types::LVDelegate_8;
using StartJobCall = EQuarlenResponse (*)(const SharedPtr<BackupServer>&, const _JOBPARAMS&, uint32_t,
                                         const SharedPtr<QuarlenResponse>&);
using CreatePoolCall = EQuarlenResponse (*)(const SharedPtr<StoragePoolInfo>&, const _ROOTINFO&,
                                           const SharedPtr<QuarlenResponse>&);

}  // namespace

bool RunBackupTask(const SharedPtr<Delegates::DelegateBase>& task, ui::Window* parent) {
  TaskManager& tasks = GetTaskManager();
  const SharedPtr<TaskManagerSession> session = tasks.CreateSession();
  session->AddTask(task);
  return tasks.RunSession(session, false, parent);
}

void ReportLostBackupServer(const HostID& server) {
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->GetBackupActions().Operations()->BackupServerLostConnection(server, true);
  }
}

SharedPtr<Delegates::DelegateBase> StartJobTask(const SharedPtr<BackupServer>& server, const _JOBPARAMS& job,
                                                uint32_t agent, const SharedPtr<QuarlenResponse>& response) {
  return SharedPtr<Delegates::DelegateBase>(
      new LVDelegate_7<StartJobCall, SharedPtr<BackupServer>, _JOBPARAMS, uint32_t>(&BackupFacade::StartJob, server,
                                                                                   job, agent, response));
}

SharedPtr<Delegates::DelegateBase> CreateStoragePoolTask(const SharedPtr<StoragePoolInfo>& pool,
                                                         const _ROOTINFO& record,
                                                         const SharedPtr<QuarlenResponse>& response) {
  return SharedPtr<Delegates::DelegateBase>(new LVDelegate_8<CreatePoolCall, SharedPtr<StoragePoolInfo>, _ROOTINFO>(
      &BackupFacade::CreateStoragePool, pool, record, response));
}
