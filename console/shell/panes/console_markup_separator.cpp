/*
 * Fills its window with one grey box, on creation and on each later Render that no suspension
 * holds back.
 */
#include "console/shell/panes/console_markup_separator.h"

bool ConsoleMarkupSeparator::Create(uint32_t style, const ui::Rect& rect, ui::Window* parent, int id) {
  if (!MarkupStatic::Create(parent, id, rect, style)) return false;
  Render();
  return true;
}

void ConsoleMarkupSeparator::Render() {
  if (!IsCreated() || suspended_) return;
  SetMarkupText("<Border Padding='0' BorderThickness='0' Background='#aaaaaa'></Border>");
}

// Suspensions do not nest: one EndUpdate ends several BeginUpdate calls.
void ConsoleMarkupSeparator::EndUpdate() {
  if (!suspended_) return;
  suspended_ = false;
  Render();
}
