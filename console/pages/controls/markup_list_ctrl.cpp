#include "console/pages/controls/markup_list_ctrl.h"

#include <algorithm>

#include "platform/ui/markup/types.h"
#include "platform/ui/window/mouse_messages.h"

namespace {

constexpr ui::Color kWindowColour{255, 255, 255};

}  // namespace

MARKUP_LISTITEM::MARKUP_LISTITEM(const ui::markup::MarkupContext& context) : document_(context) {}

void MARKUP_LISTITEM::SetMarkup(std::string_view markup) { document_.SetMarkup(markup); }

CMarkupListCtrl::CMarkupListCtrl() : entries_(new std::vector<SharedPtr<MARKUP_LISTITEM>>()) {}

CMarkupListCtrl::~CMarkupListCtrl() { Destroy(); }

bool CMarkupListCtrl::Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style) {
  return ui::ListBox::Create(parent, id, "", rect, style | ui::cs::kOwnerDrawVariable | ui::cs::kTabStop);
}

void CMarkupListCtrl::ResetContent() {
  entries_->clear();
  ui::ListBox::ResetContent();
}

int CMarkupListCtrl::InsertItem(int index, const SharedPtr<MARKUP_LISTITEM>& entry) {
  if (entry.Get() == nullptr) return kError;
  const int count = static_cast<int>(entries_->size());
  const int at = index < 0 || index > count ? count : index;
  // The entry is in the array before the list box measures the new item.
  entries_->insert(entries_->begin() + at, entry);
  const int inserted = ui::ListBox::InsertItem(at, reinterpret_cast<uintptr_t>(entry.Get()));
  if (inserted == kError) entries_->erase(entries_->begin() + at);
  return inserted;
}

SharedPtr<MARKUP_LISTITEM> CMarkupListCtrl::GetItem(int index) const {
  if (index < 0 || index >= static_cast<int>(entries_->size())) return {};
  return (*entries_)[static_cast<size_t>(index)];
}

int CMarkupListCtrl::EntryHeight(MARKUP_LISTITEM& entry, int default_height) const {
  if (entry.element() == nullptr) return default_height;
  const ui::Size client = GetClientSize();
  return entry.document().Measure({std::max(client.width, 0), std::max(client.height, 0)}).height;
}

void CMarkupListCtrl::MeasureItem(ui::MeasureItemInfo& item) {
  auto* entry = reinterpret_cast<MARKUP_LISTITEM*>(item.item_data);
  if (entry != nullptr) item.height = EntryHeight(*entry, item.height);
}

void CMarkupListCtrl::DrawItem(ui::DrawItemInfo& item) {
  auto* entry = reinterpret_cast<MARKUP_LISTITEM*>(item.item_data);
  if (entry == nullptr || entry->element() == nullptr || item.surface == nullptr || item.item < 0) return;
  if ((item.action & (ui::oda::kDrawEntire | ui::oda::kSelect)) == 0) return;
  const bool selected = (item.state & ui::ods::kSelected) != 0 && entry->IsSelectable();
  item.surface->FillRect(item.rect, selected ? kSelectedBackground : kWindowColour);
  entry->document().Layout(item.rect);
  entry->document().Paint(*item.surface, item.rect);
}

void CMarkupListCtrl::DeleteItem(ui::DeleteItemInfo& item) {
  const auto* deleted = reinterpret_cast<const MARKUP_LISTITEM*>(item.item_data);
  std::erase_if(*entries_, [deleted](const SharedPtr<MARKUP_LISTITEM>& entry) { return entry.Get() == deleted; });
  ui::ListBox::DeleteItem(item);
}

void CMarkupListCtrl::OnSize(int width, int height) {
  ui::ListBox::OnSize(width, height);
  for (int i = 0; i < GetCount(); ++i) {
    auto* entry = reinterpret_cast<MARKUP_LISTITEM*>(GetItemData(i));
    if (entry != nullptr && entry->element() != nullptr) SetItemHeight(i, EntryHeight(*entry, GetItemHeight(i)));
  }
}

intptr_t CMarkupListCtrl::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const intptr_t result = ui::ListBox::WindowProc(message, wparam, lparam);
  if (message == ui::msg::kLButtonDown) {
    const SharedPtr<MARKUP_LISTITEM> chosen = GetItem(GetCurSel());
    if (chosen.Get() != nullptr && !chosen->IsSelectable()) SetCurSel(kError);
  }
  return result;
}
