/*
 * Runs a frame's main window: its menu bar, tool bars, status bar, function keys and saved layout.
 * Menu entries and function keys lead to RunCommand, which sends the command through WindowProc
 * and then refreshes the bars. A refresh asks OnUpdateCommand about each command and copies the
 * answer to the widgets; it also happens when the event loop is about to wait and, for the menus,
 * when one opens. Create has to come first for the look, the client view and the layout, which do
 * nothing without a main window.
 */
#include "platform/ui/frame/frame_window.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <functional>
#include <map>

#include "platform/ui/frame/command_bars_style.h"
#include "platform/ui/frame/frame_native.h"
#include "platform/ui/frame/status_bar.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {
constexpr const char* kCommandProperty = "lumivane_command";

// An action without the property reads as 0, which is how separators and submenu titles stay out
// of the command updates.
int CommandOf(const QAction* action) { return action->property(kCommandProperty).toInt(); }

// A prompt's first line describes the command in the status bar, its second is the tool tip;
// one line is both.
void ApplyPrompt(QAction& action, const std::string& prompt) {
  const QString text = QString::fromStdString(prompt);
  // Only the first line break splits: "Open a file\nOpen" gives the status text "Open a file" and
  // the tool tip "Open".
  const qsizetype newline = text.indexOf(u'\n');
  action.setStatusTip(newline < 0 ? text : text.left(newline));
  action.setToolTip(newline < 0 ? text : text.mid(newline + 1));
}

// findChildren searches the whole tree, so commands in nested submenus are reached too.
void ForEachCommandAction(QWidget* menu_owner, const std::function<void(QAction&)>& f) {
  for (QAction* action : menu_owner->findChildren<QAction*>()) {
    if (CommandOf(action) > 0) f(*action);
  }
}
}  // namespace

namespace native {

QMainWindow* MainWindowOf(const FrameWindow& frame) { return qobject_cast<QMainWindow*>(WidgetOf(frame)); }

QIcon IconOf(const ImageManager* images, uint32_t id) {
  QIcon icon;
  if (images == nullptr || id == 0 || !images->Contains(id)) return icon;
  for (int size : ImageManager::kIconSizes) {
    icon.addPixmap(QPixmap::fromImage(PixelsOf(images->Get(id, size))), QIcon::Normal);
    // The stored disabled picture is added beside the normal one, so that Qt does not generate a
    // greyed one of its own.
    icon.addPixmap(QPixmap::fromImage(PixelsOf(images->Get(id, size, ImageState::kDisabled))), QIcon::Disabled);
  }
  return icon;
}

}  // namespace native

// Watches the application's key presses for the frame's function keys: a key reaches the
// widget with the focus, which is any child of the frame.
class FrameWindow::KeyCommands : public QObject {
 public:
  // The application object passes the key presses of all its windows through here, so eventFilter
  // has to narrow them down to this frame.
  explicit KeyCommands(FrameWindow& frame) : frame_(frame) { qApp->installEventFilter(this); }
  ~KeyCommands() override { qApp->removeEventFilter(this); }
  std::map<int, int> commands;  // Qt key -> command id

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    QMainWindow* main = native::MainWindowOf(frame_);
    // Keys typed in another top-level window, such as a dialog, go on untouched.
    if (widget == nullptr || main == nullptr || widget->window() != main) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto found = commands.find(key->key());
    // A key held with a modifier is not a match: with F5 registered, Shift+F5 still goes to the
    // focused widget.
    if (found == commands.end() || key->modifiers() != Qt::NoModifier) return false;
    frame_.RunCommand(found->second, 0);
    return true;
  }

 private:
  FrameWindow& frame_;
};

FrameWindow::FrameWindow() = default;

