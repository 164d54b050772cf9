#include "console/pages/server/hypervisor_log_page.h"

#include <algorithm>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/pages/server/format_log_name.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/backup_item.h"
#include "platform/os/clock.h"
#include "platform/ui/app/wait_cursor.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/syntax_edit/syntax_edit.h"
#include "platform/ui/window/command_update.h"

using log_page_tool_bar::kCopyCommand;
using log_page_tool_bar::kSaveCommand;
using log_page_tool_bar::kSearchCommand;
using log_page_tool_bar::kSelectorId;
using log_page_tool_bar::kUpdateCommand;

HypervisorLogPage::HypervisorLogPage()
    : caption_(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HYPERVISOR_LOG_PAGE_CAPTION")),
      images_(new ui::ImageManager()) {}

HypervisorLogPage::~HypervisorLogPage() { Destroy(); }

bool HypervisorLogPage::Create(ui::Window* parent, int mode) {
  withSelector_ = mode == kBackupServerMode;
  if (!ui::Window::Create(parent, kPageId, "HypervisorLogPage", "", ui::Rect{0, 0, 10, 10}, 0)) return false;
  log_page_tool_bar::Build(toolBar_, this, *images_, withSelector_, kSelectorLabel);
  viewer_.Create(this);
  if (ConsoleFrontController* controller = GetFrontController()) controller->RegisterVisibilityListener(this);
  UpdateCommandStates();
  return true;
}

SharedPtr<BackupServer> HypervisorLogPage::Server() const {
  if (item_.Get() == nullptr) return {};
  const SharedPtr<BackupServer> server = item_->GetBackupServer();
  // A server taken out of the console is not asked for logs any more.
  return server.Get() != nullptr && GetBackupServersStorage().ContainsServer(server) ? server
                                                                                      : SharedPtr<BackupServer>();
}

bool HypervisorLogPage::IsPageHidden() const {
  if (!withSelector_) return false;
  const SharedPtr<BackupServer> server = Server();
  return server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected;
}

void HypervisorLogPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  viewer_.CloseFindDialog();
  item_ = item;
  if (withSelector_) FillHypervisorList();
  LoadLog();
  UpdateCommandStates();
}

void HypervisorLogPage::UpdateItem(const SharedPtr<SnapinItem>&) {
  if (!IsVisible() || item_.Get() == nullptr || item_->GetHypervisor().Get() == nullptr) return;
  LoadLog();
  UpdateCommandStates();
}

void HypervisorLogPage::FillHypervisorList() {
  if (!toolBar_.IsCreated()) return;
  rememberedRow_ = toolBar_.ComboGetCurSel(kSelectorId);
  toolBar_.ComboResetContent(kSelectorId);
  agents_.clear();
  const SharedPtr<BackupServer> server = Server();
  if (server.Get() != nullptr) {
    const SharedPtr<HypervisorList> hypervisors = server->GetHypervisors();
    if (hypervisors.Get() != nullptr) {
      for (const SharedPtr<Hypervisor>& hypervisor : *hypervisors) {
        // The list keeps a place for each agent without a Hyper-V server.
        if (hypervisor.Get() == nullptr) continue;
        AddSelectorRow(HyperVServerName(*hypervisor), hypervisor->GetAgentID());
      }
    }
    const SharedPtr<ESXServerList> esxServers = server->GetESXServers();
    if (esxServers.Get() != nullptr) {
      for (const SharedPtr<ESXServer>& esx : *esxServers) {
        if (esx.Get() == nullptr || esx->IsConnected()) continue;
        const std::string name = esx->GetHostName().empty() ? esx->GetIPAddress() : esx->GetHostName();
        AddSelectorRow(name, esx->GetAgentID());
      }
    }
  }
  const int count = toolBar_.ComboGetCount(kSelectorId);
  // The row chosen before, while the new list still has it.
  const int row = rememberedRow_ < 0 ? 0 : std::min(rememberedRow_, count - 1);
  if (count > 0) toolBar_.ComboSetCurSel(kSelectorId, row);
  // The selector is offered once it has someone to choose.
  states_.select = count > 0;
}

