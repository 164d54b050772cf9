/*
 * Builds a task dialog out of Qt widgets, runs it modally and reports the answer. Setters fill a
 * configuration held in State; DoModal turns it into widgets, runs the event loop and tears
 * everything down again, while the configuration survives for the next run. User input and the
 * Click methods meet in the same widget signals, which call the On hooks that subclasses override,
 * and Close records the answer that ends the loop. State's widget pointers are set only during a
 * run, so methods test them to tell a shown dialog from one that is merely configured.
 */
#include "platform/ui/task_dialog/task_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <map>

#include "platform/os/clock.h"
#include "platform/ui/app/loop_exception_catch.h"
#include "platform/ui/app/qt_text.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/window/modal_observer.h"
#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui {

namespace {

// One row ties a button's bit in the common mask to the id it answers with and to its caption. The
// table's order is the order on screen, whatever the order of the bits.
struct CommonButton {
  uint32_t bit;
  int result;
  const char* text;
};
// In the order the platform lays them out.
constexpr CommonButton kCommonButtons[] = {
    {tdcb::kOk, id::kOk, "OK"},           {tdcb::kYes, id::kYes, "Yes"},
    {tdcb::kNo, id::kNo, "No"},           {tdcb::kRetry, id::kRetry, "Retry"},
    {tdcb::kCancel, id::kCancel, "Cancel"}, {tdcb::kClose, id::kClose, "Close"},
};
constexpr uintptr_t kCallbackTimer = 1;
constexpr int kMainIconSize = 32;
constexpr int kFooterIconSize = 16;

// Gives a null pixmap for any icon without a standard picture, kCustom included; callers hide the
// icon label in that case.
QPixmap StandardIcon(TaskDialogIcon icon, int size) {
  QStyle::StandardPixmap which;
  switch (icon) {
    case TaskDialogIcon::kError: which = QStyle::SP_MessageBoxCritical; break;
    case TaskDialogIcon::kWarning: which = QStyle::SP_MessageBoxWarning; break;
    case TaskDialogIcon::kInformation: which = QStyle::SP_MessageBoxInformation; break;
    case TaskDialogIcon::kQuestion: which = QStyle::SP_MessageBoxQuestion; break;
    default: return {};
  }
  return QApplication::style()->standardIcon(which).pixmap(size, size);
}

// A text as its label holds it: line breaks become <br> where the label reads rich text.
QString LabelText(std::string_view text, bool rich) {
  // With rich text, "a\nb" is held as "a<br>b", because HTML treats a bare line break as a space.
  // Plain text keeps its line breaks, and a "<br>" in it shows literally.
  QString shown = ToQt(text);
  if (rich) shown.replace("\n", "<br>");
  return shown;
}

// What a label shows, in the form it was given (see LabelText); empty without a label.
std::string ShownText(const QLabel* label, bool rich) {
  if (label == nullptr) return {};
  QString text = label->text();
  // Undoes LabelText's replacement, so a caller reads back the line breaks it set. A "<br>" that
  // was written in the text itself also comes back as a line break.
  if (rich) text.replace("<br>", "\n");
  return text.toStdString();
}

void ShowText(QLabel* label, std::string_view text, bool rich) {
  if (label == nullptr) return;
  label->setText(LabelText(text, rich));
  // An empty label is hidden rather than left blank, so it takes no room in the layout; giving it
  // text later brings it back.
  label->setVisible(!text.empty());
}

}  // namespace

// Looks up exactly one bit. A value that equals no row's bit gives 0, which is also what
// State::result holds while there is no answer.
int CommonButtonResult(uint32_t button) {
  for (const CommonButton& common : kCommonButtons) {
    if (common.bit == button) return common.result;
  }
  return 0;
}

// The dialog's window: Esc and the close box cancel when allowed, Enter presses the default.
class TaskDialogWindow : public Window {
 public:
  explicit TaskDialogWindow(std::function<void(uint32_t, uintptr_t)> handler) : handler_(std::move(handler)) {}
  // Destroys the window here, while handler_ and this class's WindowProc still exist; in the base
  // destructor both would be gone.
  ~TaskDialogWindow() override { Destroy(); }
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    // Close and timer messages end here and don't reach the base class, so a close request shuts
    // nothing by itself: the handler decides whether to call Close.
    if (message == msg::kClose || message == msg::kTimer) {
      handler_(message, wparam);
      return 0;
    }
    return Window::WindowProc(message, wparam, lparam);
  }

 private:
  std::function<void(uint32_t, uintptr_t)> handler_;
};