void FrameWindow::AddFunctionKeyCommand(int n, int command_id) {
  if (n < 1 || n > 12) return;
  if (key_commands_ == nullptr) key_commands_ = std::make_unique<KeyCommands>(*this);
  // Qt numbers its function keys in a row, so n = 5 gives Key_F1 + 4, which is Key_F5. Registering
  // the same key again replaces its command.
  key_commands_->commands[Qt::Key_F1 + n - 1] = command_id;
}

FrameWindow::~FrameWindow() {
  // Expires the weak pointer that Create's idle handler holds, so a handler run during the
  // teardown returns before it touches the bars.
  alive_.reset();
  key_commands_.reset();
  // The bars' windows go before the frame's own, while the frame object is whole.
  tool_bars_.clear();
  status_bar_.reset();
  Destroy();
}

bool FrameWindow::Create(std::string_view class_name, std::string_view text, const Rect& rect, uint32_t window_style) {
  if (IsCreated()) return false;
  auto* main = new QMainWindow();
  main->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  main->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  auto* client = new QWidget(main);
  main->setCentralWidget(client);
  native::Attach(*this, main, nullptr, 0, std::string(class_name));
  native::SetClient(*this, client);
  Window::SetText(text);
  main->setVisible((window_style & style::kVisible) != 0);
  main->setEnabled((window_style & style::kDisabled) == 0);
  // The bars' states once the thread has nothing more to do, as before a menu opens.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    // With `main` as the context, the connection ends when the main window is destroyed.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, main,
                     [this, alive = std::weak_ptr<bool>(alive_)] {
                       // `alive` is tested first because the other two tests read the frame
                       // itself. `updating_` stops a second entry when an update handler runs an
                       // event loop of its own, which would signal aboutToBlock again.
                       if (alive.expired() || updating_ || !IsCreated()) return;
                       updating_ = true;
                       UpdateCommandBars();
                       updating_ = false;
                     });
  }
  return true;
}

void FrameWindow::SetMenu(const Menu& menu) {
  menu_ = menu;
  BuildMenuBar();
}

void FrameWindow::RefreshMenu() { BuildMenuBar(); }

// Builds the Qt menus from menu_. Before Create there is no main window to build on, so SetMenu
// and SetImageManager then only store their values, and a later call such as RefreshMenu has to
// build the bar.
void FrameWindow::BuildMenuBar() {
  QMainWindow* main = native::MainWindowOf(*this);
  if (main == nullptr) return;
  QMenuBar* bar = main->menuBar();
  bar->clear();
  QObject* context = native::CallbackContext(*this);
  // The lambda receives itself as `self`, since a lambda cannot call itself by name; each submenu
  // level is one more call.
  const auto fill = [&](const auto& self, QMenu* into, const Menu& from) -> void {
    for (int i = 0; i < from.GetItemCount(); ++i) {
      if (from.IsSeparator(i)) {
        into->addSeparator();
      } else if (const Menu* sub = from.GetSubMenu(i)) {
        QMenu* inner = into->addMenu(QString::fromStdString(from.GetCaption(i)));
        // A submenu's id only picks its icon. It is not stored as a command, so the title is
        // neither run nor updated.
        if (from.GetItemId(i) > 0) inner->setIcon(native::IconOf(images_, static_cast<uint32_t>(from.GetItemId(i))));
        ApplyPrompt(*inner->menuAction(), from.GetPrompt(i));
        self(self, inner, *sub);
      } else {
        const int id = from.GetItemId(i);
        QAction* action = into->addAction(QString::fromStdString(from.GetCaption(i)));
        action->setProperty(kCommandProperty, id);
        ApplyPrompt(*action, from.GetPrompt(i));
        action->setIcon(native::IconOf(images_, static_cast<uint32_t>(id)));
        action->setEnabled(from.IsEnabledById(id));
        // An entry that starts unchecked is not made checkable; UpdateMenuCommands does that once
        // a handler reports a check state.
        action->setCheckable(from.IsCheckedById(id));
        action->setChecked(from.IsCheckedById(id));
        // `triggered` is not emitted by setChecked, so refreshing the check marks cannot run a
        // command.
        QObject::connect(action, &QAction::triggered, context, [this, id] { RunCommand(id, 0); });
      }
    }
    QObject::connect(into, &QMenu::aboutToShow, context, [this] { UpdateMenuCommands(); });
  };
  for (int i = 0; i < menu_.GetItemCount(); ++i) {
    if (const Menu* sub = menu_.GetSubMenu(i)) {
      fill(fill, bar->addMenu(QString::fromStdString(menu_.GetCaption(i))), *sub);
    } else if (!menu_.IsSeparator(i)) {
      const int id = menu_.GetItemId(i);
      QAction* action = bar->addAction(QString::fromStdString(menu_.GetCaption(i)));
      action->setProperty(kCommandProperty, id);
      QObject::connect(action, &QAction::triggered, context, [this, id] { RunCommand(id, 0); });
    }
  }
  // The menus just made do not wear the look yet.
  RestyleCommandBars();
}

