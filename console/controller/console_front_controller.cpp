/*
 * Keeps the process-wide pointer to the running controller, the exclusive-access flag and the
 * current page, and passes other requests on to the managers, the plug-ins and the main window's
 * views. SetFrontController installs the pointer together with two hooks, one for server events
 * and one for posting to the main frame; passing null or destroying the installed controller
 * removes all three. View calls start from the main frame pointer, read anew each time, and do
 * nothing while it is null. Here lock_ guards the flag, the page and the reconnect function, and
 * is held just long enough to read or change one of them.
 */
#include "console/controller/console_front_controller.h"

#include <atomic>
#include <utility>

#include "console/backup/model/main_window_messages.h"
#include "console/controller/background_refresh.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_page.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/controller/wait_dialog_short.h"
#include "console/model/configuration_manager.h"
#include "console/model/device.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/server_events.h"
#include "console/model/update_manager.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/language_registry_card.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/sync/critical_section_owner.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/window.h"

namespace {

// Atomic because any thread may read it while the application installs or removes the controller.
// It does not own the controller.
std::atomic<ConsoleFrontController*> runningController{nullptr};

// Posts to the running controller's main frame window (the backup model posts through this).
bool PostToRunningMainFrame(uint32_t message) {
  // Loaded once into a local, so the null test and the use see the same pointer. A missing
  // controller, frame or window handle each ends in false with nothing posted.
  ConsoleFrontController* controller = runningController.load();
  CMainFrame* frame = controller != nullptr ? controller->GetMainFrame() : nullptr;
  const ui::WindowHandle window = frame != nullptr ? frame->GetMainWindowHandle() : 0;
  return window != 0 && ui::Window::Post(window, message, 0, 0);
}

}  // namespace

ConsoleFrontController* GetFrontController() { return runningController.load(); }

void SetFrontController(ConsoleFrontController* controller) {
  // The pointer changes before the hooks do: on installing, the poster finds its controller from
  // its first call; on removal, a post that arrives before the hook is gone finds null and returns
  // false.
  runningController.store(controller);
  SetServerEventsHost(controller != nullptr ? &ControllerServerEventsHost() : nullptr);
  SetConsoleMainFramePoster(controller != nullptr ? &PostToRunningMainFrame : nullptr);
}

// Both helpers receive a controller still under construction. Members are built in declaration
// order, so commandIcons_ and mainFrame_ do not exist yet when BackupActions is built, and its
// constructor must not use them.
ConsoleFrontController::ConsoleFrontController()
    : backupActions_(new BackupActions(*this)), backgroundRefresh_(new BackgroundRefresh(*this)) {
  // The lost-connection message's Reconnect connects as the server's Connect command does.
  reconnect_ = [this](const HostID& server) { ConnectToHost(server, false, 1); };
}

ConsoleFrontController::~ConsoleFrontController() {
  // Stopped first, while all members still exist, because the refresh holds a reference to this
  // controller.
  StopBackgroundRefresh();
  // A controller that goes while installed leaves no dangling controller to later callers.
  ConsoleFrontController* self = this;
  // Clears the pointer only if it still names this controller. If another one has been installed
  // since, the exchange fails and that controller keeps its pointer and hooks.
  if (runningController.compare_exchange_strong(self, nullptr)) {
    SetServerEventsHost(nullptr);
    SetConsoleMainFramePoster(nullptr);
  }
}

void ConsoleFrontController::StartBackgroundRefresh() { backgroundRefresh_->Start(); }

void ConsoleFrontController::StopBackgroundRefresh() { backgroundRefresh_->Stop(); }

bool ConsoleFrontController::IsBackgroundRefreshRunning() const {
  return backgroundRefresh_->IsRunning();
}

// Tests and sets the flag under one lock, so two threads cannot both get true. The flag is not
// recursive: a second try by the thread that already holds the access also returns false.
bool ConsoleFrontController::TryLockExclusiveAccess() {
  CCriticalSectionOwner guard(&lock_);
  if (exclusiveAccess_) return false;
  exclusiveAccess_ = true;
  return true;
}

// No owner is recorded, so call this only after a TryLockExclusiveAccess that returned true;
// otherwise it ends someone else's hold.
void ConsoleFrontController::UnlockExclusiveAccess() {
  CCriticalSectionOwner guard(&lock_);
  exclusiveAccess_ = false;
}

