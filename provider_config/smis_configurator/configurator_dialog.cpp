#include "provider_config/smis_configurator/configurator_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/os/error.h"
#include "platform/os/folders.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/app/wait_cursor.h"
#include "platform/ui/desktop/help.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/task_dialog/message_box.h"
#include "platform/ui/window/messages.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/logger.h"
#include "provider_config/smis_configurator/about_dialog.h"
#include "provider_config/smis_configurator/dialog_templates.h"
#include "provider_config/smis_configurator/service_restart.h"

namespace {

constexpr int kBigIconSize = 32;
constexpr int kSmallIconSize = 16;

// The help file, shipped beside the program as a folder of pages (see ui::HelpTopicLocation).
constexpr const char* kHelpFile = "LumivaneSMISConfigurator.chm";

struct PoolType {
  const char* text;
  int value;
};
constexpr PoolType kImageFile{"Image file", 0};
constexpr PoolType kMirrored{"Du Plane", 2};
constexpr PoolType kLsfsDisk{"LSFS Disk", 3};

constexpr ui::ResizeAnchor kAnchorBottomLeft{0, 1, 0, 1};

ui::PropertyItem* AddItem(ui::PropertyItem* parent, ui::PropertyKind kind, const char* caption,
                          const std::string& value, const char* description) {
  ui::PropertyItem* item = parent->AddChildItem(kind, caption, value);
  item->SetDescription(description);
  return item;
}

}  // namespace

CConfiguratorDlg::CConfiguratorDlg(ui::Window* parent)
    : ui::ResizeDialog(kConfiguratorDialogId, parent),
      m_cimtunerPath(CimtunerPath()),
      m_cimtunerLimitMs(kCimtunerRunLimitMs) {}

CConfiguratorDlg::~CConfiguratorDlg() {
  if (m_restartThread.joinable()) m_restartThread.join();
  Destroy();
}

int CConfiguratorDlg::ParsePoolType(const std::string& text) {
  for (const PoolType& type : {kImageFile, kMirrored, kLsfsDisk}) {
    if (text == type.text) return type.value;
  }
  return -1;
}

bool CConfiguratorDlg::OnInitDialog() {
  const bool result = ui::ResizeDialog::OnInitDialog();
  ui::SetWindowIcon(*this, ui::WindowIconSize::kBig, ConfiguratorIcon(kBigIconSize));
  ui::SetWindowIcon(*this, ui::WindowIconSize::kSmall, ConfiguratorIcon(kSmallIconSize));
  m_parameterCaptions = {{"name", "Name"}, {"type", "Type"}};
  OnMessage(ui::msg::kSysCommand, [this](uintptr_t command, intptr_t) -> intptr_t {
    if (command == kAboutCommand) CAboutDlg(this).DoModal();
    return 0;
  });

  ConfigurationManager* manager = ConfigurationManager::GetInstance();
  manager->Init(m_configFile.empty() ? nullptr : m_configFile.c_str());
  const bool loaded = manager->LoadConfigFile();
  if (!loaded) {
    const std::string message =
        "ConfigurationManager failed to load configuration from file '" + manager->GetConfigFilePath() +
        "'.\r\n\r\nPlease, try to run this tool later (reboot could solve this error in case of issues with "
        "undefined %PEGASUS_HOME% environment variable).";
    ui::ShowMessageBox(this, message, kApplicationName, ui::mb::kIconWarning | ui::mb::kOk);
  }

  const ui::Window* placeholder = GetDlgItem(kPlaceholderId);
  const bool created = placeholder != nullptr &&
                       m_wndPropertyGrid.Create(this, kPropertyGridId, "", placeholder->GetRect(), ui::cs::kTabStop);
  if (!created || !loaded) {
    EndDialog(-1);
    return result;
  }
  BuildGrid();
  SetResize(kPropertyGridId, ui::kAnchorStretch);
  SetResize(ui::id::kOk, kAnchorBottomLeft);
  SetResize(ui::id::kCancel, kAnchorBottomLeft);
  SetResize(ui::id::kHelpCommand, ui::kAnchorBottomRight);
  AutoLoadPlacement(kPlacementSection);
  return result;
}