// The look is not remembered when there is no main window yet, so it has to be set after Create.
void FrameWindow::SetCommandBarsLook(const CommandBarsLook& look) {
  QMainWindow* main = native::MainWindowOf(*this);
  if (main == nullptr) return;
  auto* style = new native::CommandBarsStyle(look);
  style->setParent(main);
  // The widgets let go of the old style before it goes.
  native::CommandBarsStyle* old = bars_style_;
  bars_style_ = style;
  RestyleCommandBars();
  delete old;
}

const CommandBarsLook* FrameWindow::command_bars_look() const { return bars_style_ == nullptr ? nullptr : &bars_style_->look(); }

void FrameWindow::RestyleCommandBars() {
  QMainWindow* main = native::MainWindowOf(*this);
  if (bars_style_ == nullptr || main == nullptr) return;
  if (main->menuWidget() != nullptr) native::ApplyCommandBarsStyle(*main->menuWidget(), *bars_style_);
  for (const auto& bar : tool_bars_) RestyleBar(*bar);
  if (status_bar_ != nullptr) {
    if (QWidget* status = native::WidgetOf(*status_bar_)) {
      QPalette palette = status->palette();
      const Color fill = bars_style_->look().status_fill;
      palette.setColor(QPalette::Window, QColor(fill.red, fill.green, fill.blue));
      status->setPalette(palette);
      // Without this the status bar would not paint the palette's window colour by itself.
      status->setAutoFillBackground(true);
    }
  }
}

void FrameWindow::RestyleBar(ToolBar& bar) {
  QWidget* widget = native::WidgetOf(bar);
  if (bars_style_ != nullptr && widget != nullptr) native::ApplyCommandBarsStyle(*widget, *bars_style_);
}

void FrameWindow::UpdateMenuCommands() {
  QMainWindow* main = native::MainWindowOf(*this);
  if (main == nullptr || main->menuWidget() == nullptr) return;
  ForEachCommandAction(main->menuWidget(), [this](QAction& action) {
    CommandUpdate update(CommandOf(&action));
    OnUpdateCommand(update);
    // Only what the handler has set is applied; the rest keeps its state. The answer is written to
    // menu_ as well, so that a rebuilt menu bar starts with the same states.
    if (update.enable_set()) {
      menu_.EnableById(update.id(), update.enabled());
      action.setEnabled(update.enabled());
    }
    if (update.check_set()) {
      menu_.CheckById(update.id(), update.check() != 0);
      action.setCheckable(true);
      action.setChecked(update.check() != 0);
    }
  });
}

bool FrameWindow::ChooseMenuCommand(int command_id) {
  QMainWindow* main = native::MainWindowOf(*this);
  if (main == nullptr || main->menuWidget() == nullptr) return false;
  // Refreshing first makes the isEnabled test below use current states, as if the menu had just
  // been opened. A disabled entry is passed over, and false is returned if no enabled one has the
  // id.
  UpdateMenuCommands();
  for (QAction* action : main->menuWidget()->findChildren<QAction*>()) {
    if (CommandOf(action) == command_id && action->isEnabled()) {
      action->trigger();
      return true;
    }
  }
  return false;
}

