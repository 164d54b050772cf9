/*
 * Shows the console's items as rows of a report control and keeps, beside the control's own
 * records, a map from each record to a shared data item that pairs it with its SnapinItem. Lookups
 * go from row to record to data item, so insertion and removal have to change the record tree and
 * the map together. A rebuild asks an item for its children, drops the old child records and
 * inserts new ones recursively. Record pointers and row numbers therefore do not last through it,
 * and the selection and expansion are found again by comparing items with IsEqual. Input arrives
 * from the control through OnNotify, and a real change of selection is passed on to the registered
 * handler.
 */
#include "console/shell/tree/console_tree_view.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/controller/console_refresh.h"
#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/services/options/options_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/report/tip_window.h"

namespace {

// The control's background, and the selected row's with and without the focus.
constexpr ui::Color kTreeBackground{240, 240, 240};
constexpr ui::Color kSelectedFocused{221, 222, 222};
constexpr ui::Color kSelectedUnfocused{231, 232, 232};
constexpr int kRowHeight = 25;
// The tree's own expand glyphs, collapsed and expanded, in place of the kit's.
constexpr uint32_t kCollapsedGlyph = 33912;
constexpr uint32_t kExpandedGlyph = 33913;
constexpr int kGlyphSize = 12;

// A device of the SPTI kind is shown only with a target name and without a parent device.
bool IsHiddenPassThroughDevice(const SnapinItem& item) {
  // The kind is tested first, so only device items are asked for a device. A type that contains
  // "SPTI" anywhere counts: with a target name and no parent the device is shown, with a target
  // name and a parent it is hidden.
  if (item.GetKind() != SnapinItem::kDevice || item.GetDevice().Get() == nullptr) return false;
  const Device& device = *item.GetDevice();
  return device.GetDeviceType().find("SPTI") != std::string::npos &&
         (device.GetTargetName().empty() || !device.GetParent().empty());
}

}  // namespace

bool ConsoleTreeDataItem::IsSame(const ConsoleTreeDataItem& other) const {
  return HasRecord() && other.HasRecord() && item.Get() != nullptr && item->IsEqual(other.item);
}

// Only the objects are made here, their windows follow in Create. The pointers are thus set for
// the view's whole life, and OnSize can ask tree_ whether its window exists instead of testing for
// null.
ConsoleTreeView::ConsoleTreeView()
    : images_(std::make_unique<ui::ImageManager>()),
      tree_(std::make_unique<LVConsoleTreeCtrl>()),
      tip_(std::make_unique<ui::TipWindow>()) {}

ConsoleTreeView::~ConsoleTreeView() {
  // The rows go before the data items that point to them.
  tip_.reset();
  tree_.reset();
  records_.clear();
}

// The view's own window has to come first, because the tree control and the tip window are created
// as its children.
bool ConsoleTreeView::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!Window::Create(parent, id, "ConsoleTreeView", "", rect, ui::style::kVisible)) return false;
  const ui::Size size = GetClientSize();
  if (!tree_->Create(this, kTreeControlId, "", ui::Rect{0, 0, size.width, size.height})) return false;
  tree_->ShowHeader(false);
  // The one column fills the view (it follows the view's width, see OnSize).
  ui::ReportColumn column;
  column.width = size.width;
  column.tree_column = true;
  tree_->AddColumn(column);
  tree_->SetRowHeight(kRowHeight);
  tree_->SetBackgroundColor(kTreeBackground);
  tree_->SetImageManager(images_.get());
  // The glyph images are stored under their resource numbers, the same numbers SetTreeGlyphs hands
  // to the control next.
  for (const uint32_t glyph : {kCollapsedGlyph, kExpandedGlyph}) images_->SetIcon(glyph, ui::ResourceIcons().Get(glyph, kGlyphSize));
  tree_->SetTreeGlyphs(kCollapsedGlyph, kExpandedGlyph);
  // The selected row is recognised by comparing row pointers, since the hook is given a row and
  // not its number. Rows without a record keep the look they came with; a selected row gets black
  // text with and without the focus, and only its background differs.
  tree_->SetPaintHook([this](const ui::ReportRow& row, int, ui::ReportCellLook& look) {
    if (row.record == nullptr) return;
    for (int selected : tree_->GetSelectedRows()) {
      if (tree_->GetRow(selected) == &row) {
        look.background = tree_->HasFocus() ? kSelectedFocused : kSelectedUnfocused;
        look.text_color = ui::Color{0, 0, 0};
      }
    }
  });
  tip_->Create(this);
  tip_->Hide();
  tree_->SetPointerMoveHook([this](ui::Point point) { ShowItemTooltip(point); });
  // A result handed to its item changed the server's lists: its rows follow them.
  HandleConsoleRefreshMessages(
      *this, [this] { return GetSelectedItem(); },
      [this](const SharedPtr<SnapinItem>& item) { UpdateServer(item->GetHostID()); });
  return true;
}

