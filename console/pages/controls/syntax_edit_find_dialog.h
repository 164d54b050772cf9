#pragma once

#include "platform/ui/syntax_edit/find_dialog.h"

namespace ui {
class Window;
}

// The search of a log view, which the find dialog hands its buttons to: the view searches its
// log (also the part still in the file) and keeps the search history.
class ILogViewSearch {
 public:
  virtual ~ILogViewSearch() = default;
  // Finds the next match of `settings` from the current one on.
  virtual void FindNext(const ui::FindSettings& settings) = 0;
  // Forgets the current search, so that the next one starts anew.
  virtual void ResetSearch() = 0;
};

// The modeless Find dialog of the console's log viewers: its text box offers the earlier search
// texts of the history "LogViewFindText" (without empty ones), it opens at the top-right corner
// of its owner (the log view's editor) wherever that is, and it hands Find Next to the owner's
// search and Close (or Esc, or the close box) to the owner's reset. The owner and the search
// outlive the dialog. UI thread.
class CSyntaxEditFindDialog : public ui::FindDialog {
 public:
  static constexpr char kHistoryName[] = "LogViewFindText";

  CSyntaxEditFindDialog(ui::Window& owner, ILogViewSearch& search);
  ~CSyntaxEditFindDialog() override;

  // Makes the dialog's window, hidden, owned by the owner's top-level window.
  bool Create();
  // Refills the text box from the history, keeping the text being entered; the log view calls
  // it after each search, once it has added the searched text to the history.
  void FillHistory();
  bool IsShown() const { return shown_; }

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnClose() override;
  void OnShowWindow(bool shown) override;

 private:
  void OnCancel();

  ui::Window& owner_;
  ILogViewSearch& search_;
  bool shown_ = false;
};
