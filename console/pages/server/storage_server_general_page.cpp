/*
 * Shows one backup server's title, address or versions, and the tasks its connection state allows.
 * The page keeps only the server's identity and finds the server in the storage whenever it needs
 * it, so a removed server simply has no rows and a task pane as for a disconnected one. SetItem
 * and UpdateItem lead to UpdateProperties and UpdateTasks, which both read the state at that
 * moment. A click on a task goes through OnTaskLinkClick to the console's backup operations.
 */
#include "console/pages/server/storage_server_general_page.h"

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/element.h"

namespace {

constexpr ui::Size kGeneralScrollSize{810, 750};
constexpr ui::Rect kGeneralHeaderRect{10, 20, 410, 70};
constexpr ui::Rect kGeneralPropertiesRect{40, 75, 415, 275};
// One pixel high, from 320 to 321, which makes it a line.
constexpr ui::Rect kGeneralSeparatorRect{30, 320, 350, 321};
constexpr ui::Rect kGeneralTasksRect{30, 350, 380, 485};
constexpr ui::Point kGeneralPictureAt{465, 30};
constexpr int kGeneralLabelWidth = 180;
// The console's own version, shown beside the server's.
constexpr int kConsoleVersion[] = {2, 3, 1, 2479};

std::string GeneralText(const char* key) { return GetLocalizationManager().GetText(key); }

// Empty when there is no front controller; the click handler then does nothing.
std::shared_ptr<BackupOperations> BackupOperationsOfConsole() {
  ConsoleFrontController* controller = GetFrontController();
  return controller != nullptr ? controller->GetBackupActions().Operations() : std::shared_ptr<BackupOperations>();
}

// "Backup Server(name)" in the current language. The translation refuses a result beyond its
// length limit, so a name that long goes in place of the phrase's placeholder as it stands.
std::string TitleOf(const std::string& name) {
  constexpr const char* kTitleKey = "IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TEXT_AREA_HEADER";
  // Half the limit is left for the phrase around the name. A name of exactly half already takes
  // the other way.
  if (name.size() < LocalizationManager::kMaxFormattedLength / 2) return GetLocalizationManager().FormatText(kTitleKey, name);
  std::string title = GetLocalizationManager().GetText(kTitleKey);
  const std::size_t at = title.find("%s");
  // The 2 is the length of "%s". The name is inserted as plain text, so a percent sign in it is
  // not read as a format, and a phrase without the placeholder is returned without the name.
  return at == std::string::npos ? title : title.replace(at, 2, name);
}

}  // namespace

// The identity is still empty here, so the UpdateProperties call inside finds no server and adds
// no rows.
StorageServerGeneralPage::StorageServerGeneralPage() { Localize(); }

StorageServerGeneralPage::~StorageServerGeneralPage() { Destroy(); }

bool StorageServerGeneralPage::Create(ui::Window* parent) {
  if (!ui::ScrollView::Create(parent, kPageId, "StorageServerGeneralPage", "", ui::Rect{}, 0)) return false;
  SetScrollSizes(kGeneralScrollSize);
  header_.Create(this, kHeaderId, kGeneralHeaderRect);
  properties_.SetLabelColumnWidth(kGeneralLabelWidth);
  properties_.SetShowBorder(false);
  properties_.Create(this, kPropertiesId, kGeneralPropertiesRect);
  separator_.Create(0, kGeneralSeparatorRect, this, kSeparatorId);
  tasks_.Create("IDS_CONSOLE_PAGE_STORAGE_SERVER_COMMON_TASKS", 0, kGeneralTasksRect, this, kTasksId);
  // Made with an empty rectangle, because the size is known only once the image is loaded; the
  // Move below then places it at its fixed corner in the image's own size.
  picture_.Create(this, kPictureId, ui::Rect{});
  picture_.SetImageFromResource(kPicture);
  picture_.SetBackgroundColor(FromColorRef(GetConfigurationManager().GetViewOptions().GetPageBackgroundColor()));
  const ui::Size size = picture_.GetImageSize();
  picture_.Move(ui::Rect::FromSize(kGeneralPictureAt.x, kGeneralPictureAt.y, size.width, size.height));
  tasks_.SetLinkClickHandler(
      [this](ui::markup::Element& element, ui::markup::EventArgs& args) { OnTaskLinkClick(element, args); });
  return true;
}

void StorageServerGeneralPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  // No item gives an empty identity, the same as an item that has none.
  server_ = item.Get() != nullptr ? item->GetHostID() : HostID();
  if (server_.IsEmpty()) return;
  UpdateProperties();
  UpdateTasks();
}

// Reads neither the item nor anything kept from it but the identity, so a changed connection state
// shows up through the fresh lookups.
void StorageServerGeneralPage::UpdateItem(const SharedPtr<SnapinItem>&) {
  UpdateProperties();
  UpdateTasks();
}

void StorageServerGeneralPage::Localize() {
  caption_ = GeneralText("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_CAPTION");
  // The texts are assigned by position, so their order must follow the fields of Texts.
  texts_ = Texts{GeneralText("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_IP"),
                 GeneralText("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_PORT"),
                 GeneralText("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_CONSOLE_VERSION"),
                 GeneralText("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_SERVER_VERSION"),
                 GeneralText("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_INTERFACE_VERSION")};
  properties_.Localize();
  tasks_.Localize();
  // The rows hold copies of the old labels, so they are built again, and only after texts_ has the
  // new ones.
  UpdateProperties();
}

