#include "platform/ui/window/window.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QApplication>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/ui/app/application.h"
#include "platform/ui/app/native.h"
#include "platform/ui/app/timer_queue.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/native.h"
#include "platform/ui/window/window_state.h"

namespace ui {

namespace {

// Every live window by handle; handles only grow, so the map's order is creation order.
std::mutex g_registry_mutex;
std::map<WindowHandle, Window*> g_registry;
WindowHandle g_next_handle = 0x100;

WindowHandle Register(Window* window) {
  std::lock_guard lock(g_registry_mutex);
  const WindowHandle handle = g_next_handle++;
  g_registry.emplace(handle, window);
  return handle;
}

void Unregister(WindowHandle handle) {
  std::lock_guard lock(g_registry_mutex);
  g_registry.erase(handle);
}

void RefreshAllCommandStates() {
  for (Window* window : Window::TopLevelWindows()) {
    if (window->IsVisible()) window->UpdateCommandStates();
  }
}

void InstallIdleUpdaterOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  native::SetIdleUpdater(RefreshAllCommandStates);
}

intptr_t Deliver(WindowHandle target, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  Window* window = Window::FromHandle(target);
  return window == nullptr ? 0 : window->WindowProc(message, wparam, lparam);
}

// A message the loop runs (a posted one, a timer): an exception its window procedure lets out
// goes to the application's last-chance handler, and the loop goes on.
void DeliverFromLoop(WindowHandle target, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  try {
    Deliver(target, message, wparam, lparam);
  } catch (const std::exception& error) {
    if (Application* application = Application::Current()) application->ProcessWndProcException(error, message);
  }
}

}  // namespace

bool EventBridge::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_.native().widget) return false;
  switch (event->type()) {
    case QEvent::Close:
      if (allow_close) return false;
      event->ignore();
      window_.Send(msg::kClose);
      return true;
    case QEvent::Resize: {
      const QSize size = static_cast<QResizeEvent*>(event)->size();
      const QWidget* widget = window_.native().widget;
      const uintptr_t kind = widget->isMaximized() ? size_kind::kMaximized : size_kind::kRestored;
      window_.WindowProc(msg::kSize, kind, static_cast<intptr_t>(MakeParam(size.width(), size.height())));
      return false;
    }
    case QEvent::WindowStateChange: {
      // Minimising keeps the size, so no resize tells of it; coming back may not either.
      const QWidget* widget = window_.native().widget;
      const bool was_minimized = (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) != 0;
      if (was_minimized == widget->isMinimized()) return false;
      const uintptr_t kind = widget->isMinimized() ? size_kind::kMinimized
                             : widget->isMaximized() ? size_kind::kMaximized
                                                     : size_kind::kRestored;
      window_.WindowProc(msg::kSize, kind, static_cast<intptr_t>(MakeParam(widget->width(), widget->height())));
      return false;
    }
    case QEvent::EnabledChange: {
      const bool own = !window_.native().widget->testAttribute(Qt::WA_ForceDisabled);
      if (own == own_enabled) return false;
      own_enabled = own;
      window_.WindowProc(msg::kEnable, own ? 1 : 0, 0);
      return false;
    }
    case QEvent::Show:
      window_.WindowProc(msg::kShowWindow, 1, 0);
      return false;
    case QEvent::Hide:
      window_.WindowProc(msg::kShowWindow, 0, 0);
      return false;
    default:
      return false;
  }
}

namespace native {

void Attach(Window& window, QWidget* widget, Window* parent, int id, std::string class_name) {
  InstallIdleUpdaterOnce();
  Window::Native& n = window.native();
  n.widget = widget;
  n.client = widget;
  n.id = id;
  n.class_name = std::move(class_name);
  n.parent = parent;
  if (parent != nullptr) parent->native().children.push_back(&window);
  n.bridge = std::make_unique<EventBridge>(window);
  n.bridge->own_enabled = !widget->testAttribute(Qt::WA_ForceDisabled);
  widget->installEventFilter(n.bridge.get());
  widget->setProperty("lumivane.window", QVariant::fromValue(static_cast<void*>(&window)));
  // Qt may delete the widget on its own (an ancestor widget went away): the window then
  // ends as if it had been destroyed.
  QObject::connect(widget, &QObject::destroyed, n.bridge.get(), [&window] {
    if (window.native().destroying) return;
    window.native().widget = nullptr;  // it is half gone: nothing may touch it any more
    window.native().client = nullptr;
    window.Destroy();
  });
  n.handle = Register(&window);
}

QObject* CallbackContext(Window& window) {
  auto& callbacks = window.native().callbacks;
  if (!callbacks) callbacks = std::make_unique<QObject>();
  return callbacks.get();
}

QWidget* WidgetOf(const Window& window) { return window.native().widget; }
QWidget* ClientOf(const Window& window) { return window.native().client; }
void SetClient(Window& window, QWidget* client) { window.native().client = client; }

Window* WindowOf(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QVariant value = w->property("lumivane.window");
    if (value.isValid()) return static_cast<Window*>(value.value<void*>());
  }
  return nullptr;
}

