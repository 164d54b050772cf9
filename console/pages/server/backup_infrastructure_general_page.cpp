#include "console/pages/server/backup_infrastructure_general_page.h"

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/tree/snapin_backups.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/element.h"

namespace {

constexpr ui::Size kInfrastructureScrollSize{950, 640};
constexpr ui::Rect kInfrastructureTextRect{30, 30, 530, 385};
constexpr ui::Rect kInfrastructureSeparatorRect{30, 395, 480, 396};
constexpr ui::Rect kInfrastructureTasksRect{30, 415, 530, 905};
constexpr ui::Point kInfrastructurePictureAt{595, 50};
// The most the introduction may take before the line and the links.
constexpr ui::Size kInfrastructureTextLimit{500, 355};
constexpr unsigned kInfrastructureLinkImage = 257;

bool InstallerPackageBesideConsole() {
  const ConfigurationManager& configuration = GetConfigurationManager();
  return configuration.IsOrbenilInstallerExist(false) || configuration.IsOrbenilInstallerExist(true);
}

}  // namespace

BackupInfrastructureGeneralPage::BackupInfrastructureGeneralPage() : installerCheck_(InstallerPackageBesideConsole) {
  Localize();
}

BackupInfrastructureGeneralPage::~BackupInfrastructureGeneralPage() { Destroy(); }

bool BackupInfrastructureGeneralPage::Create(ui::Window* parent) {
  if (!ui::ScrollView::Create(parent, kPageId, "BackupInfrastructureGeneralPage", "", ui::Rect{}, 0)) return false;
  SetScrollSizes(kInfrastructureScrollSize);
  text_.Create("IDS_CONSOLE_PAGE_BACKUP_INFRASTRUCTURE_GENERAL_TEXT_HEADER", "IDS_CONSOLE_PAGE_BACKUP_INFRASTRUCTURE_TEXT",
               0, kInfrastructureTextRect, this, kTextId);
  separator_.Create(0, kInfrastructureSeparatorRect, this, kSeparatorId);
  tasks_.Create("IDS_CONSOLE_PAGE_ROOT_GENERAL_TASKS_HEADER", 0, kInfrastructureTasksRect, this, kTasksId);
  picture_.Create(this, kPictureId, ui::Rect{});
  picture_.SetImageFromResource(kPicture);
  picture_.SetBackgroundColor(FromColorRef(GetConfigurationManager().GetViewOptions().GetPageBackgroundColor()));
  const ui::Size size = picture_.GetImageSize();
  picture_.Move(ui::Rect::FromSize(kInfrastructurePictureAt.x, kInfrastructurePictureAt.y, size.width, size.height));
  tasks_.SetLinkClickHandler(
      [this](ui::markup::Element& element, ui::markup::EventArgs& args) { OnTaskLinkClick(element, args); });
  text_.Localize();
  RecalcLayout();
  return true;
}

void BackupInfrastructureGeneralPage::SetInstallerCheck(InstallerCheck check) {
  installerCheck_ = check ? std::move(check) : InstallerCheck(InstallerPackageBesideConsole);
}

void BackupInfrastructureGeneralPage::SetItem(const SharedPtr<SnapinItem>&, const SharedPtr<SnapinItem>&, bool) {
  tasks_.BeginUpdate();
  tasks_.RemoveAllActions();
  tasks_.AddAction("IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_ADD_ESX_SERVER",
                   "IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_ADD_ESX_SERVER_DESC", kAddEsxTask,
                   kInfrastructureLinkImage);
  tasks_.AddAction("IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_ADD_HYPERV_SERVER",
                   "IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_ADD_HYPERV_SERVER_DESC", kAddHyperVTask,
                   kInfrastructureLinkImage);
  tasks_.AddAction("IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_INSTALL", "IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_INSTALL_DSC",
                   kInstallTask, kInfrastructureLinkImage);
  ui::Size size = kTasksWithPackageSize;
  if (!installerCheck_()) {
    tasks_.AddAction("IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_DOWNLOAD_QUARLEN",
                     "IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_DOWNLOAD_QUARLEN_DSC", kDownloadTask,
                     kInfrastructureLinkImage);
    size = kTasksWithDownloadSize;
  }
  tasks_.Resize(size.width, size.height);
  tasks_.Localize();
  tasks_.EndUpdate();
  RecalcLayout();
}

void BackupInfrastructureGeneralPage::RecalcLayout() {
  if (!text_.IsCreated()) return;
  const ui::Size measured = text_.MeasureContent(kInfrastructureTextLimit.width, kInfrastructureTextLimit.height);
  text_.Resize(measured.width + 10, measured.height + 10);
  // Children sit at their content positions less the scroll position.
  const ui::Point scrolled = GetScrollPosition();
  const int left = kInfrastructureSeparatorRect.left - scrolled.x;
  const ui::Rect line = separator_.GetRect();
  separator_.Move(ui::Rect::FromSize(left, measured.height + 50 - scrolled.y, line.Width(), line.Height()));
  const ui::Rect tasks = tasks_.GetRect();
  tasks_.Move(ui::Rect::FromSize(left, measured.height + 70 - scrolled.y, tasks.Width(), tasks.Height()));
}

void BackupInfrastructureGeneralPage::OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args) {
  if (element.type_name() != "Hyperlink") return;
  const unsigned task = static_cast<unsigned>(StrToInt(element.tag(), 0));
  args.handled = true;
  if (task == kDownloadTask) {
    SnapinBackupsFolder::OpenDownloadPage();
    return;
  }
  ConsoleFrontController* controller = GetFrontController();
  const std::shared_ptr<BackupOperations> operations =
      controller != nullptr ? controller->GetBackupActions().Operations() : std::shared_ptr<BackupOperations>();
  if (!operations) return;
  switch (task) {
    case kAddEsxTask: operations->RunAddESXServerWizard({}); break;
    case kAddHyperVTask: operations->RunAddHyperVWizard(); break;
    case kInstallTask: operations->RunInstallBackupServerWizard(); break;
    default: break;
  }
}

void BackupInfrastructureGeneralPage::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_CAPTION");
  text_.Localize();
  tasks_.Localize();
  RecalcLayout();
}