void CConfiguratorDlg::BuildGrid() {
  ConfigurationManager* manager = ConfigurationManager::GetInstance();
  const LVStorageSettings& settings = manager->m_settings;
  // Each row as high as it asks, in the platform's own look.
  m_wndPropertyGrid.SetVariableItemsHeight(true);
  m_wndPropertyGrid.SetTheme(ui::PropertyGridTheme::kNative);

  ui::PropertyItem* debug = m_wndPropertyGrid.AddCategory("Debug Settings");
  debug->SetTooltip("Debug Settings");
  AddItem(debug, ui::PropertyKind::kNumber, "Log Level", std::to_string(manager->GetLogLevel()),
          "Level of detalization of SMI-S Agent log file.");
  debug->Expand(true);

  ui::PropertyItem* host = m_wndPropertyGrid.AddCategory("Lumivane Storage System Host");
  AddItem(host, ui::PropertyKind::kText, "StorageSystemName", settings.host, "Name of Lumivane Storage System");
  AddItem(host, ui::PropertyKind::kText, "StorageSystemIPAddress", settings.ipaddress,
          "IP address of Lumivane Storage System");
  AddItem(host, ui::PropertyKind::kNumber, "StorageSystemPort", std::to_string(settings.port),
          "Port of Lumivane Storage System");
  ui::PropertyItem* login = host->AddChildItem(ui::PropertyKind::kCategory, "Authentification");
  AddItem(login, ui::PropertyKind::kText, "StorageSystemLogin", settings.LoginName,
          "User name that should be used for loging in to Lumivane Storage System");
  AddItem(login, ui::PropertyKind::kPassword, "StorageSystemPassword", settings.LoginPassword,
          "Password that should be used for loging in to Lumivane Storage System");
  login->Expand(true);
  host->Expand(true);

  ui::PropertyItem* pools = m_wndPropertyGrid.AddCategory("Concrete Pools");
  for (int index = 0; index < settings.GetConcretePoolCount(); ++index) {
    ui::PropertyItem* pool =
        pools->AddChildItem(ui::PropertyKind::kCategory, "Concrete Pool #" + std::to_string(index));
    AddItem(pool, ui::PropertyKind::kText, "Name", settings.GetConcretePoolName(index), "Name of Concrete Pool");
    ui::PropertyItem* type = AddItem(pool, ui::PropertyKind::kChoice, "Type", {}, "Type of Concrete Pool");
    type->AddConstraint(kImageFile.text, kImageFile.value);
    type->AddConstraint(kLsfsDisk.text, kLsfsDisk.value);
    std::string type_text;
    settings.GetConcretePoolParameter(index, "type", &type_text);
    const int value = ParsePoolType(type_text);
    if (value == kImageFile.value || value == kLsfsDisk.value) {
      AddPathItem(pool, index, value);
    } else if (value == kMirrored.value) {
      type->AddConstraint(kMirrored.text, kMirrored.value);
      type->SetReadOnly(true);
      AddMirroredPoolItems(pool, index);
    }
    type->SelectConstraintByData(value);
    pool->Expand(true);
  }
  pools->Expand(true);
}

void CConfiguratorDlg::AddPathItem(ui::PropertyItem* pool, int index, int type) {
  std::string path;
  ConfigurationManager::GetInstance()->m_settings.GetConcretePoolParameter(index, "path", &path);
  AddItem(pool, ui::PropertyKind::kText, "path", path,
          type == kImageFile.value
              ? "Path to folder where image files should be created (on side of Lumivane Service host)."
              : "Path to folder where files of LSFS devices should be created and stored (on side of Lumivane "
                "Service host).");
}

std::string CConfiguratorDlg::GetParameterOfCaption(const std::string& caption) const {
  for (const auto& [key, shown] : m_parameterCaptions) {
    if (shown == caption) return key;
  }
  return {};
}

bool CConfiguratorDlg::SaveGrid() {
  m_refusals.clear();
  ConfigurationManager* manager = ConfigurationManager::GetInstance();
  LVStorageSettings& settings = manager->m_settings;
  // A category counts only when it is one and has items.
  const auto category = [this](const char* caption) -> const ui::PropertyItem* {
    const ui::PropertyItem* found = m_wndPropertyGrid.FindItem(caption);
    return found != nullptr && found->kind() == ui::PropertyKind::kCategory && !found->children().empty() ? found
                                                                                                          : nullptr;
  };

  if (const ui::PropertyItem* debug = category("Debug Settings")) {
    if (const ui::PropertyItem* level = debug->FindItem("Log Level")) {
      manager->SetLogLevel(std::atoi(level->value().c_str()));
    }
  }
  if (const ui::PropertyItem* host = category("Lumivane Storage System Host")) {
    using Setter = bool (LVStorageSettings::*)(const std::string&);
    constexpr const char* kText = "it may hold no control character (a line break, a TAB)";
    const struct {
      const char* caption;
      Setter setter;
      const char* rule;
    } fields[] = {
        {"StorageSystemName", &LVStorageSettings::SetHost, kText},
        {"StorageSystemIPAddress", &LVStorageSettings::SetIPAddress,
         "an address is one word, without a blank, a ';' or a control character"},
        {"StorageSystemPort", &LVStorageSettings::SetPort, "a port is a number from 1 to 65535"},
        {"StorageSystemLogin", &LVStorageSettings::SetLoginName, kText},
        {"StorageSystemPassword", &LVStorageSettings::SetLoginPassword, kText},
    };
    for (const auto& field : fields) {
      const ui::PropertyItem* item = host->FindItem(field.caption);
      if (item != nullptr && !(settings.*field.setter)(item->value())) {
        m_refusals.push_back(std::string(field.caption) + ": " + field.rule + ".");
      }
    }
  }
  if (const ui::PropertyItem* pools = category("Concrete Pools")) {
    for (int index = 0; index < static_cast<int>(pools->children().size()); ++index) {
      const ui::PropertyItem& pool = *pools->children()[index];
      LogLine(3, kFacilityConfigurator, "Processing Concrete Pool: %s", pool.caption().c_str());
      const ui::PropertyItem* type = pool.FindItem("Type");
      const int value = type != nullptr && type->kind() == ui::PropertyKind::kChoice ? type->GetSelectedData() : -1;
      if (value == kImageFile.value || value == kLsfsDisk.value) {
        SaveSimplePool(pool, index);
      } else if (value == kMirrored.value) {
        SaveMirroredPool(pool, index);
      }
    }
  }
  // A refused value leaves the file as it was: saved, the others' changes would stand without it.
  if (!m_refusals.empty()) return false;
  return manager->SaveConfigFile();
}

