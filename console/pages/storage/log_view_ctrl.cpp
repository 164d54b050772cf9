#include "console/pages/storage/log_view_ctrl.h"

#include "console/controller/console_views.h"
#include "platform/ui/window/messages.h"

bool LogViewCtrl::Create(ui::Window* parent) {
  if (!CXTPSyntaxEditCtrlEx::Create(parent, kChildId, ui::Rect{})) return false;
  // A log line wider than the window is read by scrolling sideways.
  ShowHorizontalScrollBar(true);
  return true;
}

void LogViewCtrl::Localize() {
  if (!findDialog().IsCreated()) return;
  const ui::FindSettings settings = findDialog().GetSettings();
  findDialog().Destroy();
  ShowFindDialog();
  findDialog().SetSettings(settings);
}

void LogViewCtrl::OnMainWindowShow(int command) {
  CSyntaxEditFindDialog& dialog = findDialog();
  // IsShown stays set until the user closes the dialog, also while it is hidden with the window.
  if (!dialog.IsCreated() || !dialog.IsShown()) return;
  if (command == IConsoleNotificationView::kMainWindowHidden && dialog.IsVisible()) {
    dialog.HideDialog();
  } else if (command == IConsoleNotificationView::kMainWindowShown && !dialog.IsVisible()) {
    dialog.ShowDialog();
  }
}

void LogViewCtrl::CloseFindDialog() {
  if (findDialog().IsCreated() && findDialog().IsShown()) findDialog().Post(ui::msg::kClose);
}