ConsoleFrontController::ConsoleAutoExclusiveAccessLock::ConsoleAutoExclusiveAccessLock(
    ConsoleFrontController* controller)
    : controller_(controller) {
  constexpr uint32_t kRetryMs = 2000;
  constexpr uint32_t kSettleMs = 1000;
  if (controller_ == nullptr) return;
  bool waited = false;
  // There is no limit on the tries, so a thread that already holds the access would wait here for
  // itself. Example: the first try fails and the holder lets go after 500 ms; the next try, at
  // about 2000 ms, succeeds, and the constructor returns at about 3000 ms.
  while (!controller_->TryLockExclusiveAccess()) {
    // The holder may be a worker that hands this thread work (a lost connection, a view
    // update) and waits for it before it gives the access back.
    ui::SleepRunningHandedWork(kRetryMs);
    waited = true;
  }
  // The flag is already held during this pause. A first try that succeeds skips it.
  if (waited) ui::SleepRunningHandedWork(kSettleMs);
}

ConsoleFrontController::ConsoleAutoExclusiveAccessLock::~ConsoleAutoExclusiveAccessLock() { Release(); }

void ConsoleFrontController::ConsoleAutoExclusiveAccessLock::Release() {
  if (controller_ == nullptr) return;
  controller_->UnlockExclusiveAccess();
  // Makes a second Release, or the destructor after one, do nothing. Without it the flag would be
  // cleared again, perhaps after another thread had taken it.
  controller_ = nullptr;
}

// The answer may be out of date as soon as it returns; to take the access, use
// TryLockExclusiveAccess.
bool ConsoleFrontController::IsExclusiveAccessLocked() const {
  CCriticalSectionOwner guard(&lock_);
  return exclusiveAccess_;
}

BackupActions& ConsoleFrontController::GetBackupActions() { return *backupActions_; }

SharedPtr<ConsolePage> ConsoleFrontController::GetCurrentPage() const {
  CCriticalSectionOwner guard(&lock_);
  return currentPage_;
}

void ConsoleFrontController::SetCurrentPage(const SharedPtr<ConsolePage>& page) {
  CCriticalSectionOwner guard(&lock_);
  currentPage_ = page;
}

void ConsoleFrontController::QueryPerformanceCounters(const HostID& server, std::uint16_t id,
                                                      int time) {
  CLVResponse response;
  LumivaneFacade::GetPerformanceCounters(server, &response, id, time);
}

int ConsoleFrontController::GetPerformanceCounters(const HostID& server, std::string& output) {
  (void)output;  // the counters stay in the controller's own reply
  CLVResponse response;
  return LumivaneFacade::GetPerformanceCounters(server, &response);
}

void ConsoleFrontController::SetLanguage(const std::string& language) {
  GetPluginsManager().SetLanguage(language);
}

bool ConsoleFrontController::NotifyPlugins(int eventCode, ConsoleNotificationContext* context,
                                           void* argument, ConsoleNotificationResult* result) {
  return GetPluginsManager().NotifyPlugins(eventCode, context, argument, result);
}

void ConsoleFrontController::ApplyLanguage() {
  // The language is read back from the localization manager, so the new choice must be current
  // there before this is called.
  std::string language;
  GetLanguage(language);
  SetLanguage(language);
  GetLumivaneProductsRegistry().Localize(nullptr);
  SaveConfiguration();
}

void ConsoleFrontController::GetLanguage(std::string& language) {
  const SharedPtr<LanguageRegistryCard> current = GetLocalizationManager().GetCurrentLanguage();
  // Without a current language the text is empty, and ApplyLanguage then hands that empty text to
  // the plug-ins.
  language = current.Get() != nullptr ? current->languageName : std::string();
}

NotificationManager& ConsoleFrontController::GetNotificationManager() {
  // The leading :: selects the global function; without it this member would call itself
  // endlessly.
  return ::GetNotificationManager();
}

IWaitProcessController* ConsoleFrontController::GetWaitProcessController(ui::Window* parent) {
  // Made without taking lock_, so calls must stay on one thread. The controller keeps ownership of
  // the dialog it returns.
  if (waitDialog_.Get() == nullptr) waitDialog_.Reset(new WaitDialogShort(parent));
  return waitDialog_.Get();
}

