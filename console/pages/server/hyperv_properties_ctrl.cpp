#include "console/pages/server/hyperv_properties_ctrl.h"

#include "console/backup/model/backup_server.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/context.h"

namespace {
constexpr unsigned kAddHyperVImage = 257;
constexpr unsigned kBackupImage = 33829;
constexpr unsigned kRestoreImage = 33830;
}  // namespace

HyperVPropertiesCtrl::~HyperVPropertiesCtrl() { Destroy(); }

bool HyperVPropertiesCtrl::Create(ui::Window* parent) {
  if (!ui::ScrollView::Create(parent, kId, "HyperVPropertiesCtrl", "", ui::Rect::FromSize(0, 0, 100, 100),
                              ui::style::kVisible)) {
    return false;
  }
  properties_.Create(this, kPropertiesId, kPropertiesRect);
  SetScrollSizes(kScrollSize);
  tasks_.Create("IDS_CONSOLE_PAGE_ROOT_GENERAL_TASKS_HEADER", 0, kTasksRect, this, kTasksId);
  tasks_.SetLinkClickHandler(
      [this](ui::markup::Element& element, ui::markup::EventArgs& args) { OnTaskLinkClick(element, args); });
  SetHypervisor({});
  return true;
}

void HyperVPropertiesCtrl::SetHypervisor(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  tasks_.BeginUpdate();
  tasks_.RemoveAllActions();
  tasks_.AddAction("IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_ADD_HYPERV_SERVER",
                   "IDS_CONSOLE_PAGE_QUARLEN_ROOT_GENERAL_TASK_ADD_HYPERV_SERVER_DESC", kAddHyperVTask, kAddHyperVImage);
  // Children sit at their content positions less the scroll position.
  const ui::Point scrolled = GetScrollPosition();
  const ui::Rect tasks = tasks_.GetRect();
  if (item.Get() != nullptr) {
    properties_.Show(true);
    tasks_.Move(ui::Rect::FromSize(kTasksRect.left - scrolled.x, kTasksRect.top - scrolled.y, tasks.Width(), tasks.Height()));
    tasks_.AddAction("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_BACKUP_WIZARD",
                     "IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_BACKUP_WIZARD_DESC", kBackupTask, kBackupImage);
    tasks_.AddAction("IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_RESTORE_WIZARD",
                     "IDS_CONSOLE_PAGE_STORAGE_SERVER_GENERAL_TASKS_RESTORE_WIZARD_DESC", kRestoreTask, kRestoreImage);
  } else {
    properties_.Show(false);
    tasks_.Move(ui::Rect::FromSize(kTasksAloneAt.x - scrolled.x, kTasksAloneAt.y - scrolled.y, tasks.Width(),
                                   tasks.Height()));
  }
  properties_.SetServerItem(item);
  tasks_.Localize();
  tasks_.EndUpdate();
}

void HyperVPropertiesCtrl::OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args) {
  if (element.type_name() != "Hyperlink") return;
  const unsigned task = static_cast<unsigned>(StrToInt(element.tag(), 0));
  args.handled = true;
  ConsoleFrontController* controller = GetFrontController();
  const std::shared_ptr<BackupOperations> operations =
      controller != nullptr ? controller->GetBackupActions().Operations() : std::shared_ptr<BackupOperations>();
  if (!operations) return;
  // The wizards run for the chosen server's backup server (none: the console's first one).
  const SharedPtr<BackupServer> server = item_.Get() != nullptr ? item_->GetBackupServer() : SharedPtr<BackupServer>();
  switch (task) {
    case kRestoreTask: operations->RunRestoreWizard(server, {}); break;
    case kBackupTask: operations->RunBackupWizard(server, {}); break;
    case kAddHyperVTask: operations->RunAddHyperVWizard(); break;
    default: break;
  }
}

void HyperVPropertiesCtrl::Localize() {
  tasks_.Localize();
  properties_.Render();
}
