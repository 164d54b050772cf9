/*
 * Builds dialogs from templates on Qt widgets and runs them modally, modeless or as a child of
 * another window. All three ways go through Build, which makes the controls, converts the layout
 * to pixels and sends msg::kInitDialog. Enter, Esc and closing become msg::kCommand on WindowProc,
 * whose default handling reaches OnOK or OnCancel and from there EndDialog. EndDialog stores the
 * result and then goes by the running and modal flags in State: it leaves the Qt loop, destroys
 * the window, or leaves the ending to DoModal.
 */
#include "platform/ui/dialog/dialog.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <charconv>

#include "platform/ui/app/loop_exception_catch.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/button_base.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/controls/radio_button.h"
#include "platform/ui/dialog/control_factory.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/window/modal_observer.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// Enter and Esc become the dialog's commands instead of Qt's accept and reject.
class DialogWidget : public QDialog {
 public:
  // The widget refers to its owner but does not own it. alive_ becomes null when the owner's
  // callback context is destroyed, and the handlers test it before they touch owner_.
  DialogWidget(Dialog& owner, QWidget* parent)
      : QDialog(parent), owner_(owner), alive_(native::CallbackContext(owner)) {}

  // Set for dialogs with a one-pixel frame of their own.
  std::optional<QColor> frame;

  // Qt calls this when the dialog is to be dismissed. The base version is not called, so the
  // window stays open unless the command's handler ends the dialog; an OnCancel that does nothing
  // keeps it open.
  void reject() override {
    if (alive_) SendCommand(id::kCancel);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!alive_) return;
    // Esc with a modifier is not taken here and goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      SendCommand(id::kCancel);
      return;
    }
    // Enter is taken whatever the modifiers, because the keypad's Enter arrives with one. A
    // disabled default button swallows the key, while a default id without a control still sends
    // its command.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      const int default_id = owner_.GetDefID();
      Window* button = owner_.GetDlgItem(default_id);
      if (button != nullptr && !button->IsEnabled()) return;
      SendCommand(default_id);
      return;
    }
    QDialog::keyPressEvent(event);
  }
  // The dialog's activation is its msg::kSetFocus: the platform gives a dialog the focus when
  // it becomes the active window, and a dialog may hand it on from there.
  void changeEvent(QEvent* event) override {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && alive_) owner_.WindowProc(msg::kSetFocus, 0, 0);
  }
  void paintEvent(QPaintEvent* event) override {
    QDialog::paintEvent(event);
    if (!frame) return;
    QPainter painter(this);
    painter.setPen(*frame);
    // A one-pixel pen draws the right and bottom edges just outside the rectangle given. For a 200
    // by 100 widget the rectangle is cut to 199 by 99, which puts those edges on column 199 and
    // row 99, the last visible ones.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  // Sends the same message as a click on the button with this id; the handle is 0 when the dialog
  // has no such control.
  void SendCommand(int id) {
    Window* button = owner_.GetDlgItem(id);
    owner_.WindowProc(msg::kCommand, MakeParam(id, cmd::kButtonClicked),
                      static_cast<intptr_t>(button == nullptr ? 0 : button->handle()));
  }
  Dialog& owner_;
  QPointer<QObject> alive_;
};

}  // namespace

// What the dialog keeps between calls. modal is set from the start of DoModal until its loop is
// over, running only while the Qt loop is entered, and ended from the EndDialog call until the
// next DoModal. The span with modal set but running clear is the building phase, where EndDialog
// must not destroy the window.
struct Dialog::State {
  int template_id = 0;
  std::optional<DialogTemplate> indirect;
  DialogTemplate built;
  DialogBaseUnits units;
  Window* parent = nullptr;
  std::vector<std::unique_ptr<Control>> controls;
  int result = 0;
  bool modal = false;
  bool running = false;
  bool ended = false;
  bool ends_by_itself = false;
  int default_id = 0;
  std::string error;
  Color frame{0x80, 0x80, 0x80};
  std::optional<Color> background;
};

namespace {
// Does nothing without a widget; the colours stay in State and Build applies them later. The frame
// needs a DialogWidget, so a dialog made as a child, which is a plain QWidget, takes the
// background only.
void ApplyColors(QWidget* widget, const std::optional<Color>& background, const Color& frame, bool thin_border) {
  if (widget == nullptr) return;
  if (background) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(background->red, background->green, background->blue));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
  }
  if (auto* dialog = dynamic_cast<DialogWidget*>(widget)) {
    if (thin_border) dialog->frame = QColor(frame.red, frame.green, frame.blue);
    dialog->update();
  }
}
}  // namespace

Dialog::Dialog(int template_id, Window* parent) : state_(std::make_unique<State>()) {
  state_->template_id = template_id;
  state_->parent = parent;
}