void ConsoleFrontController::RefreshHostByText(const std::string& serverText) {
  // Refreshes targets and devices only, not the full RefreshHost, and drops the result, so the
  // plug-in does not learn of a failure.
  RefreshTargetsAndDevices(HostID(serverText));
}

void ConsoleFrontController::SetReconnect(Reconnect reconnect) {
  // Replaces the default set in the constructor, which connects through ConnectToHost.
  CCriticalSectionOwner guard(&lock_);
  reconnect_ = std::move(reconnect);
}

void ConsoleFrontController::SetMainFrame(CMainFrame* frame) { mainFrame_ = frame; }

CMainFrame* ConsoleFrontController::GetMainFrame() const { return mainFrame_; }

ui::Window* ConsoleFrontController::GetMainWindow() const {
  CMainFrame* frame = mainFrame_.load();
  return frame != nullptr ? ui::Window::FromHandle(frame->GetMainWindowHandle()) : nullptr;
}

IConsoleTreeViewController* ConsoleFrontController::GetTreeViewController() const {
  CMainFrame* frame = mainFrame_.load();
  return frame != nullptr ? frame->GetTreeView() : nullptr;
}

IConsoleSnapInsViewController* ConsoleFrontController::GetSnapInsViewController() const {
  CMainFrame* frame = mainFrame_.load();
  return frame != nullptr ? frame->GetDetailsView() : nullptr;
}

// Asks the frame directly, whereas GetCurrentPage returns the page last stored with
// SetCurrentPage.
SharedPtr<ConsolePage> ConsoleFrontController::GetActiveSnapInView() const {
  CMainFrame* frame = mainFrame_.load();
  return frame != nullptr ? frame->GetActivePage() : SharedPtr<ConsolePage>();
}

void ConsoleFrontController::RegisterVisibilityListener(IConsoleNotificationView* view) {
  // A view registered before the main frame is set is not remembered; it has to register again
  // later.
  if (CMainFrame* frame = mainFrame_.load()) frame->AddNotificationView(view);
}

void ConsoleFrontController::OnStartup() {
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    // The root is selected first because the expansion acts on whichever row has the focus.
    tree->SelectServersRoot();
    tree->ExpandFocusedRow();
  }
  // Runs even without a tree, since the update manager does not depend on the window.
  GetUpdateManager().AddAllHosts();
}

const ui::Image* ConsoleFrontController::GetCommandIcon(std::uint32_t commandId) const {
  // Uses find because operator[] would add an entry for an unknown command.
  const auto found = commandIcons_.find(commandId);
  return found != commandIcons_.end() ? found->second : nullptr;
}

void ConsoleFrontController::SetCommandIcon(const ui::Image* icon, std::uint32_t commandId) {
  // A later icon for the same command replaces the earlier one. The map keeps the bare pointer, so
  // the image must outlive its use here.
  commandIcons_[commandId] = icon;
}

void ConsoleFrontController::RefreshDetailsView(const HostID&) {
  if (IConsoleSnapInsViewController* details = GetSnapInsViewController()) details->UpdatePages();
}

void ConsoleFrontController::RefreshSelectedItem() {
  IConsoleTreeViewController* tree = GetTreeViewController();
  if (tree == nullptr) return;
  const SharedPtr<SnapinItem> selected = tree->GetSelectedItem();
  // The item carries out its own refresh, so what is reloaded depends on the kind of item
  // selected.
  if (selected.Get() != nullptr) selected->OnCommand(SnapinItem::kRefreshCommand);
}

void ConsoleFrontController::ShowItemInDetailsView(const SharedPtr<SnapinItem>& item) {
  if (IConsoleSnapInsViewController* details = GetSnapInsViewController()) {
    details->SelectItem(item, {}, false);
  }
}

void ConsoleFrontController::SelectChildItem(const SharedPtr<SnapinItem>& item) {
  if (IConsoleTreeViewController* tree = GetTreeViewController()) tree->SelectChildItem(item);
}

void ConsoleFrontController::RebuildHostItem(const HostID& server,
                                             const SharedPtr<SnapinItem>& item) {
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    tree->RebuildHostItem(server, item);
  }
}

void ConsoleFrontController::SaveConfiguration() {
  GetConfigurationManager().SaveConfiguration();
}

void ConsoleFrontController::RefreshDeviceState(Device& device) { device.UpdateState(); }