// The width is saved in the view options even while the tree control has no window yet; the
// control and its single column follow only once it has one.
void ConsoleTreeView::OnSize(int width, int height) {
  if (tree_->IsCreated()) {
    tree_->Move(ui::Rect{0, 0, width, height});
    tree_->SetColumnWidth(0, width);
  }
  GetConfigurationManager().GetViewOptions().SetTreeWidth(width);
}

void ConsoleTreeView::SetSelectionChangedHandler(
    std::function<void(const SharedPtr<SnapinItem>&, const SharedPtr<SnapinItem>&)> handler) {
  selectionChanged_ = std::move(handler);
}

// Notifications of other controls go to the base class. For the tree control, selection and
// expansion changes count as handled with result 0, while a double click or a key reports through
// result whether it was used up.
bool ConsoleTreeView::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from != kTreeControlId) return Window::OnNotify(header, result);
  result = 0;
  // The fields beyond the header are read only in the cases below whose notifications carry them.
  const auto& report = reinterpret_cast<const ui::NotifyReport&>(header);
  switch (header.code) {
    case ui::rn::kSelectionChanged: NotifySelectionChanged(); break;
    case ui::rn::kRightClick: {
      LVConsoleTreeCtrlRecord* record = nullptr;
      // The clicked row takes the focus before its menu opens, so that commands working on the
      // selection meet the same item. For a click outside the rows (row below 0), or when the
      // focus cannot be set, record stays null.
      if (report.row >= 0 && tree_->SetFocusedRow(report.row)) {
        record = static_cast<LVConsoleTreeCtrlRecord*>(tree_->GetRow(report.row)->record);
      }
      OnContextMenu(tree_->ClientToScreen(report.point), record);
      return true;
    }
    case ui::rn::kDoubleClick: result = OnTreeDoubleClick(report.point) ? 1 : 0; return true;
    case ui::rn::kKeyDown: result = OnTreeKeyDown(report.key) ? 1 : 0; return true;
    default: break;
  }
  return header.code == ui::rn::kSelectionChanged || header.code == ui::rn::kRowExpandChanged;
}

// While rebuilding_ is set nothing is recorded either, so the first notification after a rebuild
// is compared with the selection from before it. lastSelected_ is replaced before the handler
// runs, so a selection change made by the handler is compared with the new item. It is replaced
// even when nothing changed, so that it holds the rebuilt item and not the discarded one.
void ConsoleTreeView::NotifySelectionChanged() {
  if (rebuilding_) return;
  const SharedPtr<SnapinItem> current = GetSelectedItem();
  const SharedPtr<SnapinItem> previous = lastSelected_;
  lastSelected_ = current;
  // A rebuild that kept the selection on the same thing (a new item of the same server, target
  // or device) is no change.
  const bool same = current.Get() == nullptr ? previous.Get() == nullptr
                                             : previous.Get() != nullptr && current->IsEqual(previous);
  if (!same && selectionChanged_) selectionChanged_(previous, current);
}

void ConsoleTreeView::Repopulate() { tree_->Populate(); }

// A record below a collapsed parent has no row; it is then left alone and the result is false.
bool ConsoleTreeView::FocusRecord(const LVConsoleTreeCtrlRecord* record) {
  if (record == nullptr) return false;
  const int row = tree_->FindRow(record);
  return row >= 0 && tree_->SetFocusedRow(row);
}