// The Qt side of the dialog. It hands Esc and Enter to a callback instead of letting QDialog act
// on them, so that the cancellation rule and the default button are decided in DoModal's handler.
class TaskDialogWidget : public QDialog {
 public:
  TaskDialogWidget(QWidget* parent, std::function<void(int)> key) : QDialog(parent), key_(std::move(key)) {}
  // QDialog calls reject for its own ways of dismissing the dialog. Without this override they
  // would end the loop without asking whether cancelling is allowed.
  void reject() override { key_(Qt::Key_Escape); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      key_(event->key());
      return;
    }
    QDialog::keyPressEvent(event);
  }

 private:
  std::function<void(int)> key_;
};

namespace {
// Makes the button row from both sources. Three own buttons and a mask of 0 give just those three;
// no own buttons and a mask of 0 give OK; one own button with kCancel and kYes gives the own one,
// Yes, Cancel.
std::vector<TaskDialogButton> ButtonList(uint32_t common_buttons, const std::vector<TaskDialogButton>& custom) {
  // Own buttons stand before the common ones; a dialog without any gets OK.
  std::vector<TaskDialogButton> list = custom;
  if (custom.empty() && common_buttons == 0) common_buttons = tdcb::kOk;
  for (const CommonButton& common : kCommonButtons) {
    if ((common_buttons & common.bit) != 0) list.push_back({common.result, common.text, true});
  }
  return list;
}
}  // namespace

// The configuration, which outlives a run, and the widgets of the current run. The widget pointers
// don't own anything: the widgets belong to the dialog, which goes when window is reset.
struct TaskDialog::State {
  Window* owner = nullptr;
  TaskDialogContents config;  // its button list is made from the two below when shown
  uint32_t common_buttons = 0;
  std::vector<TaskDialogButton> custom_buttons;
  QPixmap main_image;
  QPixmap footer_image;
  bool timer = false;
  // While shown.
  std::unique_ptr<TaskDialogWindow> window;
  // Non-null exactly from the building of the widgets to the end of the run; this is the test for
  // "being shown" used throughout.
  TaskDialogWidget* dialog = nullptr;
  std::vector<std::pair<int, QPushButton*>> buttons;
  std::map<int, QRadioButton*> radios;
  QCheckBox* verification = nullptr;
  QLabel* instruction_label = nullptr;
  QLabel* content_label = nullptr;
  QLabel* footer_label = nullptr;
  QLabel* expanded_label = nullptr;
  QPushButton* expando = nullptr;
  // The moment OnTimer's elapsed time counts from, in monotonic milliseconds.
  uint64_t timer_start = 0;
  // 0 means no answer yet. Close sets it, and DoModal clears it at the start of each run.
  int result = 0;
};

TaskDialog::TaskDialog(Window* owner) : state_(std::make_unique<State>()) { state_->owner = owner; }

// Defined here because State must be a complete type where it is deleted.
TaskDialog::~TaskDialog() = default;

// While shown, a text setter changes what the dialog shows (a part the dialog was shown without,
// such as a footer, stays away until the next run); the dialog refits its size.
void TaskDialog::SetTitle(std::string_view text) {
  state_->config.title = std::string(text);
  if (state_->dialog != nullptr) state_->dialog->setWindowTitle(ToQt(text));
}
void TaskDialog::SetMainInstruction(std::string_view text) {
  state_->config.main_instruction = std::string(text);
  RefitLabel(state_->instruction_label, text);
}
void TaskDialog::SetContent(std::string_view text) {
  state_->config.content = std::string(text);
  RefitLabel(state_->content_label, text);
}
void TaskDialog::SetExpandedInformation(std::string_view text) {
  state_->config.expanded_information = std::string(text);
  if (state_->expanded_label != nullptr) {
    // Leaves visibility alone, unlike ShowText: new text must not open a details area that the
    // user has collapsed.
    state_->expanded_label->setText(LabelText(text, state_->config.hyperlinks));
    if (state_->dialog != nullptr) state_->dialog->adjustSize();
  }
}
void TaskDialog::SetExpandedByDefault(bool expanded) { state_->config.expanded = expanded; }
void TaskDialog::SetFooter(std::string_view text) {
  state_->config.footer = std::string(text);
  RefitLabel(state_->footer_label, text);
}

