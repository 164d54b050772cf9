#include "console/shell/details/console_snapin_details_view.h"

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/shell/details/lumivane_main_tabs_paint_manager.h"
#include "console/shell/panes/console_snap_in_view.h"
#include "platform/ui/tabs/tab_control.h"

namespace {

bool ListsTargets(int kind) {
  return kind == SnapinItem::kTarget || kind == SnapinItem::kTargetsList || kind == SnapinItem::kTargetGroup;
}

bool ListsDevices(int kind) { return kind == SnapinItem::kDevice || kind == SnapinItem::kDevicesList; }

// The nearest shown tab before `index`, else the nearest after it; -1 when there is none.
int NeighbourTab(const ui::TabControl& tabs, int index) {
  for (int i = index - 1; i >= 0; --i) {
    if (tabs.IsItemVisible(i)) return i;
  }
  for (int i = index + 1; i < tabs.GetItemCount(); ++i) {
    if (tabs.IsItemVisible(i)) return i;
  }
  return -1;
}

}  // namespace

ConsoleSnapinDetailsView::ConsoleSnapinDetailsView() = default;

ConsoleSnapinDetailsView::~ConsoleSnapinDetailsView() {
  if (tabs_ != nullptr) tabs_->DeleteAllItems();
  pageSets_.clear();
  currentItem_.Release();
  tabs_.reset();
  Destroy();
}

bool ConsoleSnapinDetailsView::Create(ui::Window* parent, const ui::Rect& rect) {
  if (!ui::Window::Create(parent, kWindowId, "ConsoleSnapinDetailsView", "", rect, ui::style::kVisible)) {
    return false;
  }
  tabs_ = std::make_unique<ui::TabControl>();
  if (!tabs_->Create(this, kTabControlId, "", ui::Rect::FromSize(0, 0, 10, 10))) {
    tabs_.reset();
    return false;
  }
  LumivaneMainTabsPaintManager::Install(*tabs_);
  BuildPageSets();
  if (const PageSet* servers = GetPageSet(SnapinItem::kServer)) {
    for (const SharedPtr<IConsoleSnapInView>& page : *servers) {
      const ui::Size size = page->GetMinimumSize();
      largestServerPageSize_.width = std::max(largestServerPageSize_.width, size.width);
      largestServerPageSize_.height = std::max(largestServerPageSize_.height, size.height);
    }
  }
  const ui::Size client = GetClientSize();
  OnSize(client.width, client.height);
  return true;
}

void ConsoleSnapinDetailsView::AddPageSet(std::initializer_list<int> kinds, PageSet pages) {
  const SharedPtr<PageSet> set(new PageSet(std::move(pages)));
  for (const int kind : kinds) pageSets_[static_cast<unsigned>(kind)] = set;
}

const ConsoleSnapinDetailsView::PageSet* ConsoleSnapinDetailsView::GetPageSet(int kind) const {
  const auto found = pageSets_.find(static_cast<unsigned>(kind));
  return found == pageSets_.end() ? nullptr : found->second.Get();
}

const ConsoleSnapinDetailsView::PageSet* ConsoleSnapinDetailsView::CurrentSet() const {
  return currentItem_.Get() != nullptr ? GetPageSet(currentItem_->GetKind()) : nullptr;
}

void ConsoleSnapinDetailsView::SelectItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& targetItem,
                                          bool force) {
  if (item.Get() == nullptr || tabs_ == nullptr) return;
  const bool rebuild = currentItem_.Get() == nullptr || !currentItem_->IsSameKind(item);
  const PageSet* pages = GetPageSet(item->GetKind());
  if (rebuild) RebuildTabs(pages);
  currentItem_ = item;
  if (pages != nullptr) {
    for (const SharedPtr<IConsoleSnapInView>& page : *pages) page->SetItem(currentItem_, targetItem, force);
    ShowOrHideTabs(*pages);
  }
  if (const SharedPtr<IConsoleSnapInView> current = GetCurrentPage(); current.Get() != nullptr) {
    current->OnPageActivate();
  }
}

