// The storage commands of an appliance's configuration page: scan, create, format, mount and
// unmount a volume. Each step runs on a worker behind the controller's wait, so the window
// keeps painting; a new volume is formatted again every six seconds (the window's timer) until
// the appliance takes it. Whatever step fails, the lists are read again so that they show what
// the appliance holds.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/function_task.h"
#include "console/controller/task_manager.h"
#include "console/model/appliance_storage.h"
#include "console/pages/server/host_configuration_page.h"
#include "console/plugins/loader/process_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/response.h"
#include "platform/ui/window/messages.h"

namespace {

// The timer of the pause before the next format of a new volume.
constexpr uintptr_t kFormatTimer = 1;

// A new volume is named after its disk.
std::string NewVolumeName(const std::string& disk) { return disk + "1"; }

}  // namespace

bool HostConfigurationPage::RunStep(const HostID& server,
                                    const std::function<bool(ConsoleFrontController&, const HostID&)>& step) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return false;
  bool carried = false;
  TaskManager& tasks = GetTaskManager();
  const SharedPtr<TaskManagerSession> session = tasks.CreateSession();
  session->AddTask(SharedPtr<Delegates::DelegateBase>(
      new FunctionTask([&carried, &step, controller, server] { carried = step(*controller, server); })));
  if (!tasks.RunSession(session, false, this)) return false;
  return carried;
}

bool HostConfigurationPage::CheckLastReply() {
  const SharedPtr<CLVResponse> reply = GetProcessManager().GetLastResponse();
  if (reply.Get() == nullptr || reply->IsOK()) return true;
  GetNotificationManager().ShowServerCommandError(reply);
  return false;
}

bool HostConfigurationPage::ReadStorages(const HostID& server, bool disks) {
  if (disks) {
    if (!RunStep(server, [](ConsoleFrontController& c, const HostID& s) { return c.RefreshApplianceDisks(s); }) ||
        !CheckLastReply()) {
      return false;
    }
  }
  return RunStep(server, [](ConsoleFrontController& c, const HostID& s) { return c.RefreshApplianceDisksInfo(s); }) &&
         CheckLastReply();
}

void HostConfigurationPage::UpdateStorages() {
  storages_.SetServerItem(item_);
  if (selectedTask_ == kApplianceStorageTask) RebuildHeaderActions();
}

void HostConfigurationPage::ScanStorages() {
  if (IsFormatPending() || item_.Get() == nullptr) return;
  ReadStorages(Server(), true);
  UpdateStorages();
}

void HostConfigurationPage::CreateVolume() {
  if (IsFormatPending()) return;
  const SharedPtr<VSAStorageDisk> disk = storages_.GetSelectedDisk();
  if (disk.Get() == nullptr) {
    UpdateStorages();
    return;
  }
  const std::string name = disk->GetLogicalName();
  const HostID server = Server();
  if (!RunStep(server, [name](ConsoleFrontController& c, const HostID& s) { return c.CreateApplianceVolume(s, name); })) {
    return;
  }
  if (!CheckLastReply()) {
    ReadStorages(server, true);
    UpdateStorages();
    return;
  }
  formatServer_ = server;
  formatVolume_ = NewVolumeName(name);
  formatAttempts_ = 0;
  FormatNewVolume();
}

// The next attempt waits its pause on the window's timer; the window stays usable meanwhile.
void HostConfigurationPage::FormatNewVolume() {
  ++formatAttempts_;
  SetTimer(kFormatTimer, kFormatPauseMs);
}

void HostConfigurationPage::OnTimer(uintptr_t timerId) {
  if (timerId != kFormatTimer) {
    PlainPage<ui::ScrollView>::OnTimer(timerId);
    return;
  }
  // The pause ended inside another command's wait (its loop delivers timers): the attempt
  // waits for the next pause, since the task manager runs one session at a time.
  if (GetTaskManager().GetCurrentSession().Get() != nullptr) return;
  KillTimer(kFormatTimer);
  const std::string volume = formatVolume_;
  if (!RunStep(formatServer_,
               [volume](ConsoleFrontController& c, const HostID& s) { return c.FormatApplianceDrive(s, volume); })) {
    formatAttempts_ = 0;
    return;
  }
  const SharedPtr<CLVResponse> reply = GetProcessManager().GetLastResponse();
  if (reply.Get() != nullptr && !reply->IsOK()) {
    if (formatAttempts_ < kFormatAttempts) {
      FormatNewVolume();
      return;
    }
    formatAttempts_ = 0;
    CheckLastReply();
    ReadStorages(formatServer_, true);
    UpdateStorages();
    return;
  }
  formatAttempts_ = 0;
  FinishNewVolume();
}

void HostConfigurationPage::FinishNewVolume() {
  const std::string volume = formatVolume_;
  if (!RunStep(formatServer_,
               [volume](ConsoleFrontController& c, const HostID& s) { return c.MountApplianceDrive(s, volume); })) {
    return;
  }
  CheckLastReply();
  ReadStorages(formatServer_, true);
  UpdateStorages();
}

void HostConfigurationPage::FormatVolume() {
  if (IsFormatPending()) return;
  const SharedPtr<VSAStorageDiskVolume> volume = storages_.GetSelectedVolume();
  if (volume.Get() == nullptr) {
    UpdateStorages();
    return;
  }
  const std::string name = volume->GetLogicalName();
  const HostID server = Server();
  const std::string question = GetLocalizationManager().FormatText("IDS_MESSAGE_QUESTION_FORMAT_VSA_VOLUME", name);
  if (GetNotificationManager().AskYesNoEx(GetLocalizationManager().GetText("IDS_MESSAGE_QUESTION_FORMAT_VSA_VOLUME_DLG_TITLE"),
                                          question, "", this) != ui::id::kYes) {
    return;
  }
  const bool mounted = volume->IsMounted();
  const auto unmount = [name](ConsoleFrontController& c, const HostID& s) { return c.UnmountApplianceDrive(s, name); };
  const auto format = [name](ConsoleFrontController& c, const HostID& s) { return c.FormatApplianceDrive(s, name); };
  const auto mount = [name](ConsoleFrontController& c, const HostID& s) { return c.MountApplianceDrive(s, name); };
  bool ok = true;
  if (mounted) {
    if (!RunStep(server, unmount)) return;
    ok = CheckLastReply();
  }
  if (ok) {
    if (!RunStep(server, format)) return;
    ok = CheckLastReply();
  }
  if (ok && mounted) {
    if (!RunStep(server, mount)) return;
    CheckLastReply();
  }
  ReadStorages(server, true);
  UpdateStorages();
}

void HostConfigurationPage::MountVolume(bool mount) {
  if (IsFormatPending()) return;
  const SharedPtr<VSAStorageDiskVolume> volume = storages_.GetSelectedVolume();
  if (volume.Get() == nullptr) {
    UpdateStorages();
    return;
  }
  const std::string name = volume->GetLogicalName();
  const HostID server = Server();
  const bool carried = RunStep(server, [name, mount](ConsoleFrontController& c, const HostID& s) {
    return mount ? c.MountApplianceDrive(s, name) : c.UnmountApplianceDrive(s, name);
  });
  if (!carried) return;
  CheckLastReply();
  ReadStorages(server, false);
  UpdateStorages();
}