// The label is null outside a run and for a footer the dialog was shown without; the new text then
// lives only in the configuration.
void TaskDialog::RefitLabel(QLabel* label, std::string_view text) {
  if (label == nullptr) return;
  ShowText(label, text, state_->config.hyperlinks);
  if (state_->dialog != nullptr) state_->dialog->adjustSize();
}
void TaskDialog::SetMainIcon(TaskDialogIcon icon) { state_->config.main_icon = icon; }
void TaskDialog::SetFooterIcon(TaskDialogIcon icon) { state_->config.footer_icon = icon; }

bool TaskDialog::SetMainIconImage(std::span<const uint8_t> data) {
  QPixmap image;
  // Data that can't be decoded returns false and leaves the earlier icon in force. The picture is
  // kept beside the configuration and used only while the icon is kCustom, so a later SetMainIcon
  // switches away from it.
  if (!image.loadFromData(data.data(), static_cast<uint>(data.size()))) return false;
  state_->main_image = image;
  state_->config.main_icon = TaskDialogIcon::kCustom;
  return true;
}

bool TaskDialog::SetFooterIconImage(std::span<const uint8_t> data) {
  QPixmap image;
  if (!image.loadFromData(data.data(), static_cast<uint>(data.size()))) return false;
  state_->footer_image = image;
  state_->config.footer_icon = TaskDialogIcon::kCustom;
  return true;
}

// Replaces the whole mask, whereas AddButton appends. Both are read when DoModal builds its list,
// so a call during a run changes nothing on screen.
void TaskDialog::SetCommonButtons(uint32_t buttons) { state_->common_buttons = buttons; }

void TaskDialog::AddButton(int id, std::string_view text) {
  state_->custom_buttons.push_back({id, std::string(text), true});
}

void TaskDialog::AddRadioButton(int id, std::string_view text) {
  state_->config.radio_buttons.push_back({id, std::string(text), true});
}

void TaskDialog::SetDefaultButton(int id) { state_->config.default_button = id; }
void TaskDialog::SetDefaultRadioButton(int id) { state_->config.selected_radio = id; }
void TaskDialog::SetVerificationText(std::string_view text) { state_->config.verification_text = std::string(text); }
void TaskDialog::SetVerificationChecked(bool checked) { state_->config.verification_checked = checked; }
void TaskDialog::EnableHyperlinks(bool enable) { state_->config.hyperlinks = enable; }
void TaskDialog::AllowCancellation(bool allow) { state_->config.cancellable = allow; }
void TaskDialog::EnableCallbackTimer(bool enable) { state_->timer = enable; }