QWidget* OwnerWidgetFor(Window* owner) {
  if (owner != nullptr && WidgetOf(*owner) != nullptr) return WidgetOf(*owner)->window();
  for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
    if (candidate != nullptr && candidate->isVisible() && WindowOf(candidate) != nullptr) return candidate;
  }
  return nullptr;
}

void AllowClose(Window& window) {
  if (window.native().bridge) window.native().bridge->allow_close = true;
}

}  // namespace native

Window::Window() : native_(std::make_unique<Native>(*this)) {}

Window::~Window() {
  native_->in_destructor = true;
  Destroy();
}

Window::Native& Window::native() const { return *native_; }

bool Window::Create(Window* parent, int id, std::string_view class_name, std::string_view text,
                    const Rect& rect, uint32_t window_style) {
  if (IsCreated()) return false;
  const bool top_level = parent == nullptr || (window_style & style::kPopup) != 0;
  QWidget* parent_widget = parent != nullptr ? native::ClientOf(*parent) : nullptr;
  auto* widget = new QWidget(top_level ? nullptr : parent_widget);
  if (top_level) {
    Qt::WindowFlags flags = Qt::Window;
    if (parent_widget != nullptr) {
      widget->setParent(parent_widget->window(), Qt::Window);
    }
    if ((window_style & style::kCaption) == 0) flags |= Qt::FramelessWindowHint;
    if ((window_style & style::kToolWindow) != 0) flags |= Qt::Tool;
    if ((window_style & style::kTopMost) != 0) flags |= Qt::WindowStaysOnTopHint;
    widget->setWindowFlags(flags);
    widget->setWindowTitle(QString::fromStdString(std::string(text)));
  }
  native_->text = std::string(text);
  widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  widget->setEnabled((window_style & style::kDisabled) == 0);
  native::Attach(*this, widget, parent, id, std::string(class_name));
  WindowProc(msg::kCreate, 0, 0);
  if ((window_style & style::kVisible) != 0) widget->show();
  return true;
}

void Window::Destroy() {
  Native& n = *native_;
  if (n.handle == 0 || n.destroying) return;
  n.destroying = true;
  if (!n.in_destructor) WindowProc(msg::kDestroy, 0, 0);
  n.callbacks.reset();
  for (Window* child : std::vector<Window*>(n.children)) child->Destroy();
  TimerQueue::Instance().KillAll(n.handle);
  Unregister(n.handle);
  n.handle = 0;
  if (n.parent != nullptr) std::erase(n.parent->native().children, this);
  n.parent = nullptr;
  if (n.widget) {
    n.widget->removeEventFilter(n.bridge.get());
    n.widget->setProperty("lumivane.window", QVariant());
    n.widget->hide();
    n.widget->deleteLater();
  }
  n.widget = nullptr;
  n.client = nullptr;
  n.bridge.reset();
  n.destroying = false;
  if (!n.in_destructor) OnFinalMessage();
}

bool Window::IsCreated() const { return native_->handle != 0; }
WindowHandle Window::handle() const { return native_->handle; }
int Window::id() const { return native_->id; }
void Window::SetId(int id) { native_->id = id; }
const std::string& Window::class_name() const { return native_->class_name; }
Window* Window::parent() const { return native_->parent; }
std::vector<Window*> Window::Children() const { return native_->children; }

Window* Window::GetDlgItem(int id) const {
  for (Window* child : native_->children) {
    if (child->id() == id) return child;
  }
  return nullptr;
}

std::string Window::GetText() const {
  if (native_->widget && native_->widget->isWindow()) {
    return native_->widget->windowTitle().toStdString();
  }
  return native_->text;
}

Size Window::GetTextExtent(std::string_view text) const {
  if (!native_->widget) return {};
  const QSize size = QFontMetrics(native_->widget->font())
                         .size(Qt::TextSingleLine, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return {size.width(), size.height()};
}

int Window::GetWrappedTextHeight(std::string_view text, int width) const {
  if (!native_->widget) return 0;
  const QRect bounds = QFontMetrics(native_->widget->font())
                           .boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), Qt::TextWordWrap,
                                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return bounds.height();
}

void Window::SetTextFont(const TextFont& font) {
  if (!native_->widget) return;
  QFont shown = native_->widget->font();
  if (!font.family.empty()) shown.setFamilies({QString::fromStdString(font.family), shown.family()});
  if (font.pixel_height > 0) shown.setPixelSize(font.pixel_height);
  shown.setWeight(static_cast<QFont::Weight>(font.weight));
  native_->widget->setFont(shown);
}

