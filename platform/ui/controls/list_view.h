#pragma once

// A list view in report form: columns with a header, rows of texts, optional check boxes, row
// states with the item-changing and item-changed notifications, the selection mark, and rows
// that carry their own colours, and rows with an icon from an image manager.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/ui/images/image.h"

#include "platform/ui/controls/control.h"
#include "platform/ui/controls/header_style.h"
#include "platform/ui/window/color.h"

class QVariant;

namespace ui {

class ImageManager;

// Contract as Control. Every change of a row's state (selection, focus, check), whether the
// user clicks or the program calls SetItemState / SetCheck, goes the same road: the parent gets
// nm::kListItemChanging (NotifyListView), may refuse it by answering 1, and otherwise gets
// nm::kListItemChanged after the change. A click on a column header sends the parent
// nm::kHeaderItemClick (NotifyHeaderClick, id_from the header's id: 0 unless SetHeaderId) and then
// nm::kListColumnClick. A right press, or the menu key, sends nm::kRightClick (NotifyListView:
// the row under the point, the point in client pixels; x -1 for the menu key); every key press
// sends nm::kListKeyDown after the list's own handling. Rows count from 0; -1 means none.
class ListView : public Control {
 public:
  enum class Align { kLeft, kCenter, kRight };

  ListView() = default;

  int InsertColumn(int index, std::string_view text, int width, Align align = Align::kLeft);
  bool DeleteColumn(int index);
  int GetColumnCount() const;
  bool SetColumnWidth(int index, int width);
  int GetColumnWidth(int index) const;
  // A column whose width the user cannot drag (a hidden column of 0 pixels stays hidden); the
  // program's SetColumnWidth still applies. False when there is no such column.
  bool SetColumnFixedWidth(int index, bool fixed);
  bool IsColumnFixedWidth(int index) const;
  std::string GetColumnText(int index) const;
  // False when there is no such column.
  bool SetColumnText(int index, std::string_view text);

  // Inserts a row (index -1 or past the end: at the end), with icon `image` of the image list
  // (kNoImage: none); returns its index.
  static constexpr int kNoImage = -1;
  int InsertItem(int index, std::string_view text, int image = kNoImage);
  bool SetItemText(int item, int sub_item, std::string_view text);
  std::string GetItemText(int item, int sub_item) const;
  // The cell shows a progress bar of `percent` (0 to 100; more is 100) with the percentage on it
  // instead of its text, which stays what GetItemText reads; a negative one takes the bar away.
  // False when the cell does not exist.
  bool SetItemProgress(int item, int sub_item, int percent);
  // The cell's progress, -1 when it shows none.
  int GetItemProgress(int item, int sub_item) const;
  bool DeleteItem(int item);
  void DeleteAllItems();
  int GetItemCount() const;
  bool SetItemData(int item, uintptr_t data);
  uintptr_t GetItemData(int item) const;

  // State bits of lvis (selected, focused, the check state image).
  uint32_t GetItemState(int item, uint32_t mask) const;
  // Changes the bits of `mask` to those of `state` for one row (item -1: every row), through
  // the notifications above. False when the row does not exist or the parent refused.
  bool SetItemState(int item, uint32_t state, uint32_t mask);
  bool GetCheck(int item) const;
  bool SetCheck(int item, bool checked);

  int GetSelectedCount() const;
  // The first selected row after `after` (-1: from the start), or -1.
  int GetNextSelectedItem(int after) const;

  // The selection mark: the row that anchors the selection; -1 when none. SetSelectionMark
  // returns the previous mark.
  int GetSelectionMark() const;
  int SetSelectionMark(int item);

  // Rows with colours of their own (the console greys out rows that cannot be chosen).
  bool SetRowColors(int item, Color text, Color background);
  bool HasRowColors(int item) const;
  void ClearRowColors(int item);

  bool EnsureVisible(int item);

  // What lies under a point of the client area: the row (-1 none) and whether the point is on
  // the row's cells (its icon or labels), not on the blank right of the last column.
  struct HitInfo {
    int item = -1;
    bool on_item = false;
  };
  HitInfo HitTest(Point client) const;
  // The rectangle of the row's first cell in client pixels; empty for no such row.
  Rect GetItemRect(int item) const;
  // Orders the rows by the texts of `column`, stably; rows keep their data, icons and states.
  void SortItems(int column, bool ascending);

  // The icons of the rows: icon ids of `images` (kept by the caller while the list uses it; null
  // for none), drawn at `size` pixels before the first column's text.
  void SetImageList(const ImageManager* images, int size = 16);
  bool SetItemImage(int item, int image);
  int GetItemImage(int item) const;

  // A picture in front of a column's caption (a null picture removes it).
  bool SetColumnImage(int column, const Image& image);
  Image GetColumnImage(int column) const;
  // The id the header's notices carry (id_from of nm::kHeaderItemClick); 0 until set.
  void SetHeaderId(int id) { header_id_ = id; }
  int GetHeaderId() const { return header_id_; }
  // The header's height in pixels (0 without a header).
  int GetHeaderHeight() const;
  // The header's look; kept for a header made later, shown at once on one that exists.
  void SetHeaderStyle(HeaderStyle style);
  HeaderStyle GetHeaderStyle() const { return header_style_; }
  // The header's sort arrow: on `column` (-1: none) pointing up for ascending. It changes no row.
  void SetSortArrow(int column, bool ascending);
  int GetSortArrowColumn() const;
  bool IsSortArrowAscending() const;
  // Runs on every left press on the header, with the point in the header's pixels, before the
  // header's own handling; returning true takes the press (no column click follows). Null: none.
  void SetHeaderPressHandler(std::function<bool(Point)> handler);

  // What a user's click does: on a row (plain, or with the toggle key of multiple selection),
  // on a row's check box, and on a column header. For the console's tests and scripts.
  void ClickRow(int item, bool toggle = false);
  void ClickCheckBox(int item);
  void ClickHeader(int column);
  // A press and release on the header at `point` (the header's pixels).
  void ClickHeaderAt(Point point);
  // The context-menu key: nm::kRightClick with x -1.
  void PressMenuKey();

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "SysListView32"; }
  // A row's state changed, after the parent had its notice: for a list that follows its own
  // selection, so the parent's handlers of the notice keep theirs.
  virtual void OnItemStateChanged(const NotifyListView& /*notice*/) {}

 private:
  friend class ListViewWidget;
  friend class ListViewRow;
  friend class HeaderPressFilter;
  // A click on a row, as the widget reports it.
  void UserSelect(int item, bool toggle);
  // nm::kRightClick for the row at `client` (x -1: the menu key).
  void NotifyRightClick(Point client);
  void NotifyKeyDown(uint32_t key, bool repeated);
  // The picture of a row's icon id as the widget draws it (empty without one).
  QVariant IconOf(const QVariant& image) const;
  // The one road of every state change (see the class comment).
  bool ChangeItemState(int item, uint32_t state, uint32_t mask);
  void ApplyState(int item, uint32_t state);
  bool applying_ = false;
  int selection_mark_ = -1;
  const ImageManager* images_ = nullptr;
  int image_size_ = 16;
  std::map<int, Image> column_images_;
  std::function<bool(Point)> header_press_;
  HeaderStyle header_style_ = HeaderStyle::kFlat;
  int header_id_ = 0;
};

}  // namespace ui