// Runs the dialog and returns the id it was closed with. The order is: fill in defaults, create
// the window, build the widgets, attach them to the window, call OnCreated, loop, call
// OnDestroyed, tear down. Hooks run inside this call, between the attaching and the tearing down.
int TaskDialog::DoModal() {
  if (!IsUiThread()) {
    int result = id::kCancel;
    // The call from another thread waits for the whole run, since the lambda writes to a local of
    // this frame.
    InvokeOnUiThread([&] { result = DoModal(); });
    return result;
  }
  State& s = *state_;
  // A second DoModal from inside a hook is refused, because the run in progress owns the widget
  // pointers.
  if (s.dialog != nullptr) return -1;
  TaskDialogContents& c = s.config;
  c.buttons = ButtonList(s.common_buttons, s.custom_buttons);
  // An id of 0 counts as "not chosen" for radio buttons and for the default button, so the first
  // in the list is taken. The radio choice is written to the configuration, where selected_radio()
  // finds it after the run.
  if (c.selected_radio == 0 && !c.radio_buttons.empty()) c.selected_radio = c.radio_buttons.front().id;
  if (c.default_button == 0) c.default_button = c.buttons.front().id;
  s.result = 0;

  s.window = std::make_unique<TaskDialogWindow>([this](uint32_t message, uintptr_t timer_id) {
    if (message == msg::kClose) {
      if (state_->config.cancellable) Close(id::kCancel);
      return;
    }
    if (timer_id != kCallbackTimer) return;
    const uint64_t now = os::CurrentClock().MonotonicMilliseconds();
    // OnTimer gets the time since timer_start, and answering true restarts the count. With a start
    // of 1000, a tick at 1400 passes 400; after true, a tick at 1600 passes 200, after false it
    // passes 600.
    if (OnTimer(static_cast<uint32_t>(now - state_->timer_start))) state_->timer_start = now;
  });
  QWidget* owner_widget = native::OwnerWidgetFor(s.owner);
  // Serves as the context object of the connections below. Qt drops such a connection when its
  // context dies, so no handler that captures this is called through it afterwards.
  QObject* alive = native::CallbackContext(*s.window);
  auto* dialog = new TaskDialogWidget(owner_widget, native::Guarded(*s.window, [this](int key) {
    if (key == Qt::Key_Escape) {
      if (state_->config.cancellable) Close(id::kCancel);
    } else {
      // Enter goes through ClickButton, so a disabled default button does nothing and
      // OnButtonClicked can still refuse.
      ClickButton(state_->config.default_button);
    }
  }));
  s.dialog = dialog;
  dialog->setWindowTitle(ToQt(c.title));
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  // Without permission to cancel there is no close button in the title bar, matching Esc, which is
  // ignored then.
  if (c.cancellable) flags |= Qt::WindowCloseButtonHint;
  dialog->setWindowFlags(flags);

  const Qt::TextFormat format = c.hyperlinks ? Qt::RichText : Qt::PlainText;
  // Makes each text part in one way: format, wrapping, visibility and, with hyperlinks on, clicks
  // on links that arrive at ClickHyperlink.
  auto text_label = [&](std::string_view text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(format);
    label->setWordWrap(true);
    ShowText(label, text, c.hyperlinks);
    if (c.hyperlinks) {
      label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
      QObject::connect(label, &QLabel::linkActivated, alive, [this](const QString& link) { ClickHyperlink(link.toStdString()); });
    }
    return label;
  };

  auto* outer = new QVBoxLayout(dialog);
  // The dialog is never narrower than its content needs (every button's whole caption).
  outer->setSizeConstraint(QLayout::SetMinimumSize);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* top = new QWidget(dialog);
  top->setMinimumWidth(360);
  top->setAutoFillBackground(true);
  QPalette white = top->palette();
  white.setColor(QPalette::Window, Qt::white);
  top->setPalette(white);
  auto* grid = new QGridLayout(top);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setHorizontalSpacing(12);
  auto* icon = new QLabel(top);
  const QPixmap main_pixmap = c.main_icon == TaskDialogIcon::kCustom ? s.main_image : StandardIcon(c.main_icon, kMainIconSize);
  icon->setPixmap(main_pixmap);
  icon->setVisible(!main_pixmap.isNull());
  icon->setAlignment(Qt::AlignTop);
  // Spans the four rows beside it: instruction, content, radio buttons and expanded information.
  grid->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
  auto* instruction = text_label(c.main_instruction, top);
  s.instruction_label = instruction;
  QFont big = instruction->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  instruction->setFont(big);
  QPalette blue = instruction->palette();
  blue.setColor(QPalette::WindowText, QColor(0x00, 0x33, 0x99));
  instruction->setPalette(blue);
  grid->addWidget(instruction, 0, 1);
  s.content_label = text_label(c.content, top);
  grid->addWidget(s.content_label, 1, 1);
  auto* radio_box = new QWidget(top);
  auto* radio_layout = new QVBoxLayout(radio_box);
  radio_layout->setContentsMargins(0, 4, 0, 0);
  auto* group = new QButtonGroup(radio_box);
  s.radios.clear();
  for (const TaskDialogButton& radio : c.radio_buttons) {
    auto* button = new QRadioButton(ToQt(radio.text), radio_box);
    // Set before the clicked handler is connected; besides, clicked isn't emitted by setChecked,
    // so the initial choice doesn't reach OnRadioButtonClicked.
    button->setChecked(radio.id == c.selected_radio);
    group->addButton(button);
    radio_layout->addWidget(button);
    s.radios[radio.id] = button;
    const int id = radio.id;
    QObject::connect(button, &QRadioButton::clicked, alive, [this, id] {
      // The configuration is updated before the hook, so an override that calls selected_radio()
      // sees the new choice.
      state_->config.selected_radio = id;
      OnRadioButtonClicked(id);
    });
  }
  radio_box->setVisible(!c.radio_buttons.empty());
  grid->addWidget(radio_box, 2, 1);
  s.expanded_label = text_label(c.expanded_information, top);
  // Overrides the visibility text_label just gave: details that have text still start hidden
  // unless the dialog is set to open expanded.
  s.expanded_label->setVisible(!c.expanded_information.empty() && c.expanded);
  grid->addWidget(s.expanded_label, 3, 1);
  grid->setColumnStretch(1, 1);
  outer->addWidget(top, 1);

  auto* bar = new QWidget(dialog);
  auto* bar_layout = new QHBoxLayout(bar);
  bar_layout->setContentsMargins(12, 8, 12, 8);
  s.expando = nullptr;
  // The toggle exists only if there is expanded text when the run starts.
  if (!c.expanded_information.empty()) {
    s.expando = new QPushButton(c.expanded ? "Hide details" : "See details", bar);
    s.expando->setFlat(true);
    s.expando->setAutoDefault(false);
    QObject::connect(s.expando, &QPushButton::clicked, alive, [this] { ClickExpando(); });
    bar_layout->addWidget(s.expando);
  }
  s.verification = nullptr;
  if (!c.verification_text.empty()) {
    s.verification = new QCheckBox(ToQt(c.verification_text), bar);
    s.verification->setChecked(c.verification_checked);
    QObject::connect(s.verification, &QCheckBox::clicked, alive, [this](bool checked) {
      state_->config.verification_checked = checked;
      OnVerificationClicked(checked);
    });
    bar_layout->addWidget(s.verification);
  }
  bar_layout->addStretch(1);
  s.buttons.clear();
  for (const TaskDialogButton& button : c.buttons) {
    auto* push = new QPushButton(ToQt(button.text), bar);
    // Buttons inside a QDialog are auto-default unless told otherwise, and the default mark would
    // then follow the focus. Turning it off keeps the mark on the configured button.
    push->setAutoDefault(false);
    push->setDefault(button.id == c.default_button);
    push->setEnabled(button.enabled);
    bar_layout->addWidget(push);
    s.buttons.emplace_back(button.id, push);
    const int id = button.id;
    QObject::connect(push, &QPushButton::clicked, alive, [this, id] {
      // The hook may answer false to keep the dialog open, for example after checking input;
      // otherwise the button's id becomes the result.
      if (OnButtonClicked(id)) Close(id);
    });
  }
  outer->addWidget(bar);

  s.footer_label = nullptr;
  if (!c.footer.empty()) {
    auto* footer = new QWidget(dialog);
    auto* footer_layout = new QHBoxLayout(footer);
    footer_layout->setContentsMargins(12, 6, 12, 8);
    auto* footer_icon = new QLabel(footer);
    const QPixmap footer_pixmap =
        c.footer_icon == TaskDialogIcon::kCustom ? s.footer_image : StandardIcon(c.footer_icon, kFooterIconSize);
    // A custom footer picture is forced to 16 by 16 without keeping its proportions, so one of 64
    // by 32 is squeezed to a square. The main picture is shown at its own size.
    footer_icon->setPixmap(footer_pixmap.isNull() ? footer_pixmap : footer_pixmap.scaled(kFooterIconSize, kFooterIconSize));
    footer_icon->setVisible(!footer_pixmap.isNull());
    footer_layout->addWidget(footer_icon, 0, Qt::AlignTop);
    s.footer_label = text_label(c.footer, footer);
    footer_layout->addWidget(s.footer_label, 1);
    outer->addWidget(footer);
  }

  // From here the window and the widget belong together, so the timer is set only after it.
  native::Attach(*s.window, dialog, nullptr, 0, "#32770");
  s.timer_start = os::CurrentClock().MonotonicMilliseconds();
  if (s.timer) s.window->SetTimer(kCallbackTimer, kTimerPeriodMs);
  dialog->adjustSize();
  // Centres the dialog over its parent, which needs the size that adjustSize has just settled. A
  // parent centred at (500, 400) and a dialog of 300 by 200 give a top left corner of (351, 301),
  // as Qt rounds the dialog's own centre down to (149, 99).
  if (QWidget* parent = dialog->parentWidget()) dialog->move(parent->frameGeometry().center() - dialog->rect().center());
  if (auto it = std::find_if(s.buttons.begin(), s.buttons.end(), [&](auto& b) { return b.first == c.default_button; });
      it != s.buttons.end()) {
    it->second->setFocus();
  }
  // All widgets exist by now, so an override may change texts, disable buttons or even call Close.
  OnCreated();
  // What the run's work lets out ends the run and is thrown once the window is gone.
  LoopExceptionCatch caught([this] { Close(id::kCancel); });
  AnnounceModalRun({.task_dialog = this});
  // An answer given before the loop, such as a Close in OnCreated, must skip exec: done() ends
  // only a loop that is already running, and exec would show the dialog again.
  if (s.result == 0) dialog->exec();
  // A loop that ended without an answer counts as cancelled.
  const int result = s.result == 0 ? id::kCancel : s.result;
  s.window->KillTimer(kCallbackTimer);
  // The last hook of the run; the widgets are still there, so an override can read them a final
  // time.
  OnDestroyed();
  // All pointers are cleared before the window goes, so that from here on methods use the
  // configuration and don't touch widgets that are being destroyed.
  s.buttons.clear();
  s.radios.clear();
  s.verification = nullptr;
  s.instruction_label = nullptr;
  s.content_label = nullptr;
  s.footer_label = nullptr;
  s.expanded_label = nullptr;
  s.expando = nullptr;
  s.dialog = nullptr;
  s.window.reset();  // destroys the window, and with it the widget
  EndModalRun({.task_dialog = this});
  // Comes last, so that an exception leaves with the dialog fully taken down and ready for another
  // run.
  caught.Rethrow();
  return result;
}