Window::TextFont Window::GetTextFont() const {
  const QFont shown = native_->widget ? native_->widget->font() : QApplication::font();
  return {shown.family().toStdString(), QFontInfo(shown).pixelSize(), shown.weight()};
}

void Window::SetText(std::string_view text) {
  native_->text = std::string(text);
  if (native_->widget && native_->widget->isWindow()) {
    native_->widget->setWindowTitle(QString::fromStdString(native_->text));
  }
}

void Window::Show(bool show) {
  if (native_->widget) native_->widget->setVisible(show);
}
bool Window::IsVisible() const { return native_->widget && native_->widget->isVisible(); }
void Window::Enable(bool enable) {
  if (native_->widget) native_->widget->setEnabled(enable);
}
bool Window::IsEnabled() const { return native_->widget && native_->widget->isEnabled(); }
void Window::SetFocus() {
  if (native_->widget) native_->widget->setFocus(Qt::OtherFocusReason);
}
bool Window::HasFocus() const {
  return native_->widget && QApplication::focusWidget() != nullptr &&
         (QApplication::focusWidget() == native_->widget ||
          native_->widget->isAncestorOf(QApplication::focusWidget()));
}
void Window::BringToFront() {
  if (!native_->widget) return;
  native_->widget->raise();
  native_->widget->activateWindow();
}

Rect Window::GetRect() const {
  if (!native_->widget) return {};
  const QRect r = native_->widget->geometry();
  return Rect::FromSize(r.x(), r.y(), r.width(), r.height());
}

Rect Window::GetScreenRect() const {
  if (!native_->widget) return {};
  const QPoint origin = native_->widget->mapToGlobal(QPoint(0, 0));
  return Rect::FromSize(origin.x(), origin.y(), native_->widget->width(), native_->widget->height());
}

Size Window::GetClientSize() const {
  if (!native_->widget) return {};
  return {native_->widget->width(), native_->widget->height()};
}

void Window::Move(const Rect& rect) {
  if (native_->widget) native_->widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void Window::Resize(int width, int height) {
  QWidget* widget = native_->widget;
  if (widget == nullptr) return;
  // A window of fixed size (a dialog) stays fixed, at the new size.
  if (widget->minimumSize() == widget->maximumSize()) {
    widget->setFixedSize(width, height);
  } else {
    widget->resize(width, height);
  }
}

Point Window::ClientToScreen(Point p) const {
  if (!native_->widget) return p;
  const QPoint global = native_->widget->mapToGlobal(QPoint(p.x, p.y));
  return {global.x(), global.y()};
}

intptr_t Window::Send(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return Send(handle(), message, wparam, lparam);
}

bool Window::Post(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return Post(handle(), message, wparam, lparam);
}

intptr_t Window::Send(WindowHandle target, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (!IsWindow(target)) return 0;
  if (IsUiThread()) return Deliver(target, message, wparam, lparam);
  intptr_t result = 0;
  InvokeOnUiThread([&] { result = Deliver(target, message, wparam, lparam); });
  return result;
}

bool Window::Post(WindowHandle target, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (!IsWindow(target)) return false;
  return PostToUiThread([=] { DeliverFromLoop(target, message, wparam, lparam); });
}

bool Window::SendNotify(WindowHandle target, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (!IsWindow(target)) return false;
  if (!IsUiThread()) return Post(target, message, wparam, lparam);
  Deliver(target, message, wparam, lparam);
  return true;
}

bool Window::SetTimer(uintptr_t timer_id, uint32_t period_ms) {
  if (!IsCreated()) return false;
  const WindowHandle target = handle();
  TimerQueue::Instance().Set(target, timer_id, period_ms,
                             [target, timer_id] { DeliverFromLoop(target, msg::kTimer, timer_id, 0); });
  return true;
}

bool Window::KillTimer(uintptr_t timer_id) {
  return IsCreated() && TimerQueue::Instance().Kill(handle(), timer_id);
}

bool Window::HasTimer(uintptr_t timer_id) const {
  return IsCreated() && TimerQueue::Instance().IsSet(handle(), timer_id);
}

bool Window::IsWindow(WindowHandle handle) {
  std::lock_guard lock(g_registry_mutex);
  return handle != 0 && g_registry.contains(handle);
}

Window* Window::FromHandle(WindowHandle handle) {
  std::lock_guard lock(g_registry_mutex);
  auto found = g_registry.find(handle);
  return found == g_registry.end() ? nullptr : found->second;
}

WindowHandle Window::Focused() {
  // The innermost of our windows that holds the focus widget (a control's own widget may hold
  // a part of the toolkit's that takes the focus).
  std::lock_guard lock(g_registry_mutex);
  for (const QWidget* widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget()) {
    for (const auto& [handle, window] : g_registry) {
      if (window->native_->widget == widget) return handle;
    }
  }
  return 0;
}

std::vector<Window*> Window::TopLevelWindows() {
  std::vector<Window*> windows;
  std::lock_guard lock(g_registry_mutex);
  for (const auto& [handle, window] : g_registry) {
    if (window->native().widget && window->native().widget->isWindow()) windows.push_back(window);
  }
  return windows;
}

Window* Window::GetActiveWindow() {
  for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
    // A window on its way out may still be the active one for a moment.
    if (candidate == nullptr || !candidate->isVisible()) continue;
    if (Window* window = native::WindowOf(candidate)) return window;
  }
  return nullptr;
}

