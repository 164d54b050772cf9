#pragma once

// A list box of text items, single or (cs::kMultiSelect) multiple selection.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control. Indexes count from 0; kError (-1) for none or a bad index. The user's
// selection changes report cmd::kListBoxSelChange and double clicks
// cmd::kListBoxDoubleClick; changes through these functions report nothing.
class ListBox : public Control {
 public:
  static constexpr int kError = -1;

  ListBox() = default;

  int AddString(std::string_view text);
  int InsertString(int index, std::string_view text);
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

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "ListBox"; }

 private:
  bool programmatic_ = false;
};

}  // namespace ui