int TaskDialog::selected_radio() const { return state_->config.selected_radio; }
bool TaskDialog::verification_checked() const { return state_->config.verification_checked; }
// Turns false as soon as an answer is recorded, although the widgets live a little longer.
bool TaskDialog::IsShown() const { return state_->dialog != nullptr && state_->result == 0; }
Window* TaskDialog::window() const { return state_->window.get(); }

// A snapshot of the dialog. Outside a run it is the configuration with the button list worked out
// as DoModal would; during a run the texts, buttons and checks are read from the widgets.
TaskDialogContents TaskDialog::Contents() const {
  const State& s = *state_;
  TaskDialogContents contents = s.config;
  if (s.dialog == nullptr) {
    contents.buttons = ButtonList(s.common_buttons, s.custom_buttons);
    return contents;
  }
  // While shown: what the widgets show, so a caller reads the screen, not the configuration.
  const bool rich = s.config.hyperlinks;
  contents.title = s.dialog->windowTitle().toStdString();
  contents.main_instruction = ShownText(s.instruction_label, rich);
  contents.content = ShownText(s.content_label, rich);
  contents.footer = ShownText(s.footer_label, rich);
  contents.expanded_information = ShownText(s.expanded_label, rich);
  // Tests isHidden, not isVisible: a child of a dialog that isn't on screen yet is never visible,
  // but it is hidden only if it was told to be. The answer is therefore right in OnCreated too.
  contents.expanded = s.expanded_label != nullptr && !s.expanded_label->isHidden();
  contents.buttons.clear();
  for (const auto& [id, push] : s.buttons) contents.buttons.push_back({id, push->text().toStdString(), push->isEnabled()});
  contents.radio_buttons.clear();
  for (const TaskDialogButton& radio : s.config.radio_buttons) {
    auto it = s.radios.find(radio.id);
    if (it == s.radios.end()) continue;
    contents.radio_buttons.push_back({radio.id, it->second->text().toStdString(), it->second->isEnabled()});
    if (it->second->isChecked()) contents.selected_radio = radio.id;
  }
  contents.verification_text = s.verification == nullptr ? std::string() : s.verification->text().toStdString();
  contents.verification_checked = s.verification != nullptr && s.verification->isChecked();
  return contents;
}

