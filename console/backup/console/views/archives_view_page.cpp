/*
 * Stacks an archives list over a properties view and links them: the page is the list's
 * controller, so each selection event passes its item on to the properties. Sizes are recomputed
 * whenever the window is resized.
 */
#include "console/backup/console/views/archives_view_page.h"

// Destroy runs here because both controls are members and still exist during the destructor's
// body.
ArchivesViewPage::~ArchivesViewPage() { Destroy(); }

bool ArchivesViewPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, 0, "ArchivesViewPage", "", ui::Rect::FromSize(0, 0, 100, 100),
                          ui::style::kVisible)) {
    return false;
  }
  if (!list_.Create(this, kListId, ui::Rect::FromSize(0, 0, 100, 66)) ||
      !properties_.Create(this, kPropertiesId, ui::Rect::FromSize(0, 66, 100, 34))) {
    return false;
  }
  list_.SetController(this);
  Layout();
  return true;
}

void ArchivesViewPage::Localize() {
  list_.Localize();
  properties_.Localize();
}

void ArchivesViewPage::OnControlEvent(int code, const SharedPtr<SnapinItem>& item) {
  if (code == kSelectionChanged) properties_.ShowArchive(item);
}

intptr_t ArchivesViewPage::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const intptr_t result = ui::Window::WindowProc(message, wparam, lparam);
  if (message == ui::msg::kSize) Layout();
  return result;
}

void ArchivesViewPage::Layout() {
  // A size message can arrive while the window is being created, before the controls exist.
  if (!list_.IsCreated() || !properties_.IsCreated()) return;
  const ui::Size size = GetClientSize();
  // The lower part takes the remainder, so rounding leaves no gap: a height of 100 splits into 66
  // and 34.
  const int listHeight = size.height * 2 / 3;
  list_.Move(ui::Rect::FromSize(0, 0, size.width, listHeight));
  properties_.Move(ui::Rect::FromSize(0, listHeight, size.width, size.height - listHeight));
}