void CConfiguratorDlg::SaveSimplePool(const ui::PropertyItem& pool, int index) {
  ConfigurationManager::GetInstance()->m_settings.ClearConcretePoolParameters(index);
  for (const auto& item : pool.children()) {
    LogLine(3, kFacilityConfigurator, "Processing Concrete Pool (index = %d) param: %s", index,
            item->caption().c_str());
    SavePoolItem(*item, index);
  }
}

void CConfiguratorDlg::SavePoolItem(const ui::PropertyItem& item, int index) {
  const std::string key = GetParameterOfCaption(item.caption());
  if (!ConfigurationManager::GetInstance()->m_settings.SetConcretePoolParameter(
          index, key.empty() ? item.caption() : key, item.value())) {
    NotePoolRefusal(item, index);
  }
}

void CConfiguratorDlg::NotePoolRefusal(const ui::PropertyItem& item, int index) {
  m_refusals.push_back("Concrete Pool #" + std::to_string(index) + ", " + item.caption() +
                       ": it may hold no control character (a line break, a TAB).");
}

void CConfiguratorDlg::OnOK() {
  if (m_restarting) return;
  const bool saved = SaveGrid();
  if (!saved && !m_refusals.empty()) {
    std::string message = "The configuration was not saved: these values are refused.";
    for (const std::string& refusal : m_refusals) message += "\r\n\r\n" + refusal;
    message += "\r\n\r\nYour changes are still shown; the CIM server's service was not restarted.";
    ui::ShowMessageBox(this, message, kApplicationName, ui::mb::kIconError | ui::mb::kOk);
    return;
  }
  if (!saved) {
    const std::string reason = os::ErrorText(os::ThreadError());
    const std::string path = ConfigurationManager::GetInstance()->GetConfigFilePath();
    ui::ShowMessageBox(this,
                       "Cannot save the configuration file '" + path + "': " + reason +
                           "\r\n\r\nYour changes are still shown; the CIM server's service was not restarted.",
                       kApplicationName, ui::mb::kIconError | ui::mb::kOk);
    return;
  }
  if (m_noRestart) {
    EndDialog(0);
    return;
  }
  StartRestart();
}

void CConfiguratorDlg::OnCancel() {
  // The service is half restarted: closing now would hide how that ends.
  if (m_restarting) return;
  ui::ResizeDialog::OnCancel();
}

bool CConfiguratorDlg::OnCommand(int id, int code, ui::Window* control) {
  if (id == ui::id::kHelpCommand) {
    ui::ShowHelpTopic(os::InstalledDataFolder() + "/" + kHelpFile);
    return true;
  }
  return ui::ResizeDialog::OnCommand(id, code, control);
}

void CConfiguratorDlg::StartRestart() {
  SetBusy(true);
  try {
    m_restartThread = std::thread([this, program = m_cimtunerPath, limit = m_cimtunerLimitMs] {
      std::vector<std::string> failures = RestartCimService(program, limit);
      ui::PostToUiThread([this, failures = std::move(failures)] { RestartEnded(failures); });
    });
  } catch (const std::system_error& error) {
    RestartEnded({std::string("The restart could not begin: ") + error.what() + "."});
  }
}

void CConfiguratorDlg::RestartEnded(const std::vector<std::string>& failures) {
  if (m_restartThread.joinable()) m_restartThread.join();
  SetBusy(false);
  if (!failures.empty()) {
    std::string message = "The configuration was saved, but the CIM server's service '" +
                          std::string(kCimServiceName) + "' may not have been restarted:";
    for (const std::string& failure : failures) message += "\r\n\r\n" + failure;
    ui::ShowMessageBox(this, message, kApplicationName, ui::mb::kIconError | ui::mb::kOk);
  }
  EndDialog(0);
}

void CConfiguratorDlg::SetBusy(bool busy) {
  m_restarting = busy;
  for (const int id : {kPropertyGridId, ui::id::kOk, ui::id::kCancel}) {
    if (ui::Window* control = GetDlgItem(id)) control->Enable(!busy);
  }
  if (busy) {
    ui::BeginWaitCursor();
  } else {
    ui::EndWaitCursor();
  }
}