// --- data items and records ---

TreeDataItem ConsoleTreeView::DataItemOf(const ui::ReportRecord* record) const {
  // The result is never a null pointer: null or an unknown record gives a new empty data item,
  // which is why callers read item and HasRecord() without a test. A known record gives the map's
  // own shared object, so a change made through it is seen by later lookups.
  if (record == nullptr) return TreeDataItem(new ConsoleTreeDataItem());
  const auto found = records_.find(record);
  return found != records_.end() ? found->second : TreeDataItem(new ConsoleTreeDataItem());
}

SharedPtr<SnapinItem> ConsoleTreeView::GetItemOfRecord(const ui::ReportRecord* record) const {
  return DataItemOf(record)->item;
}

TreeDataItem ConsoleTreeView::GetSelectedDataItem() const {
  const std::vector<int> selected = tree_->GetSelectedRows();
  if (selected.empty()) return DataItemOf(nullptr);
  const ui::ReportRow* row = tree_->GetRow(selected.front());
  return DataItemOf(row != nullptr ? row->record : nullptr);
}

// Collects the items that may take the selection after a rebuild. The neighbour is the next
// sibling, or the previous one for the last row: of three siblings, position 1 gives the row at 2
// and position 2 gives the row at 1. An only child has no neighbour. When null is returned,
// context is unchanged.
LVConsoleTreeCtrlRecord* ConsoleTreeView::GetSelectionContext(SelectionContext& context) const {
  const std::vector<int> selected = tree_->GetSelectedRows();
  const ui::ReportRow* row = selected.empty() ? nullptr : tree_->GetRow(selected.front());
  if (row == nullptr || row->record == nullptr) return nullptr;
  auto* record = static_cast<LVConsoleTreeCtrlRecord*>(row->record);
  context.selected = GetItemOfRecord(record);
  const std::vector<std::unique_ptr<ui::ReportRow>>& siblings =
      row->parent != nullptr ? row->parent->children : tree_->top_rows();
  const size_t position = static_cast<size_t>(row->position);
  if (position + 1 < siblings.size()) {
    context.neighbour = GetItemOfRecord(siblings[position + 1]->record);
  } else if (position > 0 && siblings.size() > 1) {
    context.neighbour = GetItemOfRecord(siblings[position - 1]->record);
  }
  context.parent = GetItemOfRecord(record->parent());
  return record;
}

// Needs a non-null item. The record belongs to its parent or to the control; the map only points
// to it.
TreeDataItem ConsoleTreeView::InsertItem(LVConsoleTreeCtrlRecord* parent, int kind,
                                         const SharedPtr<SnapinItem>& item) {
  const int image = GetItemImageIndex(item.Get());
  auto owned = std::make_unique<LVConsoleTreeCtrlRecord>(item->GetKind(), kind, item);
  owned->SetTexts(item->GetDisplayName(), item->GetKind() == SnapinItem::kDevice ? DeviceStatusText(*item) : "",
                  image);
  // Taken before the ownership moves on; the record itself stays at the same address, so the
  // pointer remains valid below.
  LVConsoleTreeCtrlRecord* record = owned.get();
  tree_->RegisterRoot(record);
  if (parent != nullptr) {
    parent->AddChild(std::move(owned));
  } else {
    tree_->AddRecord(std::move(owned));
    // Expands whichever row is selected at this moment; without a selection it does nothing.
    ExpandSelectedRow();
  }
  record->BuildMarkup(GetConfigurationManager().GetViewOptions().GetFontName());
  Repopulate();
  TreeDataItem dataItem(new ConsoleTreeDataItem{record, item});
  records_[record] = dataItem;
  return dataItem;
}

// Reads the item held by the record, not the one in the data item, so code that replaces an item
// has to set both. The font name is read again each time, so a changed font shows with the next
// refresh.
void ConsoleTreeView::RefreshRowTexts(LVConsoleTreeCtrlRecord& record) {
  const SharedPtr<SnapinItem>& item = record.item();
  if (item.Get() == nullptr) return;
  record.SetTexts(item->GetDisplayName(), item->GetKind() == SnapinItem::kDevice ? DeviceStatusText(*item) : "",
                  GetItemImageIndex(item.Get()));
  record.BuildMarkup(GetConfigurationManager().GetViewOptions().GetFontName());
}