Dialog::Dialog(DialogTemplate indirect, Window* parent) : state_(std::make_unique<State>()) {
  state_->template_id = indirect.id;
  state_->indirect = std::move(indirect);
  state_->parent = parent;
}

// Destroys the window while state_ still exists, since WindowProc reads it. Overrides in derived
// classes are no longer reached at this point.
Dialog::~Dialog() { Destroy(); }

// Makes the window and its controls, and returns false with the reason in error when the template
// or a control type is unknown. Success means the dialog was initialised, not that it still
// exists: OnInitDialog may have ended it.
bool Dialog::Build(Window* parent, bool child) {
  state_->error.clear();
  // This is a copy, so the template given to the constructor survives the move into built below
  // and the dialog can be built again.
  std::optional<DialogTemplate> found = state_->indirect;
  if (!found) found = DialogTemplateRegistry::Instance().Find(state_->template_id);
  if (!found) {
    state_->error = "dialog template " + std::to_string(state_->template_id) + " is not registered";
    return false;
  }
  // All the control objects are made before any widget, so an unknown type fails with no
  // half-built window to take down.
  std::vector<std::unique_ptr<Control>> controls;
  for (const ControlTemplate& control : found->controls) {
    auto made = CreateControlOfType(control.type);
    if (!made) {
      state_->error = "dialog template " + std::to_string(found->id) + ", control " + std::to_string(control.id) +
                      ": unknown control type '" + control.type + "'";
      return false;
    }
    controls.push_back(std::move(made));
  }
  state_->built = std::move(*found);
  const DialogTemplate& tmpl = state_->built;
  state_->units = BaseUnitsOfFont(tmpl.font_name, tmpl.font_size);
  const Rect size = DialogUnitsToPixels({0, 0, tmpl.width, tmpl.height}, state_->units);

  QWidget* widget = nullptr;
  if (child) {
    widget = new QWidget(native::ClientOf(*parent));
    widget->move(0, 0);
  } else {
    auto* dialog = new DialogWidget(*this, native::OwnerWidgetFor(parent));
    Qt::WindowFlags flags = Qt::Dialog;
    if ((tmpl.style & (ds::kNoCaption | ds::kThinBorder)) != 0) flags |= Qt::FramelessWindowHint;
    // CustomizeWindowHint drops Qt's default title bar buttons, and the title hint then brings
    // back the title bar alone.
    if ((tmpl.style & ds::kNoCloseBox) != 0) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    dialog->setWindowFlags(flags);
    dialog->setWindowTitle(QString::fromStdString(tmpl.caption));
    widget = dialog;
  }
  // This has to be the font that the base units were taken from; with another one the texts would
  // not fit the rectangles computed from those units.
  QFont font(QString::fromStdString(tmpl.font_name), tmpl.font_size);
  font.setStyleHint(QFont::SansSerif);
  widget->setFont(font);
  widget->setFixedSize(size.Width(), size.Height());
  native::Attach(*this, widget, parent, child ? id() : 0, "#32770");
  ApplyColors(widget, state_->background, state_->frame, (tmpl.style & ds::kThinBorder) != 0);

  // Each control styled cs::kDefault overwrites the id, so the last one wins. A SetDefID made
  // before creation is lost here, while one made in OnInitDialog holds.
  state_->default_id = id::kOk;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlTemplate& control = tmpl.controls[i];
    controls[i]->Create(this, control.id, control.text, DialogUnitsToPixels(control.rect, state_->units), control.style);
    if ((control.style & cs::kDefault) != 0) state_->default_id = control.id;
  }
  state_->controls = std::move(controls);

  // Centres a top-level dialog on its owner's frame, or on the screen without one. For a frame at
  // (100, 100) of 800 by 600, Qt gives the centre (499, 399), and a 300 by 200 dialog goes to
  // (349, 299).
  if (!child) {
    const QWidget* owner = widget->parentWidget();
    const QRect area = owner != nullptr ? owner->frameGeometry() : QApplication::primaryScreen()->availableGeometry();
    widget->move(area.center() - QPoint(size.Width() / 2, size.Height() / 2));
  }
  // Sent last, so that OnInitDialog finds the controls, the default id and the position in place
  // and may change them.
  WindowProc(msg::kInitDialog, 0, 0);
  return true;
}

