#include "console/pages/storage/lumivane_root_general_page.h"

#include "console/controller/console_front_controller.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"

namespace {
constexpr ui::Size kScrollSize{730, 490};
const ui::Rect kTasksRect = ui::Rect::FromSize(40, 40, 320, 190);
}  // namespace

LumivaneRootGeneralPage::LumivaneRootGeneralPage() { Localize(); }

LumivaneRootGeneralPage::~LumivaneRootGeneralPage() { Destroy(); }

bool LumivaneRootGeneralPage::Create(ui::Window* parent) {
  if (!ui::ScrollView::Create(parent, kPageId, "LumivaneRootGeneralPage", "", ui::Rect{}, 0)) return false;
  SetScrollSizes(kScrollSize);
  if (!tasks_.Create("IDS_CONSOLE_PAGE_ROOT_GENERAL_TASKS_HEADER", 0, kTasksRect, this, kTasksId)) {
    return false;
  }
  tasks_.SetLinkClickHandler(
      [this](ui::markup::Element& element, ui::markup::EventArgs& args) { OnTaskLinkClick(element, args); });
  return true;
}

void LumivaneRootGeneralPage::SetItem(const SharedPtr<SnapinItem>&, const SharedPtr<SnapinItem>&, bool) {
  if (tasks_.GetActionsCount() == 0) {
    tasks_.AddAction("IDS_CONSOLE_PAGE_ROOT_GENERAL_TASK_ADD_LVS", "IDS_CONSOLE_PAGE_ROOT_GENERAL_TASK_ADD_LVS_DES",
                     kAddServerCommand, kAddServerIcon);
    tasks_.Localize();
  }
  tasks_.Render();
}

void LumivaneRootGeneralPage::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_ROOT_GENERAL_CAPTION");
  tasks_.Localize();
}

void LumivaneRootGeneralPage::OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args) {
  if (element.type_name() != "Hyperlink") return;
  if (static_cast<unsigned>(StrToInt(element.tag(), 0)) == kAddServerCommand) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->AddServers();
  }
  args.handled = true;
}