void ConsoleTreeView::UpdateDataItem(const TreeDataItem& dataItem, bool rebuildChildren) {
  // One population for the whole rebuild, not one per row that comes or goes.
  tree_->BeginUpdate();
  UpdateRecords(dataItem, rebuildChildren);
  tree_->EndUpdate();
}

// Refreshes the row itself and, when asked, replaces everything below it. The given record
// survives, but its child records are new afterwards, so pointers to the old ones must not be
// kept.
void ConsoleTreeView::UpdateRecords(const TreeDataItem& dataItem, bool rebuildChildren) {
  if (dataItem.Get() == nullptr || !dataItem->HasRecord() || dataItem->item.Get() == nullptr) return;
  LVConsoleTreeCtrlRecord* record = dataItem->record;
  RefreshRowTexts(*record);
  if (!rebuildChildren) return;
  std::vector<SharedPtr<SnapinItem>> children;
  // Without children the rows below go from the last to the first. Each child record must have its
  // entry in records_: RemoveDataItem does nothing for an empty data item, and the loop would not
  // end.
  if (dataItem->item->GetChildren(children, 1) == 0) {
    while (record->HasChildren()) RemoveDataItem(DataItemOf(record->children().back().get()));
    return;
  }
  // Remembered before the removal, because the loop below asks IsExist only when a filled row is
  // rebuilt; a first filling shows the listed children without that test.
  const bool hadChildren = record->HasChildren();
  if (hadChildren) {
    // Runs downwards because a removal shifts the later children: three children are visited as 2,
    // 1, 0. The children that no longer exist go here, the remaining ones in RemoveChildRecords.
    for (size_t index = record->children().size(); index-- > 0;) {
      const TreeDataItem child = DataItemOf(record->children()[index].get());
      if (child->item.Get() != nullptr && !child->item->IsExist()) RemoveDataItem(child);
    }
    RemoveChildRecords(dataItem);
  }
  // The rows made so far by kind and identity key, so that the search for a child the list
  // names twice compares a few rows, not every row before it (a server of thousands of
  // targets).
  std::unordered_map<std::string, std::vector<LVConsoleTreeCtrlRecord*>> made;
  for (const SharedPtr<SnapinItem>& child : children) {
    if (child.Get() == nullptr || (hadChildren && !child->IsExist())) continue;
    if (IsHiddenPassThroughDevice(*child)) continue;
    // The line break keeps kind and key apart: kind 1 with key "23" and kind 12 with key "3" would
    // otherwise both read "123". IsEqual still decides within a group, so items that are equal
    // must also have the same kind and identity key, or both would get a row.
    std::vector<LVConsoleTreeCtrlRecord*>& alike =
        made[std::to_string(child->GetKind()).append(1, '\n').append(child->GetIdentityKey())];
    // A child that the list names twice is shown once, holding the later item.
    const auto existing = std::find_if(alike.begin(), alike.end(), [&](LVConsoleTreeCtrlRecord* row) {
      const SharedPtr<SnapinItem> own = GetItemOfRecord(row);
      return own.Get() != nullptr && own->IsEqual(child);
    });
    if (existing != alike.end()) {
      const TreeDataItem same = DataItemOf(*existing);
      // The map's data item and the record each hold the item, and both need the later one:
      // lookups read the first, RefreshRowTexts the second.
      same->item = child;
      (*existing)->SetItem(child);
      UpdateRecords(same, true);
    } else {
      const TreeDataItem inserted = InsertItem(record, child->GetKind(), child);
      // The reference into the map is still valid here, as each recursive call fills a map of its
      // own.
      alike.push_back(inserted->record);
      UpdateRecords(inserted, true);
    }
  }
}

