#include "console/pages/storage/log_view_ctrl.h"

bool LogViewCtrl::Create(ui::Window* parent) {
  if (!CXTPSyntaxEditCtrlEx::Create(parent, kChildId, ui::Rect{})) return false;
  ShowHorizontalScrollBar(false);
  return true;
}

void LogViewCtrl::Localize() {
  if (!findDialog().IsCreated()) return;
  const ui::FindSettings settings = findDialog().GetSettings();
  findDialog().Destroy();
  ShowFindDialog();
  findDialog().SetSettings(settings);
}