void HypervisorLogPage::AddSelectorRow(const std::string& name, uint32_t agent) {
  const int row = toolBar_.ComboGetCount(kSelectorId);
  if (toolBar_.ComboAddString(kSelectorId, name)) agents_[row] = static_cast<int>(agent);
}

int HypervisorLogPage::ChosenAgent() const {
  if (withSelector_) {
    const auto found = agents_.find(toolBar_.ComboGetCurSel(kSelectorId));
    return found != agents_.end() ? found->second : 0;
  }
  const SharedPtr<Hypervisor> hypervisor = item_.Get() != nullptr ? item_->GetHypervisor() : SharedPtr<Hypervisor>();
  return hypervisor.Get() != nullptr ? static_cast<int>(hypervisor->GetAgentID()) : 0;
}

void HypervisorLogPage::LoadLog() {
  if (!viewer_.IsCreated()) return;
  if (!IsVisible()) {
    if (!logLoaded_) viewer_.ShowText(GetLocalizationManager().GetText("IDS_WRN_MESSAGE_LOG_FILE_HAS_NOT_BEEN_DOWNLOADED_YET"));
    return;
  }
  ui::WaitCursor wait;
  const SharedPtr<BackupServer> server = Server();
  if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) {
    viewer_.ShowText("");
    return;
  }
  ConsoleFrontController* controller = GetFrontController();
  const std::string path = controller != nullptr
                               ? controller->GetBackupActions().Operations()->GetAgentLog(
                                     server, static_cast<uint32_t>(ChosenAgent()), "")
                               : std::string();
  if (path.empty() || !viewer_.Open(path)) viewer_.ShowText("");
  logLoaded_ = true;
}

void HypervisorLogPage::UpdateCommandStates() {
  states_.copy = states_.save = states_.search = viewer_.IsCreated() && viewer_.IsFileOpen();
  states_.update = item_.Get() != nullptr;
  log_page_tool_bar::Apply(toolBar_, states_, viewer_.IsCreated() && viewer_.HasSelection());
}

void HypervisorLogPage::OnUpdateCommand(ui::CommandUpdate& update) {
  if (const std::optional<bool> enabled = states_.Of(update.id())) {
    update.Enable(*enabled);
    return;
  }
  PlainPage<ui::Window>::OnUpdateCommand(update);
}

bool HypervisorLogPage::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kSelectorId:
      if (code == ui::cmd::kComboSelChange) {
        LoadLog();
        UpdateCommandStates();
      }
      return true;
    case kUpdateCommand:
      if (states_.update) {
        LoadLog();
        UpdateCommandStates();
      }
      return true;
    case kSaveCommand:
      if (states_.save) viewer_.SaveAs(SuggestedAgentLogName(os::CurrentClock()));
      return true;
    case kCopyCommand:
      if (states_.copy) viewer_.CopyToClipboard();
      return true;
    case kSearchCommand:
      if (states_.search) viewer_.ShowFindDialog();
      return true;
    case LogViewCtrl::kChildId:
      if (code == ui::SyntaxEdit::kSelectionChanged) UpdateCommandStates();
      return true;
    default: return PlainPage<ui::Window>::OnCommand(id, code, control);
  }
}

void HypervisorLogPage::OnSize(int width, int height) {
  PlainPage<ui::Window>::OnSize(width, height);
  const int bar = log_page_tool_bar::kBarHeight;
  if (toolBar_.IsCreated()) toolBar_.Move(ui::Rect{0, 0, width, bar});
  if (viewer_.IsCreated()) {
    viewer_.Move(ui::Rect::FromSize(0, bar, std::max(0, width), std::max(0, height - kViewerHeightAllowance + bar)));
  }
}

void HypervisorLogPage::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HYPERVISOR_LOG_PAGE_CAPTION");
  if (viewer_.IsCreated()) {
    viewer_.Localize();
    LoadLog();
  }
  if (toolBar_.IsCreated()) log_page_tool_bar::TranslateButtons(toolBar_);
  UpdateCommandStates();
}
