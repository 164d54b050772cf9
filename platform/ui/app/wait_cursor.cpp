#include "platform/ui/app/wait_cursor.h"

#include <QApplication>
#include <QCursor>

namespace ui {

namespace {
// The wait cursors begun by this layer, so that an end never takes away another's cursor.
int g_shown = 0;
}  // namespace

WaitCursor::WaitCursor() { BeginWaitCursor(); }

WaitCursor::~WaitCursor() { EndWaitCursor(); }

void BeginWaitCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ++g_shown;
}

void EndWaitCursor() {
  if (g_shown == 0) return;
  --g_shown;
  QApplication::restoreOverrideCursor();
}

bool IsWaitCursorShown() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

}  // namespace ui