// Works from the deepest rows upwards, so that each record leaves the map before it is destroyed.
// The record pointers in the data items are not reset, so data items of rows below have to be
// looked up again afterwards.
void ConsoleTreeView::RemoveChildRecords(const TreeDataItem& dataItem) {
  if (dataItem.Get() == nullptr || !dataItem->HasRecord()) return;
  LVConsoleTreeCtrlRecord* record = dataItem->record;
  while (record->HasChildren()) {
    const ui::ReportRecord* child = record->children().back().get();
    RemoveChildRecords(DataItemOf(child));
    // The map is keyed by address: an entry left behind could be found for a later record that is
    // given the same address.
    records_.erase(child);
    record->RemoveChild(child);
  }
}

void ConsoleTreeView::RemoveDataItem(const TreeDataItem& dataItem) {
  if (dataItem.Get() == nullptr || !dataItem->HasRecord()) return;
  // Kept alive until the record is gone: the map may hold the last share.
  const TreeDataItem keep = dataItem;
  LVConsoleTreeCtrlRecord* record = keep->record;
  // The register keeps its root records for the view's life: a root row stays.
  if (tree_->IsRegisteredRoot(record)) return;
  RemoveChildRecords(keep);
  records_.erase(record);
  tree_->records().Remove(record);
  // Whoever still holds this data item now sees HasRecord() as false and treats it as not found.
  keep->record = nullptr;
  Repopulate();
}

// Looks at the direct children only, and through records instead of rows, so a child below a
// collapsed row is found too.
LVConsoleTreeCtrlRecord* ConsoleTreeView::FindChildRecord(const ui::ReportRecord* record,
                                                          const SharedPtr<SnapinItem>& item) const {
  if (record == nullptr || item.Get() == nullptr) return nullptr;
  for (const std::unique_ptr<ui::ReportRecord>& child : record->children()) {
    const SharedPtr<SnapinItem> own = GetItemOfRecord(child.get());
    if (own.Get() != nullptr && own->IsEqual(item)) return static_cast<LVConsoleTreeCtrlRecord*>(child.get());
  }
  return nullptr;
}

// Searches depth first: a child is compared before its descendants, and its whole branch before
// the next sibling. The first match wins.
LVConsoleTreeCtrlRecord* ConsoleTreeView::FindRecordRecursive(const ui::ReportRecord* record,
                                                              const SharedPtr<SnapinItem>& item) const {
  if (record == nullptr || item.Get() == nullptr) return nullptr;
  for (const std::unique_ptr<ui::ReportRecord>& child : record->children()) {
    const SharedPtr<SnapinItem> own = GetItemOfRecord(child.get());
    if (own.Get() != nullptr && own->IsEqual(item)) return static_cast<LVConsoleTreeCtrlRecord*>(child.get());
    if (LVConsoleTreeCtrlRecord* below = FindRecordRecursive(child.get(), item)) return below;
  }
  return nullptr;
}

// The candidates are tried in order of preference, each against all shown rows before the next
// one. If the selected item vanished in a rebuild, no row matches first, and the neighbour given
// as second gets the focus. Records below collapsed rows have no row and are not considered.
// Unlike the other lookups, this one also demands IsSameKind.
bool ConsoleTreeView::SelectFirstMatching(const SharedPtr<SnapinItem>& first,
                                          const SharedPtr<SnapinItem>& second,
                                          const SharedPtr<SnapinItem>& third) {
  for (const SharedPtr<SnapinItem>* candidate : {&first, &second, &third}) {
    if (candidate->Get() == nullptr) continue;
    for (int row = 0; row < tree_->GetRowCount(); ++row) {
      const SharedPtr<SnapinItem> own = GetItemOfRecord(tree_->GetRow(row)->record);
      if (own.Get() != nullptr && own->IsEqual(*candidate) && own->IsSameKind(*candidate)) {
        tree_->SetFocusedRow(row);
        Repopulate();
        return true;
      }
    }
  }
  return false;
}

