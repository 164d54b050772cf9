#pragma once

// A list box of text items, single or (cs::kMultiSelect) multiple selection; or of items its
// owner draws (cs::kOwnerDrawFixed: one height for all, cs::kOwnerDrawVariable: each measured).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/controls/control.h"
#include "platform/ui/controls/owner_draw.h"

namespace ui {

// Contract as Control. Indexes count from 0; kError (-1) for none or a bad index. The user's
// selection changes report cmd::kListBoxSelChange and double clicks
// cmd::kListBoxDoubleClick; changes through these functions report nothing.
//
// Owner-drawn: every shown item is drawn by DrawItem (the item's rectangle in client pixels, its
// state ods::kSelected, ods::kFocus, ods::kDisabled, its data). An item's height comes from
// MeasureItem when it is inserted (for a fixed list, once, for the first item) or from
// SetItemHeight. Each item removed (DeleteString, ResetContent) goes through
// DeleteItem first, with its data. A left press reaches WindowProc as msg::kLButtonDown after the
// list has handled it (the selection already made).
class ListBox : public Control {
 public:
  static constexpr int kError = -1;

  ListBox() = default;

  int AddString(std::string_view text);
  int InsertString(int index, std::string_view text);
  // An item without text whose data is `data` (index -1: at the end), as an owner-drawn list
  // without strings takes it; measured with that data. Returns the index.
  int InsertItem(int index, uintptr_t data);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  std::string GetItemText(int index) const;
  bool SetItemData(int index, uintptr_t data);
  uintptr_t GetItemData(int index) const;
  int FindStringExact(int start_after, std::string_view text) const;

  // Single selection.
  int GetCurSel() const;
  int SetCurSel(int index);
  // Multiple selection (also valid for single selection).
  bool GetSel(int index) const;
  bool SetSel(int index, bool selected);
  std::vector<int> GetSelItems() const;

  // Owner-drawn lists: the item's height and its rectangle in client pixels (empty when it is
  // not shown or does not exist).
  bool SetItemHeight(int index, int height);
  int GetItemHeight(int index) const;
  Rect GetItemRect(int index) const;

  // The owner-draw calls; the defaults send the record to the parent (see owner_draw.h).
  virtual void DrawItem(DrawItemInfo& item);
  virtual void MeasureItem(MeasureItemInfo& item);
  virtual void DeleteItem(DeleteItemInfo& item);

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "ListBox"; }

 private:
  bool owner_drawn() const;
  // Measures item `index` (owner-drawn lists) and keeps the height it gives.
  void Measure(int index);
  // DeleteItem for every item in [first, last].
  void ReportDeleted(int first, int last);
  bool programmatic_ = false;
  int fixed_height_ = 0;
};

}  // namespace ui
