/*
 * Links two lists: the pool chosen in the upper one decides the archives below, and the archive
 * chosen there decides the properties. OnSelectionChanged brings in the pool choices and
 * OnControlEvent the archive choices, while SetItem fills the whole chain from a new item.
 */
#include "console/pages/server/storage_pools_page.h"

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"

namespace {
constexpr const char* kArchivesTabCaption = "IDS_CONSOLE_PAGE_MACHINE_VIEW_ARCHIVES_CAPTION";
}  // namespace

StoragePoolsPage::StoragePoolsPage() : DockedListPage(kPageId) {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_STORAGE_POOLS_LIST_CAPTION");
}

StoragePoolsPage::~StoragePoolsPage() { Destroy(); }

bool StoragePoolsPage::Create(ui::Window* parent) {
  if (!CreatePage(parent, "StoragePoolsPage", list_)) return false;
  list_.SetController(this);
  const OptionsView& options = GetConfigurationManager().GetViewOptions();
  ui::DockingPane* pane = CreateBottomPane(options.GetPaneHeight());
  // From here on a pane or tab that cannot be made no longer turns the result to false.
  if (pane == nullptr) return true;
  if (!tabs_.Create(pane, kTabsId, "", ui::Rect{-1, 30, 10, 10})) return true;
  if (archives_.Create(&tabs_)) {
    archives_.GetArchivesList()->SetController(this);
    tabs_.InsertItem(0, "Archives", &archives_);
  }
  tabs_.SetCurSel(0);
  return true;
}

void StoragePoolsPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  list_.SetItem(item);
  ArchivesListCtrl& archives = *archives_.GetArchivesList();
  archives.ShowArchives(list_.GetSelectedItem(), true, true, kArchiveKinds);
  // Set even when no archive is selected, so the former item's properties are replaced too.
  archives_.GetPropertiesCtrl()->ShowArchive(archives.GetSelectedArchive());
}

void StoragePoolsPage::UpdateItem(const SharedPtr<SnapinItem>&) { RelistKeepingChoice(); }

void StoragePoolsPage::OnSelectionChanged(int) { ShowArchivesOf(list_.GetSelectedItem()); }

void StoragePoolsPage::ShowArchivesOf(const SharedPtr<SnapinItem>& pool) {
  ArchivesListCtrl& archives = *archives_.GetArchivesList();
  // Read before ShowArchives refills the list, since the choice belongs to the old content.
  const SharedPtr<SnapinItem> chosen = archives.GetSelectedArchive();
  archives.ShowArchives(pool, true, true, kArchiveKinds);
  archives.SelectArchive(chosen);
  // An empty pool selects nothing, and the list says nothing of it.
  if (archives.GetItemCount() == 0) archives_.GetPropertiesCtrl()->ShowArchive({});
}

void StoragePoolsPage::OnControlEvent(int code, const SharedPtr<SnapinItem>&) {
  if (code != kSelectionChanged) return;
  const SharedPtr<SnapinItem> archive = archives_.GetArchivesList()->GetSelectedArchive();
  // An event without a chosen archive leaves the properties alone; ShowArchivesOf clears them for
  // an empty pool.
  if (archive.Get() != nullptr) archives_.GetPropertiesCtrl()->ShowArchive(archive);
}

void StoragePoolsPage::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_STORAGE_POOLS_LIST_CAPTION");
  list_.Localize();
  // The tab control may not exist, as Create can end without it.
  if (tabs_.IsCreated()) tabs_.SetItemText(0, GetLocalizationManager().GetText(kArchivesTabCaption));
  archives_.Localize();
}
