/*
 * Fills a report list with the targets found under a folder item and shows the target of the first
 * selected row in a page embedded below it. SetItem and UpdateItem store the folder and rebuild
 * the rows through Fill; a selection change reaches ShowSelectedTarget, which passes the embedded
 * page the item kept in the row's record. The column keys collected at construction decide which
 * field value goes into each cell, so keys and columns must stay in the same order.
 */
#include "console/pages/storage/target/targets_list_page.h"

#include <algorithm>
#include <memory>

#include "console/controller/snapin_item.h"
#include "console/controller/snapin_item_field.h"
#include "console/controller/snapins_storage.h"
#include "console/model/target.h"
#include "console/pages/controls/object_record.h"
#include "console/pages/storage/target/target_view_page.h"
#include "console/services/localization/localization_manager.h"

namespace {

constexpr int kMinimumListHeight = 120;

// A row's record keeps its target's tree item.
using TargetRowRecord = ObjectRecord<SnapinItem>;

}  // namespace

TargetsListPage::TargetsListPage() : embedded_(new TargetViewPage()) {
  // Each field adds one column and one key at the same index. When there are no fields the list
  // keeps no columns and the rows get no cells.
  if (const SharedPtr<SnapinItemFields> fields = GetSnapinsStorage().GetFields(SnapinItem::kTargetsList);
      fields.Get() != nullptr) {
    int index = 0;
    for (const SharedPtr<SnapinItemField>& field : *fields) {
      ui::ReportColumn column;
      column.item_index = index++;
      column.width = field->GetWidth();
      list_.AddColumn(column);
      columnKeys_.push_back(field->GetKey());
    }
  }
  Localize();
}

// Runs while list_ and embedded_ still exist, since members are destroyed only after this body.
TargetsListPage::~TargetsListPage() { Destroy(); }

// The cast holds because embedded_ is set only in the constructor, to a TargetViewPage.
TargetViewPage& TargetsListPage::embedded_page() { return *static_cast<TargetViewPage*>(embedded_.Get()); }

bool TargetsListPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "TargetsListPage", "", ui::Rect{}, 0)) return false;
  if (!list_.Create(this, kListId, "", ui::Rect::FromSize(0, 0, 10, 10))) return false;
  list_.SetMultipleSelection(true);
  OnNotifyRange(kListId, kListId, ui::rn::kSelectionChanged, [this](ui::NotifyHeader&) -> intptr_t {
    ShowSelectedTarget();
    return 0;
  });
  if (!embedded_page().Create(this)) return false;
  embedded_page().ShowItem({});
  embedded_page().Localize();
  return true;
}

void TargetsListPage::OnSize(int width, int height) {
  // Sizes that come before Create has made the list are ignored.
  if (width <= 0 || height <= 0 || !list_.IsCreated()) return;
  // Height 600 gives the list 200; height 300 gives 120, not 100; height 90 gives all 90 and
  // leaves the embedded page none.
  const int listHeight = std::min(height, std::max(kMinimumListHeight, height / 3));
  list_.Move(ui::Rect::FromSize(0, 0, width, listHeight));
  embedded_page().Move(ui::Rect::FromSize(0, listHeight, width, height - listHeight));
}

void TargetsListPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  Fill();
}

void TargetsListPage::UpdateItem(const SharedPtr<SnapinItem>& item) {
  // A null item means "refresh the current folder" here, whereas in SetItem it empties the list.
  if (item.Get() != nullptr) item_ = item;
  Fill();
}

void TargetsListPage::Fill() {
  // Read before the rows go, and remembered by name, so the row is found again even when the
  // folder has new item objects.
  const SharedPtr<SnapinItem> selected = GetSelectedItem();
  const std::string selectedName =
      selected.Get() != nullptr && selected->GetTarget().Get() != nullptr ? selected->GetTarget()->GetName() : std::string();
  list_.BeginUpdate();
  list_.records().RemoveAll();
  std::vector<SharedPtr<SnapinItem>> targets;
  if (item_.Get() != nullptr) item_->GetChildren(targets, 2);
  for (const SharedPtr<SnapinItem>& target : targets) {
    // Every row therefore has a target, which the name comparison below relies on.
    if (target.Get() == nullptr || target->GetTarget().Get() == nullptr) continue;
    auto record = std::make_unique<TargetRowRecord>(target);
    for (const std::string& key : columnKeys_) record->AddItem(target->GetFieldValue(key));
    list_.AddRecord(std::move(record));
  }
  list_.Populate();
  list_.EndUpdate();
  int row = list_.GetRowCount() > 0 ? 0 : -1;
  for (int i = 0; i < list_.GetRowCount(); ++i) {
    if (!selectedName.empty() && ItemOfRow(i)->GetTarget()->GetName() == selectedName) row = i;
  }
  if (row >= 0) list_.SetFocusedRow(row);
  // Needed for the empty list too: no row is focused then, and the embedded page must drop the old
  // target.
  ShowSelectedTarget();
}

SharedPtr<SnapinItem> TargetsListPage::ItemOfRow(int row) const { return TargetRowRecord::OfRow(list_, row); }

void TargetsListPage::ShowSelectedTarget() { embedded_->SetItem(GetSelectedItem(), {}, false); }

SharedPtr<SnapinItem> TargetsListPage::GetSelectedItem() const {
  const std::vector<int> rows = list_.GetSelectedRows();
  return rows.empty() ? SharedPtr<SnapinItem>() : ItemOfRow(rows.front());
}

SharedPtr<IConsoleSnapInView> TargetsListPage::GetChildView() const { return embedded_; }

SharedPtr<IConsoleSnapInView::ItemList> TargetsListPage::GetSelectedItems() const {
  const SharedPtr<ItemList> items(new ItemList());
  for (const int row : list_.GetSelectedRows()) {
    if (SharedPtr<SnapinItem> item = ItemOfRow(row); item.Get() != nullptr) items->push_back(item);
  }
  return items;
}

void TargetsListPage::Localize() {
  LocalizationManager& texts = GetLocalizationManager();
  SetPageTitle(texts.GetText("IDS_TRV_TARGETS"));
  if (const SharedPtr<SnapinItemFields> fields = GetSnapinsStorage().GetFields(SnapinItem::kTargetsList);
      fields.Get() != nullptr) {
    int index = 0;
    for (const SharedPtr<SnapinItemField>& field : *fields) list_.SetColumnCaption(index++, field->GetCaption());
  }
  embedded_page().Localize();
}
