#include "console/pages/server/docked_list_page.h"

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"

DockedListPage::DockedListPage(int pageId) : pageId_(pageId) {}

DockedListPage::~DockedListPage() { Destroy(); }

bool DockedListPage::CreatePage(ui::Window* parent, std::string_view className, TreeItemListView& list) {
  if (!ui::Window::Create(parent, pageId_, className, "", ui::Rect{-1, 0, 10, 10}, 0)) return false;
  if (!panes_.InstallDockingPanes(this)) return true;
  if (list.Create(this, kListId, ui::Rect::FromSize(0, 0, 10, 10))) {
    list_ = &list;
    panes_.SetClientView(list);
  }
  return true;
}

SharedPtr<SnapinItem> DockedListPage::GetSelectedItem() const {
  return list_ != nullptr ? list_->GetSelectedItem() : SharedPtr<SnapinItem>();
}

void DockedListPage::RelistKeepingChoice() {
  if (list_ == nullptr) return;
  const SharedPtr<SnapinItem> chosen = list_->GetSelectedItem();
  list_->Refresh();
  list_->SelectItem(chosen);
}

ui::DockingPane* DockedListPage::CreateBottomPane(int height) {
  pane_ = panes_.CreatePane(kPaneId, "", ui::DockSide::kBottom, height, kPaneOptions);
  return pane_;
}

intptr_t DockedListPage::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == ui::docking_notify::kMessage) {
    if (wparam != ui::docking_notify::kPaneShowing) return 0;
    RecalcLayout();
    return 1;
  }
  return CustomPageManager<ui::Window>::WindowProc(message, wparam, lparam);
}

void DockedListPage::RecalcLayout() {
  if (pane_ == nullptr) return;
  const ui::Rect free = panes_.GetFreeRect();
  // A window too small for the list as well keeps the height the user chose: the pane is only
  // squeezed there.
  if (!pane_->IsSqueezed()) GetConfigurationManager().GetViewOptions().SetPaneHeight(pane_->GetExtent());
  if (list_ != nullptr && list_->IsCreated()) list_->Resize(free.Width(), free.Height());
}
