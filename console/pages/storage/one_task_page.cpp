/*
 * Hosts a single task pane in a scrolling page and passes clicks on its link to the derived
 * class's RunTask. The ids and text keys come from the Task given at construction.
 */
#include "console/pages/storage/one_task_page.h"

#include "console/services/localization/localization_manager.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"

namespace {
constexpr ui::Size kOneTaskScrollSize{730, 490};
const ui::Rect kOneTaskRect = ui::Rect::FromSize(40, 40, 320, 190);
}  // namespace

// Within a constructor this calls OneTaskPage's own Localize, so the caption is there before the
// window is.
OneTaskPage::OneTaskPage(const Task& task) : task_(task) { Localize(); }

OneTaskPage::~OneTaskPage() { Destroy(); }

bool OneTaskPage::Create(ui::Window* parent) {
  if (!ui::ScrollView::Create(parent, task_.pageId, task_.windowName, "", ui::Rect{}, 0)) return false;
  SetScrollSizes(kOneTaskScrollSize);
  // The pane is a child of the scroll view, which therefore has to be created first.
  if (!tasks_.Create(task_.tasksTitleKey, 0, kOneTaskRect, this, task_.tasksId)) return false;
  tasks_.SetLinkClickHandler(
      [this](ui::markup::Element& element, ui::markup::EventArgs& args) { OnTaskLinkClick(element, args); });
  return true;
}

void OneTaskPage::SetItem(const SharedPtr<SnapinItem>&, const SharedPtr<SnapinItem>&, bool) {
  // SetItem may run many times; the count keeps the link from being added twice.
  if (tasks_.GetActionsCount() == 0) {
    tasks_.AddAction(task_.linkCaptionKey, task_.linkDescriptionKey, task_.command, task_.icon);
    tasks_.Localize();
  }
  tasks_.Render();
}

void OneTaskPage::Localize() {
  caption_ = GetLocalizationManager().GetText(task_.captionKey);
  tasks_.Localize();
}

void OneTaskPage::OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args) {
  if (element.type_name() != "Hyperlink") return;
  // The tag holds the command number as text.
  if (static_cast<unsigned>(StrToInt(element.tag(), 0)) == task_.command) RunTask();
  args.handled = true;
}