// Keeps items instead of records, because a rebuild destroys the records. Only shown rows are
// visited, so an expanded record below a collapsed one is not remembered. The order from top to
// bottom puts parents before their children, which RestoreExpandedRows depends on.
void ConsoleTreeView::RememberExpandedRows() {
  expandedItems_.clear();
  for (int row = 0; row < tree_->GetRowCount(); ++row) {
    const ui::ReportRow* shown = tree_->GetRow(row);
    if (shown->record != nullptr && shown->record->expanded() && shown->record->HasChildren()) {
      expandedItems_.push_back(GetItemOfRecord(shown->record));
    }
  }
}

// The selected item serves only as a condition: without one, no row is expanded. If a server and a
// target below it were both expanded, the server is opened first, and the population in the next
// round gives the target a row in which it can be found.
void ConsoleTreeView::RestoreExpandedRows(const SharedPtr<SnapinItem>& selected) {
  if (selected.Get() == nullptr) return;
  for (const SharedPtr<SnapinItem>& expanded : expandedItems_) {
    if (expanded.Get() == nullptr) continue;
    // Rows below a row expanded just now have numbers only after the next population.
    Repopulate();
    for (int row = 0; row < tree_->GetRowCount(); ++row) {
      const SharedPtr<SnapinItem> own = GetItemOfRecord(tree_->GetRow(row)->record);
      if (own.Get() != nullptr && own->IsEqual(expanded)) {
        tree_->GetRow(row)->record->SetExpanded(true);
        break;
      }
    }
  }
  Repopulate();
}

// --- the controller's operations ---

std::uint64_t ConsoleTreeView::GetWindowHandle() const { return handle(); }

SharedPtr<SnapinItem> ConsoleTreeView::GetSelectedItem() const { return GetSelectedDataItem()->item; }

SharedPtr<Connection> ConsoleTreeView::GetSelectedConnection() const {
  const SharedPtr<SnapinItem> item = GetSelectedItem();
  return item.Get() != nullptr ? item->GetConnection() : SharedPtr<Connection>();
}

SharedPtr<Device> ConsoleTreeView::GetSelectedDevice() const {
  const SharedPtr<SnapinItem> item = GetSelectedItem();
  return item.Get() != nullptr ? item->GetDevice() : SharedPtr<Device>();
}

HostID ConsoleTreeView::GetSelectedHostID() const {
  const SharedPtr<Connection> connection = GetSelectedConnection();
  return connection.Get() != nullptr ? connection->GetHostID() : HostID();
}

std::vector<SharedPtr<SnapinItem>> ConsoleTreeView::GetSelectedTargetsAndDevices() const {
  std::vector<SharedPtr<SnapinItem>> selected;
  const SharedPtr<SnapinItem> item = GetSelectedItem();
  if (item.Get() != nullptr && (item->GetKind() == SnapinItem::kTarget || item->GetKind() == SnapinItem::kTargetGroup ||
                                item->GetKind() == SnapinItem::kDevice)) {
    selected.push_back(item);
  }
  return selected;
}

void ConsoleTreeView::SendKeyActionToSelection(int action) {
  const SharedPtr<SnapinItem> item = GetSelectedItem();
  if (item.Get() != nullptr) item->OnKeyAction(action);
}

// Only a direct child can be selected, and only while the selected row is expanded; otherwise the
// child has no row and the selection stays.
void ConsoleTreeView::SelectChildItem(const SharedPtr<SnapinItem>& item) {
  const TreeDataItem selected = GetSelectedDataItem();
  if (selected->HasRecord()) FocusRecord(FindChildRecord(selected->record, item));
}

// Does not populate the rows itself; InsertItem does so after its call.
void ConsoleTreeView::ExpandSelectedRow() {
  const TreeDataItem selected = GetSelectedDataItem();
  if (!selected->HasRecord()) return;
  FocusRecord(selected->record);
  selected->record->SetExpanded(true);
}

void ConsoleTreeView::Localize() {
  tree_->BeginUpdate();
  // Goes through the map instead of the rows, so records below collapsed rows are translated too.
  // The item is localized before its row is refreshed, because the refresh reads the display name
  // from it.
  for (auto& [record, dataItem] : records_) {
    if (dataItem->item.Get() == nullptr) continue;
    dataItem->item->Localize(0);
    RefreshRowTexts(*dataItem->record);
  }
  tree_->EndUpdate();
  Repopulate();
}