void FrameWindow::RunCommand(int command_id, int code) {
  WindowProc(msg::kCommand, MakeParam(command_id, code), 0);
  // The command may have closed the window, and then there are no bars to refresh. The frame
  // object itself must outlive the WindowProc call, because IsCreated reads it.
  if (IsCreated()) UpdateCommandBars();
}

void FrameWindow::SetClientView(Window& view) {
  QWidget* client = native::ClientOf(*this);
  QWidget* widget = native::WidgetOf(view);
  if (client == nullptr || widget == nullptr) return;
  auto* layout = qobject_cast<QVBoxLayout*>(client->layout());
  if (layout == nullptr) {
    layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  // A further view goes below the earlier ones in the same layout; it does not replace them.
  layout->addWidget(widget);
}

// Returns a pointer the frame owns, or null if the bar cannot be created. It stays valid as more
// bars are added, since the list holds the bars through unique_ptr. Ids are not checked for
// duplicates, and FindToolBar returns the first match.
ToolBar* FrameWindow::AddToolBar(int id, std::string_view caption) {
  auto bar = std::make_unique<ToolBar>();
  if (!bar->Create(this, id, caption)) return nullptr;
  tool_bars_.push_back(std::move(bar));
  RestyleBar(*tool_bars_.back());
  return tool_bars_.back().get();
}

ToolBar* FrameWindow::FindToolBar(int id) const {
  for (const auto& bar : tool_bars_) {
    if (bar->id() == id) return bar.get();
  }
  return nullptr;
}

StatusBar& FrameWindow::status_bar() {
  if (status_bar_ == nullptr) {
    status_bar_ = std::make_unique<StatusBar>();
    status_bar_->Create(this);
    if (QMainWindow* main = native::MainWindowOf(*this)) {
      main->setStatusBar(static_cast<QStatusBar*>(native::WidgetOf(*status_bar_)));
    }
    // Gives the new bar its fill if a look has been set already.
    RestyleCommandBars();
  }
  return *status_bar_;
}

void FrameWindow::SetImageManager(ImageManager* images) {
  // The pointer is read again at each rebuild of the menus, so the manager has to stay alive while
  // it is set here. Null builds the menus without icons.
  images_ = images;
  BuildMenuBar();
}

void FrameWindow::UpdateCommandBars() {
  for (const auto& bar : tool_bars_) {
    for (int i = 0; i < bar->GetControlCount(); ++i) {
      const int id = bar->GetControlId(i);
      if (id <= 0) continue;
      // The bar's id and the position go along with the command, so a command placed on two bars
      // is asked about once for each place.
      CommandUpdate update(id, bar->id(), i);
      OnUpdateCommand(update);
      bar->ApplyUpdate(update);
    }
  }
  UpdateMenuCommands();
}

std::string FrameWindow::SaveLayout() const {
  QMainWindow* main = native::MainWindowOf(*this);
  // The Qt state is binary, so it is encoded as base64 to be kept as text. It covers the tool bars
  // and dock widgets, not the window's own size and position.
  return main == nullptr ? std::string() : main->saveState().toBase64().toStdString();
}

bool FrameWindow::RestoreLayout(std::string_view layout) {
  QMainWindow* main = native::MainWindowOf(*this);
  if (main == nullptr || layout.empty()) return false;
  // Decoding stops at an invalid character instead of skipping it, so damaged text gives false and
  // leaves the layout alone. The bars should exist before this call, because restoreState arranges
  // those it finds.
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray(layout.data(), static_cast<qsizetype>(layout.size())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  return decoded && main->restoreState(*decoded);
}

}  // namespace ui
