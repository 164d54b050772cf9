#pragma once

// A combo box: a drop-down list with an edit field, or (cs::kDropDownList) without one. The
// closed box is one line high; the height it was laid out with is the height of the box with
// its list dropped down (as a dialog template gives it).

#include <cstdint>
#include <string>

#include "platform/ui/controls/control.h"
#include "platform/ui/images/image.h"

namespace ui {

// Contract as Control. Indexes count from 0; -1 means none (kError where the platform answers
// an error). The user's choice reports cmd::kComboSelChange, typing in the edit field
// cmd::kComboEditChange, opening and closing the list cmd::kComboDropDown and
// cmd::kComboCloseUp, focus cmd::kComboSetFocus and cmd::kComboKillFocus. Changes made through
// these functions report nothing.
class ComboBox : public Control {
 public:
  static constexpr int kError = -1;

  ComboBox() = default;

  // Adds at the end (or in sorted place with cs::kSort); returns the new item's index.
  int AddString(std::string_view text);
  // Inserts at `index` (-1: at the end); returns the index.
  int InsertString(int index, std::string_view text);
  // Removes an item; returns the remaining count, kError for a bad index.
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  // Selects an item (-1 clears the selection); returns kError for a bad index.
  int SetCurSel(int index);
  std::string GetLBText(int index) const;
  bool SetItemData(int index, uintptr_t data);
  uintptr_t GetItemData(int index) const;
  // The picture shown before an item's text (a null picture: none); false for a bad index.
  bool SetItemImage(int index, const Image& image);
  bool HasItemImage(int index) const;
  // The first item whose text equals `text` ignoring case, searching after `start_after`
  // (-1: from the start); kError when none.
  int FindStringExact(int start_after, std::string_view text) const;
  // Selects the first item that begins with `text` ignoring case; returns it or kError.
  int SelectString(int start_after, std::string_view text);
  // The most characters the edit field takes, typed or pasted (0: no limit of its own); a box
  // without an edit field ignores it.
  void LimitText(int max_chars);
  bool IsDroppedDown() const;
  void ShowDropDown(bool show);
  // The box with its list dropped down, in the parent's client coordinates.
  Rect GetDroppedControlRect() const;
  // The width of the list when it drops down (at least the box's own; 0: the box's width).
  void SetDroppedWidth(int width);
  int GetDroppedWidth() const;
  // Whether the dropped list scrolls sideways to show rows wider than itself.
  void SetHorizontalScroll(bool scroll);
  bool HasHorizontalScroll() const;
  // The available area of the screen that shows the box (the primary screen's before it is
  // shown), in screen coordinates.
  Rect GetMonitorRect() const;

  // The edit field's text, or the selected item's text without an edit field.
  std::string GetText() const override;
  void SetText(std::string_view text) override;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "ComboBox"; }
  Rect ShownRect(const Rect& laid_out, QWidget* widget) const override;

 private:
  bool programmatic_ = false;
  int dropped_width_ = 0;
  bool horizontal_scroll_ = false;
};

}  // namespace ui
