#pragma once

#include "console/pages/storage/syntax_edit_ctrl_ex.h"
#include "console/services/localization/localizable.h"

// The log viewer the log pages embed: created as child 2023 with a horizontal scroll bar that
// shows while a line is wider than the window, and
// re-created find dialog after a language change (same text, direction and options), so that
// the dialog's captions follow the language. Its find dialog, a window of its own, leaves the
// screen with the main window and comes back with it.
class LogViewCtrl : public CXTPSyntaxEditCtrlEx, public ILocalizable {
 public:
  static constexpr int kChildId = 2023;

  using CXTPSyntaxEditCtrlEx::Create;
  bool Create(ui::Window* parent);
  void Localize() override;

  // The main window went into the tray (IConsoleNotificationView::kMainWindowHidden): a find
  // dialog on the screen is hidden. It came back (kMainWindowShown): a dialog hidden so, and not
  // closed by the user since, shows again.
  void OnMainWindowShow(int command);
  // Closes a find dialog the user has open (as its close box does), by a posted message.
  void CloseFindDialog();
};