void ConsoleSnapinDetailsView::RebuildTabs(const PageSet* pages) {
  updating_ = true;
  try {
    if (const PageSet* shown = CurrentSet()) {
      for (const SharedPtr<IConsoleSnapInView>& page : *shown) page->OnPageDeactivate();
    }
    tabs_->DeleteAllItems();
    if (pages != nullptr) {
      for (const SharedPtr<IConsoleSnapInView>& page : *pages) {
        // A page whose window is gone still gets its tab, which shows nothing.
        tabs_->InsertItem(-1, page->GetPageTitle(), page->GetPageWindow());
      }
      tabs_->ShowTabStrip(tabs_->GetItemCount() > 1);
    }
  } catch (...) {
    // A page that fails while the tabs are rebuilt stops the rebuild there; the selection goes on.
  }
  updating_ = false;
}

void ConsoleSnapinDetailsView::ShowOrHideTabs(const PageSet& pages) {
  const int count = std::min(static_cast<int>(pages.size()), tabs_->GetItemCount());
  for (int i = 0; i < count; ++i) {
    if (!pages[static_cast<size_t>(i)]->IsPageHidden()) {
      tabs_->SetItemVisible(i, true);
      continue;
    }
    const int selected = tabs_->GetCurSel();
    if (selected == i || selected < 0) {
      // Moving the selection off a tab that goes is no change of page the user made.
      updating_ = true;
      const int neighbour = NeighbourTab(*tabs_, i);
      if (neighbour >= 0) tabs_->SetCurSel(neighbour);
      updating_ = false;
    }
    tabs_->SetItemVisible(i, false);
  }
}

SharedPtr<IConsoleSnapInView> ConsoleSnapinDetailsView::SelectPage(int pageId) {
  const PageSet* pages = CurrentSet();
  if (pages == nullptr || tabs_ == nullptr) return {};
  int index = -1;
  for (size_t i = 0; i < pages->size(); ++i) {
    if ((*pages)[i]->GetPageId() == pageId) index = static_cast<int>(i);
  }
  if (index < 0) return {};
  tabs_->SetCurSel(index);
  return (*pages)[static_cast<size_t>(index)];
}

void ConsoleSnapinDetailsView::UpdatePages() {
  const PageSet* pages = CurrentSet();
  if (pages == nullptr) return;
  for (const SharedPtr<IConsoleSnapInView>& page : *pages) page->UpdateItem(currentItem_);
  // The item's server may have logged in or gone since it was selected: its pages' tabs follow.
  const SharedPtr<IConsoleSnapInView> shown = GetCurrentPage();
  ShowOrHideTabs(*pages);
  const SharedPtr<IConsoleSnapInView> current = GetCurrentPage();
  if (current.Get() == shown.Get()) return;
  if (shown.Get() != nullptr) shown->OnPageDeactivate();
  if (current.Get() != nullptr) current->OnPageActivate();
}

SharedPtr<IConsoleSnapInView> ConsoleSnapinDetailsView::CurrentSetPage(int pageId) const {
  const PageSet* pages = CurrentSet();
  if (pages == nullptr) return {};
  for (const SharedPtr<IConsoleSnapInView>& page : *pages) {
    if (page->GetPageId() == pageId) return page;
  }
  return {};
}

SharedPtr<SnapinItem> ConsoleSnapinDetailsView::GetSelectedDeviceItem() const {
  if (currentItem_.Get() == nullptr || !ListsDevices(currentItem_->GetKind())) return {};
  const SharedPtr<IConsoleSnapInView> page = CurrentSetPage(kDevicesListPageId);
  return page.Get() != nullptr ? page->GetSelectedItem() : SharedPtr<SnapinItem>();
}

SharedPtr<SnapinItem> ConsoleSnapinDetailsView::GetSelectedTargetItem() const {
  if (currentItem_.Get() == nullptr || !ListsTargets(currentItem_->GetKind())) return {};
  const SharedPtr<IConsoleSnapInView> page = CurrentSetPage(kTargetsListPageId);
  return page.Get() != nullptr ? page->GetSelectedItem() : SharedPtr<SnapinItem>();
}