WindowHandle Window::Find(std::string_view class_name, std::string_view text) {
  WindowHandle found = 0;
  InvokeOnUiThread([&] {
    for (Window* window : TopLevelWindows()) {
      if ((class_name.empty() || window->class_name() == class_name) &&
          (text.empty() || window->GetText() == text)) {
        found = window->handle();
        return;
      }
    }
  });
  return found;
}

void Window::OnCommandRange(int first_id, int last_id, int code, std::function<void(int)> handler) {
  native_->command_routes.push_back({first_id, last_id, code, std::move(handler)});
}

void Window::OnNotifyRange(int first_id, int last_id, int code,
                           std::function<intptr_t(NotifyHeader&)> handler) {
  native_->notify_routes.push_back({first_id, last_id, code, std::move(handler)});
}

void Window::OnMessage(uint32_t message, std::function<intptr_t(uintptr_t, intptr_t)> handler) {
  native_->message_routes.push_back({message, std::move(handler)});
}

intptr_t Window::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  for (const auto& route : native_->message_routes) {
    if (route.message == message) return route.handler(wparam, lparam);
  }
  switch (message) {
    case msg::kCommand: {
      const int id = LowPart(wparam);
      const int code = HighPart(wparam);
      for (const auto& route : native_->command_routes) {
        if (id >= route.first_id && id <= route.last_id && (route.code == kAnyCode || route.code == code)) {
          route.handler(id);
          return 0;
        }
      }
      OnCommand(id, code, FromHandle(static_cast<WindowHandle>(lparam)));
      return 0;
    }
    case msg::kNotify: {
      auto& header = *reinterpret_cast<NotifyHeader*>(lparam);
      for (const auto& route : native_->notify_routes) {
        if (header.id_from >= route.first_id && header.id_from <= route.last_id &&
            (route.code == kAnyCode || route.code == header.code)) {
          return route.handler(header);
        }
      }
      intptr_t result = 0;
      OnNotify(header, result);
      return result;
    }
    case msg::kTimer:
      OnTimer(wparam);
      return 0;
    case msg::kClose:
      OnClose();
      return 0;
    case msg::kDestroy:
      OnDestroy();
      return 0;
    case msg::kHScroll:
    case msg::kVScroll:
      OnScroll(message == msg::kHScroll, LowPart(wparam), HighPart(wparam),
               FromHandle(static_cast<WindowHandle>(lparam)));
      return 0;
    case msg::kCopyData:
      return OnCopyData(static_cast<WindowHandle>(wparam), *reinterpret_cast<const CopyData*>(lparam)) ? 1 : 0;
    case msg::kShowWindow:
      OnShowWindow(wparam != 0);
      return 0;
    case msg::kSize:
      OnSize(LowPart(static_cast<uintptr_t>(lparam)), HighPart(static_cast<uintptr_t>(lparam)));
      return 0;
    default:
      return 0;
  }
}

void Window::UpdateCommandStates() {
  for (Window* child : native_->children) {
    // Owned top-level windows get their own turn from the idle processing.
    if (child->native().widget && child->native().widget->isWindow()) continue;
    if (child->IsCommandSource()) {
      CommandUpdate update(child->id());
      child->parent()->OnUpdateCommand(update);
      child->ApplyCommandUpdate(update);
    }
    child->UpdateCommandStates();
  }
}

bool Window::IsCommandSource() const { return false; }

void Window::ApplyCommandUpdate(const CommandUpdate& update) {
  if (update.enable_set()) Enable(update.enabled());
}

bool Window::OnCommand(int, int, Window*) { return false; }
bool Window::OnNotify(NotifyHeader&, intptr_t&) { return false; }
void Window::OnTimer(uintptr_t) {}
void Window::OnClose() { Destroy(); }
void Window::OnDestroy() {}
void Window::OnScroll(bool, int, int, Window*) {}
bool Window::OnCopyData(WindowHandle, const CopyData&) { return false; }
void Window::OnShowWindow(bool) {}
void Window::OnSize(int, int) {}
void Window::OnUpdateCommand(CommandUpdate&) {}
void Window::OnFinalMessage() {}

}  // namespace ui