// Besides a failed build, -1 also answers a dialog that already has a window; last_error() is not
// touched in that case.
int Dialog::DoModal() {
  if (!IsUiThread()) {
    int result = -1;
    InvokeOnUiThread([&] { result = DoModal(); });
    return result;
  }
  if (IsCreated()) return -1;
  state_->modal = true;
  state_->ended = false;
  state_->result = 0;
  if (!Build(state_->parent, false)) {
    state_->modal = false;
    return -1;
  }
  // If OnInitDialog has already called EndDialog, the loop is never entered and observers hear of
  // neither a start nor an end.
  const bool announced = !state_->ended;
  // What the run's work lets out ends the run and is thrown from here once the window is gone:
  // through the toolkit's dialog loop it would leave that loop's state behind.
  LoopExceptionCatch caught([this] { EndDialog(id::kCancel); });
  if (announced) {
    auto* dialog = static_cast<QDialog*>(native::WidgetOf(*this));
    AnnounceModalRun({.dialog = this});
    state_->running = true;
    dialog->exec();
    // Cleared before Destroy, so that the msg::kDestroy branch of WindowProc does not end the loop
    // a second time.
    state_->running = false;
  }
  state_->modal = false;
  const int result = state_->result;
  Destroy();
  if (announced) EndModalRun({.dialog = this});
  // Comes last so that a pending exception leaves only after the window is gone and the announced
  // run has been closed with EndModalRun.
  caught.Rethrow();
  return result;
}

bool Dialog::CreateModeless() {
  if (IsCreated()) return false;
  state_->modal = false;
  if (!Build(state_->parent, false)) return false;
  // OnInitDialog may have called EndDialog, which destroys a modeless dialog at once, so there may
  // be no widget left to show.
  if (IsCreated()) native::WidgetOf(*this)->show();
  return IsCreated();
}

bool Dialog::CreateAsChild(Window* parent, Point origin) {
  // The parent must have its window already, because Build places the new widget inside the
  // parent's client widget.
  if (IsCreated() || parent == nullptr || !parent->IsCreated()) return false;
  state_->parent = parent;
  state_->modal = false;
  if (!Build(parent, true)) return false;
  native::WidgetOf(*this)->move(origin.x, origin.y);
  return true;
}

// During the Qt loop, done() makes exec return and DoModal destroys the window. While DoModal is
// still building, only the result and the ended flag are set, and DoModal acts on them. Without a
// modal run the window is destroyed before this returns.
void Dialog::EndDialog(int result) {
  state_->result = result;
  state_->ended = true;
  if (state_->running) {
    native::AllowClose(*this);
    static_cast<QDialog*>(native::WidgetOf(*this))->done(result);
  } else if (!state_->modal) {
    Destroy();
  }
}

bool Dialog::IsModal() const { return state_->modal; }
bool Dialog::IsModalRunning() const { return state_->running; }
int Dialog::result() const { return state_->result; }
int Dialog::template_id() const { return state_->template_id; }
void Dialog::SetEndsByItself(bool ends) { state_->ends_by_itself = ends; }
bool Dialog::EndsByItself() const { return state_->ends_by_itself; }
const std::string& Dialog::last_error() const { return state_->error; }
const DialogTemplate& Dialog::dialog_template() const { return state_->built; }
DialogBaseUnits Dialog::base_units() const { return state_->units; }
Rect Dialog::MapDialogRect(const DluRect& rect) const { return DialogUnitsToPixels(rect, state_->units); }

std::string Dialog::GetDlgItemText(int id) const {
  Window* control = GetDlgItem(id);
  return control == nullptr ? std::string() : control->GetText();
}

bool Dialog::SetDlgItemText(int id, std::string_view text) {
  Window* control = GetDlgItem(id);
  if (control == nullptr) return false;
  control->SetText(text);
  return true;
}

// Blanks and tabs around the number are ignored, but the rest must be a number to its last
// character: " 42 " gives 42, while "42x", "+5", an empty text and a value too large for int give
// 0 with ok set to false. Without ok, a real 0 looks the same as a failure.
int Dialog::GetDlgItemInt(int id, bool* ok) const {
  std::string text = GetDlgItemText(id);
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool parsed = !text.empty() && error == std::errc() && end == text.data() + text.size();
  if (ok != nullptr) *ok = parsed;
  return parsed ? value : 0;
}

bool Dialog::SetDlgItemInt(int id, int value) { return SetDlgItemText(id, std::to_string(value)); }

// Check boxes take the state as it is; radio buttons know only on and off, so any state but 0
// checks them. Other controls give false.
bool Dialog::CheckDlgButton(int id, int state) {
  if (auto* box = GetControl<CheckBox>(id)) {
    box->SetCheck(state);
    return true;
  }
  if (auto* radio = GetControl<RadioButton>(id)) {
    radio->SetCheck(state != 0);
    return true;
  }
  return false;
}

int Dialog::IsDlgButtonChecked(int id) const {
  if (auto* box = GetControl<CheckBox>(id)) return box->GetCheck();
  if (auto* radio = GetControl<RadioButton>(id)) return radio->GetCheck() ? 1 : 0;
  return 0;
}

