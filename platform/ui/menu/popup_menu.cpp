/*
 * Shows a Menu as a modal QMenu and turns the outcome into a command id. Track builds the widgets
 * afresh from the stored copy and blocks in exec. Choose and Dismiss, called meanwhile, leave
 * their answer in the shared State and close the menu, which makes exec return.
 */
#include "platform/ui/menu/popup_menu.h"

#include <QAction>
#include <QMenu>

#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/modal_observer.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

void Fill(QMenu& target, const Menu& source) {
  for (int i = 0; i < source.GetItemCount(); ++i) {
    if (source.IsSeparator(i)) {
      target.addSeparator();
    } else if (const Menu* sub = source.GetSubMenu(i)) {
      Fill(*target.addMenu(QString::fromStdString(source.GetCaption(i))), *sub);
    } else {
      const int id = source.GetItemId(i);
      QAction* action = target.addAction(QString::fromStdString(source.GetCaption(i)));
      action->setData(id);
      action->setEnabled(source.IsEnabledById(id));
      // Only checked commands become checkable; when a click toggles such an action, the source
      // Menu keeps its own state.
      action->setCheckable(source.IsCheckedById(id));
      action->setChecked(source.IsCheckedById(id));
    }
  }
}

}  // namespace

struct PopupMenu::State {
  Menu menu;
  Window* owner = nullptr;
  QMenu* shown = nullptr;
  int chosen = 0;
  Point position;
};

PopupMenu::PopupMenu(const Menu& menu, Window* owner) : state_(std::make_unique<State>()) {
  state_->menu = menu;
  state_->owner = owner;
}

PopupMenu::~PopupMenu() = default;

const Menu& PopupMenu::menu() const { return state_->menu; }

Point PopupMenu::position() const { return state_->position; }

int PopupMenu::Track(Point screen, bool notify_owner) {
  if (!IsUiThread()) {
    int result = 0;
    InvokeOnUiThread([&] { result = Track(screen, notify_owner); });
    return result;
  }
  State& s = *state_;
  QMenu menu(native::OwnerWidgetFor(s.owner));
  Fill(menu, s.menu);
  // Set, with chosen cleared, before the run is announced, so that an observer finds a menu it can
  // answer and no earlier choice.
  s.shown = &menu;
  s.chosen = 0;
  s.position = screen;
  AnnounceModalRun({.popup_menu = this});
  QAction* picked = menu.exec(QPoint(screen.x, screen.y));
  s.shown = nullptr;
  // exec gives null when the menu was closed rather than clicked; chosen then holds what Choose
  // stored, or 0.
  const int chosen = picked != nullptr ? picked->data().toInt() : s.chosen;
  EndModalRun({.popup_menu = this});
  if (chosen != 0 && notify_owner && s.owner != nullptr) {
    s.owner->Send(msg::kCommand, MakeParam(chosen, 0), 0);
  }
  return chosen;
}

bool PopupMenu::Choose(int command_id) {
  State& s = *state_;
  // A missing command is never enabled.
  if (s.shown == nullptr || !s.menu.IsEnabledById(command_id)) return false;
  s.chosen = command_id;
  s.shown->close();
  return true;
}

void PopupMenu::Dismiss() {
  if (state_->shown == nullptr) return;
  state_->chosen = 0;
  state_->shown->close();
}

}  // namespace ui