// Presses a button as the user would: click() emits the same signal, so OnButtonClicked runs and
// may refuse. An unknown id or a disabled button does nothing.
void TaskDialog::ClickButton(int id) {
  if (!IsShown()) return;  // closing already: the first answer stands
  for (const auto& [button_id, push] : state_->buttons) {
    if (button_id == id && push->isEnabled()) push->click();
  }
}

void TaskDialog::ClickRadioButton(int id) {
  if (auto it = state_->radios.find(id); it != state_->radios.end() && it->second->isEnabled()) it->second->click();
}

void TaskDialog::ClickVerification(bool checked) {
  // Takes the wanted state, while click() toggles, so it clicks only when the two differ. Clicking
  // rather than setting the check also updates the configuration and calls OnVerificationClicked.
  if (state_->verification != nullptr && state_->verification->isChecked() != checked) state_->verification->click();
}

void TaskDialog::ClickHyperlink(std::string_view target) { OnHyperlinkClicked(std::string(target)); }

void TaskDialog::ClickExpando() {
  State& s = *state_;
  if (s.expanded_label == nullptr || s.expando == nullptr) return;
  const bool expanded = !s.expanded_label->isVisible();
  s.expanded_label->setVisible(expanded);
  s.expando->setText(expanded ? "Hide details" : "See details");
  // Stored before the hook runs, and kept after the run, so the next one opens as the user left
  // this one.
  s.config.expanded = expanded;
  if (s.dialog != nullptr) s.dialog->adjustSize();
  OnExpandoButtonClicked(expanded);
}