// Goes through the whole range even after finding the button, since the others have to be cleared.
// When no radio button in the range has this id, all of them end up cleared and the answer is
// false.
bool Dialog::CheckRadioButton(int first, int last, int id) {
  bool found = false;
  for (Window* child : Children()) {
    auto* radio = dynamic_cast<RadioButton*>(child);
    if (radio == nullptr || radio->id() < first || radio->id() > last) continue;
    radio->SetCheck(radio->id() == id);
    found = found || radio->id() == id;
  }
  return found;
}

int Dialog::GetCheckedRadioButton(int first, int last) const {
  for (Window* child : Children()) {
    auto* radio = dynamic_cast<RadioButton*>(child);
    if (radio != nullptr && radio->id() >= first && radio->id() <= last && radio->GetCheck()) return radio->id();
  }
  return 0;
}

bool Dialog::EnableDlgItem(int id, bool enable) {
  Window* control = GetDlgItem(id);
  if (control == nullptr) return false;
  control->Enable(enable);
  return true;
}

bool Dialog::ShowDlgItem(int id, bool show) {
  Window* control = GetDlgItem(id);
  if (control == nullptr) return false;
  control->Show(show);
  return true;
}

bool Dialog::GotoDlgCtrl(int id) {
  Window* control = GetDlgItem(id);
  if (control == nullptr) return false;
  control->SetFocus();
  return true;
}

bool Dialog::FocusFirstTabStop() {
  for (Window* child : Children()) {
    auto* control = dynamic_cast<Control*>(child);
    if (control == nullptr || (control->control_style() & cs::kTabStop) == 0 || !control->IsEnabled()) continue;
    const QWidget* widget = native::WidgetOf(*control);
    // isHidden tells whether the control itself was hidden. isVisible would not do: during
    // msg::kInitDialog the dialog is not on screen yet, and every control would count as
    // invisible.
    if (widget == nullptr || widget->isHidden()) continue;
    control->SetFocus();
    return true;
  }
  return false;
}

void Dialog::SetFrameColor(Color color) {
  state_->frame = color;
  ApplyColors(native::WidgetOf(*this), state_->background, state_->frame, (state_->built.style & ds::kThinBorder) != 0);
}

void Dialog::SetBackgroundColor(Color color) {
  state_->background = color;
  ApplyColors(native::WidgetOf(*this), state_->background, state_->frame, (state_->built.style & ds::kThinBorder) != 0);
}

void Dialog::SetDefID(int id) { state_->default_id = id; }
int Dialog::GetDefID() const { return state_->default_id; }

bool Dialog::PressButton(int id) {
  auto* button = GetControl<ButtonBase>(id);
  if (button == nullptr || !button->IsEnabled() || native::WidgetOf(*button)->isHidden()) return false;
  button->Click();
  return true;
}

// msg::kInitDialog is answered here and not passed on. An OnInitDialog that has placed the focus
// itself returns false, which keeps FocusFirstTabStop from moving it.
intptr_t Dialog::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == msg::kInitDialog) {
    const bool focus_first = OnInitDialog();
    if (focus_first) FocusFirstTabStop();
    return focus_first ? 1 : 0;
  }
  if (message == msg::kDestroy && state_->running && native::WidgetOf(*this) != nullptr) {
    // The window goes while its modal loop runs: end the loop too.
    native::AllowClose(*this);
    // Passes on the stored result, which is 0 if the window went away without an EndDialog, as
    // DoModal resets it at the start.
    static_cast<QDialog*>(native::WidgetOf(*this))->done(state_->result);
  }
  return Window::WindowProc(message, wparam, lparam);
}

bool Dialog::OnInitDialog() { return true; }
void Dialog::OnOK() { EndDialog(id::kOk); }
void Dialog::OnCancel() { EndDialog(id::kCancel); }

bool Dialog::OnCommand(int id, int code, Window*) {
  // Other notifications are left unhandled, so only a click code can end the dialog, even from a
  // control that has the OK or Cancel id.
  if (code != cmd::kButtonClicked) return false;
  if (id == id::kOk) {
    OnOK();
    return true;
  }
  if (id == id::kCancel) {
    OnCancel();
    return true;
  }
  return false;
}

// Closing goes through WindowProc as a command rather than straight to OnCancel, so overrides of
// WindowProc and OnCommand see it just like a click on Cancel.
void Dialog::OnClose() {
  Window* button = GetDlgItem(id::kCancel);
  WindowProc(msg::kCommand, MakeParam(id::kCancel, cmd::kButtonClicked),
             static_cast<intptr_t>(button == nullptr ? 0 : button->handle()));
}

}  // namespace ui
