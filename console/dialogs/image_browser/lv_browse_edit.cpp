/*
 * Shows a server path in a disabled text box and lets the user change it through a button that
 * runs the remote image browser. Create builds the window and its two children and then lays them
 * out through OnSize. A click arrives in OnCommand and goes to Browse, which asks the front
 * controller for a path on the connection's server and writes it into the box. The connection is
 * held from Create until the window is destroyed.
 */
#include "console/dialogs/image_browser/lv_browse_edit.h"

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/services/log_manager.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/notifications.h"

LVBrowseEdit::LVBrowseEdit() : edit_(std::make_unique<ui::Edit>()), button_(std::make_unique<ui::Button>()) {}

LVBrowseEdit::~LVBrowseEdit() = default;

bool LVBrowseEdit::Create(ui::Window* parent, const ui::Rect& rect, int id,
                          SharedPtr<Connection> connection) {
  connection_ = std::move(connection);
  if (!ui::Window::Create(parent, id, "LVBrowseEdit", "LVBrowseEdit", rect, ui::style::kVisible)) return false;
  const ui::Size client = GetClientSize();
  // The rectangles are only placeholders; the OnSize call below gives both children their real
  // places.
  if (!edit_->Create(this, kEditId, "", {1, 1, 1, 1}, ui::cs::kBorder | ui::cs::kDisabled) ||
      !button_->Create(this, kButtonId, "...", {0, 0, 0, 0}, ui::cs::kTabStop)) {
    return false;
  }
  OnSize(client.width, client.height);
  return true;
}

std::string LVBrowseEdit::GetText() const { return edit_->GetText(); }

void LVBrowseEdit::SetText(std::string_view text) { edit_->SetText(text); }

void LVBrowseEdit::OnSize(int width, int height) {
  ui::Window::OnSize(width, height);
  // A size message can come while the window itself is being created, before the children exist.
  if (!button_->IsCreated()) return;
  // At a width of 200 the button spans 180 to 200 and the box 1 to 176, which leaves a gap of four
  // between them.
  button_->Move({width - kButtonWidth, 1, width, height});
  edit_->Move({1, 1, width - 24, height + 1});
}

intptr_t LVBrowseEdit::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The box is disabled and can't take the focus, so the button gets it.
  if (message == ui::msg::kSetFocus && button_->IsCreated()) {
    button_->SetFocus();
    return 0;
  }
  return ui::Window::WindowProc(message, wparam, lparam);
}

bool LVBrowseEdit::OnCommand(int id, int code, ui::Window* control) {
  if (id == kButtonId && code == ui::cmd::kButtonClicked) {
    Browse();
    return true;
  }
  return ui::Window::OnCommand(id, code, control);
}

void LVBrowseEdit::Browse() {
  ConsoleFrontController* controller = GetFrontController();
  if (connection_.Get() == nullptr || controller == nullptr) {
    GetLogManager().LogError(0, "LVBrowseEdit>>OnBtnClicked failed! m_connection = NULL");
    return;
  }
  const std::string path = controller->BrowseServerImage(connection_->GetHostID(), 0);
  // An empty path means nothing was chosen, and the old text stays.
  if (!path.empty()) SetText(path);
}

void LVBrowseEdit::OnDestroy() {
  // Released with the window, not with the object; Browse then finds no connection and only logs.
  connection_.Release();
  ui::Window::OnDestroy();
}