SharedPtr<SnapinItem> ConsoleSnapinDetailsView::GetSelectedTargetChildItem() const {
  if (currentItem_.Get() == nullptr || !ListsTargets(currentItem_->GetKind())) return {};
  const SharedPtr<IConsoleSnapInView> page = CurrentSetPage(kTargetsListPageId);
  if (page.Get() == nullptr) return {};
  const SharedPtr<IConsoleSnapInView> child = page->GetChildView();
  return child.Get() != nullptr ? child->GetSelectedItem() : SharedPtr<SnapinItem>();
}

SharedPtr<SnapinItem> ConsoleSnapinDetailsView::GetShownItem() const { return currentItem_; }

SharedPtr<Connection> ConsoleSnapinDetailsView::GetCurrentConnection() const {
  return currentItem_.Get() != nullptr ? currentItem_->GetConnection() : SharedPtr<Connection>();
}

SharedPtr<IConsoleSnapInView> ConsoleSnapinDetailsView::FindPage(int pageId) const {
  for (const auto& [kind, pages] : pageSets_) {
    for (const SharedPtr<IConsoleSnapInView>& page : *pages) {
      if (page->GetPageId() == pageId) return page;
    }
  }
  return {};
}

SharedPtr<IConsoleSnapInView> ConsoleSnapinDetailsView::GetCurrentPage() const {
  const PageSet* pages = CurrentSet();
  if (pages == nullptr || tabs_ == nullptr) return {};
  const int selected = tabs_->GetCurSel();
  if (selected < 0 || selected >= static_cast<int>(pages->size())) return {};
  return (*pages)[static_cast<size_t>(selected)];
}

SharedPtr<IConsoleSnapInsViewController::ItemList> ConsoleSnapinDetailsView::GetSelectedItems(bool useChildView) const {
  const SharedPtr<ItemList> items(new ItemList());
  const PageSet* pages = CurrentSet();
  if (pages == nullptr) return items;
  const auto append = [&items](const SharedPtr<ItemList>& selected) {
    if (selected.Get() != nullptr) items->insert(items->end(), selected->begin(), selected->end());
  };
  const int kind = currentItem_->GetKind();
  for (const SharedPtr<IConsoleSnapInView>& page : *pages) {
    if (ListsTargets(kind) && page->GetPageId() == kTargetsListPageId) {
      if (!useChildView) {
        append(page->GetSelectedItems());
      } else if (const SharedPtr<IConsoleSnapInView> child = page->GetChildView(); child.Get() != nullptr) {
        append(child->GetSelectedItems());
      }
    } else if (ListsDevices(kind) && page->GetPageId() == kDevicesListPageId) {
      append(page->GetSelectedItems());
    }
  }
  return items;
}

void ConsoleSnapinDetailsView::Localize() {
  for (const auto& [kind, pages] : pageSets_) {
    for (const SharedPtr<IConsoleSnapInView>& page : *pages) {
      if (ILocalizable* localizable = page->GetLocalizable()) localizable->Localize();
    }
  }
  const PageSet* pages = CurrentSet();
  if (pages == nullptr || tabs_ == nullptr) return;
  const int count = std::min(static_cast<int>(pages->size()), tabs_->GetItemCount());
  for (int i = 0; i < count; ++i) tabs_->SetItemText(i, (*pages)[static_cast<size_t>(i)]->GetPageTitle());
}

bool ConsoleSnapinDetailsView::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from != kTabControlId) return ui::Window::OnNotify(header, result);
  if (header.code == ui::tcn::kSelChanging) {
    result = 0;
    if (!updating_) {
      if (const SharedPtr<IConsoleSnapInView> page = GetCurrentPage(); page.Get() != nullptr) page->OnPageDeactivate();
    }
    return true;
  }
  if (header.code == ui::tcn::kSelChange) {
    result = 1;
    if (!updating_) {
      if (const SharedPtr<IConsoleSnapInView> page = GetCurrentPage(); page.Get() != nullptr) page->OnPageActivate();
    }
    return true;
  }
  return ui::Window::OnNotify(header, result);
}

void ConsoleSnapinDetailsView::OnSize(int width, int height) {
  if (tabs_ != nullptr && width > 0 && height > 0) tabs_->Move(ui::Rect::FromSize(0, 0, width, height));
}