// Works on the buttons of the current run only. The next run builds its list anew, with every
// button enabled.
void TaskDialog::EnableButton(int id, bool enable) {
  for (const auto& [button_id, push] : state_->buttons) {
    if (button_id == id) push->setEnabled(enable);
  }
}

void TaskDialog::EnableRadioButton(int id, bool enable) {
  for (auto& radio : state_->config.radio_buttons) {
    if (radio.id == id) radio.enabled = enable;
  }
  if (auto it = state_->radios.find(id); it != state_->radios.end()) it->second->setEnabled(enable);
}

void TaskDialog::SetButtonText(int id, std::string_view text) {
  for (const auto& [button_id, push] : state_->buttons) {
    if (button_id == id) push->setText(ToQt(text));
  }
  // A longer caption widens the button (and the dialog) so that it shows whole.
  if (state_->dialog != nullptr) state_->dialog->adjustSize();
}

std::string TaskDialog::GetButtonText(int id) const {
  // The live caption comes first, as SetButtonText changes only the widget. After a run the answer
  // comes from the list DoModal built, and before the first run that list is empty, so the text is
  // empty too.
  for (const auto& [button_id, push] : state_->buttons) {
    if (button_id == id) return push->text().toStdString();
  }
  for (const auto& button : state_->config.buttons) {
    if (button.id == id) return button.text;
  }
  return {};
}

bool TaskDialog::IsButtonEnabled(int id) const {
  for (const auto& [button_id, push] : state_->buttons) {
    if (button_id == id) return push->isEnabled();
  }
  // With no dialog shown there are no buttons to ask, so the answer is false for any id.
  return false;
}

// Ends the run with this result. The result is stored first because IsShown and DoModal go by it,
// not by the value given to done(). Outside a run only the number is stored, and the next DoModal
// clears it.
void TaskDialog::Close(int result) {
  State& s = *state_;
  s.result = result;
  if (s.dialog != nullptr && s.window) {
    // Must come before done(), so that the window lets this closing through.
    native::AllowClose(*s.window);
    s.dialog->done(result);
  }
}

// Default hooks: a button press closes the dialog, a link is opened by the desktop, the timer's
// count keeps running, and the others do nothing.
void TaskDialog::OnCreated() {}
bool TaskDialog::OnButtonClicked(int) { return true; }
void TaskDialog::OnRadioButtonClicked(int) {}
void TaskDialog::OnVerificationClicked(bool) {}
void TaskDialog::OnHyperlinkClicked(const std::string& target) { OpenWithDesktop(target); }
void TaskDialog::OnExpandoButtonClicked(bool) {}
bool TaskDialog::OnTimer(uint32_t) { return false; }
void TaskDialog::OnDestroyed() {}

}  // namespace ui