// Reads three single bytes and then a 32-bit number at offset + 4, skipping the byte at offset +
// 3. Bytes 2, 3 and 1 followed by the number 2479 give "2.3.1.2479".
std::string StorageServerGeneralPage::VersionText(const BackupServerVersionInfo& info, std::size_t offset) {
  return FormatText("%d.%d.%d.%u", info.U8(offset), info.U8(offset + 1), info.U8(offset + 2), info.U32(offset + 4));
}

void StorageServerGeneralPage::UpdateProperties() {
  // The rows differ between the connected and the disconnected state, so the old set is dropped
  // before either is added.
  properties_.RemoveAllProperties();
  // An identity of an address alone names the server by it, not by an empty name.
  const std::string name = server_.GetHostName().empty() ? server_.GetIPAddressText() : server_.GetHostName();
  header_.SetHeaderText(TitleOf(name), "");
  header_.Render();
  const SharedPtr<BackupServer> server =
      server_.IsEmpty() ? SharedPtr<BackupServer>() : GetBackupServersStorage().FindServer(server_);
  if (server.Get() != nullptr) {
    const std::string consoleVersion =
        FormatText("%d.%d.%d.%d", kConsoleVersion[0], kConsoleVersion[1], kConsoleVersion[2], kConsoleVersion[3]);
    // Without a connection the rows tell where the server is; the server's version information is
    // read only while it is connected.
    if (server->GetState() != BackupServer::kStateConnected) {
      const HostID host = server->GetHostID();
      properties_.AddProperty(kAddressRow, texts_.address, host.GetIPAddressText(), false);
      properties_.AddProperty(kPortRow, texts_.port, host.GetPort().GetValueText(), false);
      properties_.AddProperty(kConsoleVersionRow, texts_.consoleVersion, consoleVersion, false);
    } else {
      const BackupServerVersionInfo version = server->GetVersionInfo();
      properties_.AddProperty(kConsoleVersionRow, texts_.consoleVersion, consoleVersion, false);
      properties_.AddProperty(kServerVersionRow, texts_.serverVersion, VersionText(version, 0), false);
      // The same layout is read a second time further on in the same information.
      properties_.AddProperty(kInterfaceVersionRow, texts_.interfaceVersion,
                              VersionText(version, BackupServerVersionInfo::kInterfaceVersionOffset), false);
    }
  }
  properties_.Render();
}

void StorageServerGeneralPage::UpdateTasks() {
  // The five links are added once and afterwards only included or left out.
  if (tasks_.GetActionsCount() == 0) {
    tasks_.AddAction("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_CONNECT",
                     "IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_CONNECT_DESC", kConnectTask, 258);
    tasks_.AddAction("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_DISCONNECT",
                     "IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_DISCONNECT_DESC", kDisconnectTask, 259);
    tasks_.AddAction("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_CONF_SP",
                     "IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_CONF_SP_DESC", kConfigurePoolTask, 258);
    tasks_.AddAction("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_BACKUP_WIZARD",
                     "IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_BACKUP_WIZARD_DESC", kBackupWizardTask, 33829);
    tasks_.AddAction("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_RESTORE_WIZARD",
                     "IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_RESTORE_WIZARD_DESC", kRestoreWizardTask, 33830);
    // Each branch opens one update, and the single EndUpdate at the end closes it, so a new branch
    // must open one too.
    tasks_.BeginUpdate();
    tasks_.Localize();
  } else {
    tasks_.BeginUpdate();
  }
  const SharedPtr<BackupServer> server =
      server_.IsEmpty() ? SharedPtr<BackupServer>() : GetBackupServersStorage().FindServer(server_);
  const bool connected = server.Get() != nullptr && server->GetState() == BackupServer::kStateConnected;
  // Connecting is offered exactly when the other four are not, also for a server the storage no
  // longer holds.
  tasks_.SetActionIncluded(kConnectTask, !connected);
  for (unsigned task : {kDisconnectTask, kConfigurePoolTask, kBackupWizardTask, kRestoreWizardTask})
    tasks_.SetActionIncluded(task, connected);
  // One link is included without a connection and four with one, so the pane's size follows the
  // state.
  const ui::Size size = connected ? kConnectedTasksSize : kDisconnectedTasksSize;
  tasks_.Resize(size.width, size.height);
  tasks_.EndUpdate();
}

void StorageServerGeneralPage::OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args) {
  if (element.type_name() != "Hyperlink") return;
  // The tag holds the number given to AddAction as text.
  const unsigned task = static_cast<unsigned>(StrToInt(element.tag(), 0));
  args.handled = true;
  // Looked up at the click, as the server may have gone since the links were drawn.
  const SharedPtr<BackupServer> server =
      server_.IsEmpty() ? SharedPtr<BackupServer>() : GetBackupServersStorage().FindServer(server_);
  const std::shared_ptr<BackupOperations> operations = BackupOperationsOfConsole();
  // The click already counts as handled, even though no task runs.
  if (!operations) return;
  switch (task) {
    case kConnectTask: operations->LoginToBackupServer(server, false); break;
    case kDisconnectTask: operations->DisconnectBackupServer(server); break;
    case kBackupWizardTask: operations->RunBackupWizard(server, {}); break;
    case kRestoreWizardTask: operations->RunRestoreWizard(server, {}); break;
    case kConfigurePoolTask:
      // The wizard is given the pool at index 0; without a server or such a pool the click does
      // nothing.
      if (server.Get() != nullptr) {
        const SharedPtr<StoragePoolInfo> pool = server->GetStoragePool(0);
        if (pool.Get() != nullptr) operations->RunConfigureStoragePoolWizard(server, pool);
      }
      break;
    default: break;
  }
}
