#pragma once

// The syntax editor: a text editor of rows with a caret, a selection and a top visible row,
// addressed by row and column, so that a viewer can keep a sliding window of a large file's
// lines in it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/controls/control.h"

namespace ui {

// A row-and-column position; both count from 1. Columns count the bytes of the row's UTF-8
// text.
struct TextPosition {
  int row = 1;
  int column = 1;
  bool operator==(const TextPosition&) const = default;
};

// Contract as Control. Rows hold their text without the line end; an empty editor has one
// empty row, as every editor does. The program's changes work in read-only mode too (read-only
// stops the user only) and never enter the undo history. Every move of the caret or the
// selection by the user sends the parent msg::kCommand with kSelectionChanged. UI thread.
class SyntaxEdit : public Control {
 public:
  // The code of msg::kCommand that reports a caret or selection change by the user.
  static constexpr int kSelectionChanged = 0x8001;

  SyntaxEdit() = default;
  ~SyntaxEdit() override;

  void SetReadOnly(bool read_only);
  bool IsReadOnly() const;
  // Shows or hides the editor's own vertical scroll bar (a viewer that scrolls a window of a
  // file brings its own).
  void ShowVerticalScrollBar(bool show);
  // Shown, the horizontal bar spans the widest row shown so far and appears while a row is wider
  // than the window.
  void ShowHorizontalScrollBar(bool show);
  bool IsHorizontalScrollBarVisible() const;

  std::string GetText() const override;
  void SetText(std::string_view text) override;

  int GetRowCount() const;
  // The row's text; empty for a row that does not exist.
  std::string GetRowText(int row) const;
  // Appends a row after the last one (an empty editor's one empty row is replaced).
  void AppendRow(std::string_view text);
  // Inserts a row before `row` (GetRowCount() + 1: at the end); false for a bad row.
  bool InsertRow(int row, std::string_view text);
  bool RemoveRow(int row);
  void RemoveAllRows();

  TextPosition GetCaret() const;
  // Clamped to the text.
  void SetCaret(TextPosition position);
  // Selects from `from` up to `to` (the caret ends at `to`).
  void Select(TextPosition from, TextPosition to);
  std::string GetSelectedText() const;
  bool HasSelection() const;
  void ClearSelection();

  // The first row shown, and how many whole rows the window shows.
  int GetTopRow() const;
  void SetTopRow(int row);
  int GetVisibleRowCount() const;

  // A key press (vk:: code, whether Ctrl is held) and a wheel turn (notches, positive away from
  // the user) reach these first; true when they handled it, so the editor's own handling does
  // not run. A viewer that pages a file in and out overrides them.
  virtual bool OnKeyDown(uint32_t key, bool ctrl);
  virtual bool OnMouseWheel(int notches);
  // A press of the right button at `client` (the editor's client pixels); true when the
  // override handled it (a context menu of its own), which also keeps the editor's menu away.
  virtual bool OnRightButtonDown(Point client);

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "SyntaxEdit"; }

 private:
  template <typename F>
  void Changing(F change);
};

}  // namespace ui
