/*
 * Runs a pop-up through closed, showing, shown, hiding and closed again, driven by two window
 * timers. Show attaches a PopupWidget, which paints from the State it shares with PopupControl and
 * reports the pointer, drags and clicks back. The animation timer moves the window through
 * ApplyFrame, and the display timer starts the hiding. SetState stores each new state and then
 * tells the owner. The end of the display time, Close and msg::kClose all lead to Finish, which
 * ends a modal loop and destroys the window. With auto-delete the object is gone after that, so
 * callers of Finish must touch no member afterwards.
 */
#include "platform/ui/popup/popup_control.h"

#include <QEnterEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <map>

#include "platform/os/clock.h"
#include "platform/ui/app/registered_messages.h"
#include "platform/ui/popup/popup_markup.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

constexpr Size kStartingSize{170, 130};
// Painting and FitItemToContent both take this off each side; if they differed, text would wrap in
// another width than the one measured.
constexpr int kTextMargin = 2;

// Animation progress must use the same clock as the window's timers, or a step would fire with the
// wrong elapsed time.
uint64_t NowMs() { return os::CurrentClock().MonotonicMilliseconds(); }

// kLeft and kTop are 0 and cannot be tested as bits, so they are what remains when no other bit is
// set. Centring wins over kRight or kBottom. For example kRight | kBottom, 0xA, gives right,
// bottom and word wrap.
int QtAlignment(uint32_t alignment) {
  int flags = Qt::TextWordWrap;
  flags |= (alignment & popup_align::kCenter) != 0 ? Qt::AlignHCenter
           : (alignment & popup_align::kRight) != 0 ? Qt::AlignRight
                                                    : Qt::AlignLeft;
  flags |= (alignment & popup_align::kVCenter) != 0 ? Qt::AlignVCenter
           : (alignment & popup_align::kBottom) != 0 ? Qt::AlignBottom
                                                     : Qt::AlignTop;
  return flags;
}

// Used for both drawing and measuring, so that bold text is measured at its bold width.
QFont ItemFont(const QFont& base, const PopupItem& item) {
  QFont font = base;
  font.setBold(item.bold);
  font.setUnderline(item.hyperlink);
  return font;
}

std::string ShownText(const PopupItem& item) {
  return item.markup.empty() ? item.caption : MarkupPlainText(item.markup);
}

// `size`, no larger than the work area of the screen that `corner` is on (the primary screen's
// when it is on none), so that a pop-up with a long text stays on the screen.
Size BoundedToScreen(Size size, Point corner) {
  // The corner is one pixel past the pop-up's last one. On a 1920 by 1080 screen it is (1920,
  // 1080), which lies off that screen; (1919, 1079) is on it.
  QScreen* screen = QGuiApplication::screenAt(QPoint(corner.x - 1, corner.y - 1));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return size;
  const QRect area = screen->availableGeometry();
  return {std::min(size.width, area.width()), std::min(size.height, area.height())};
}

}  // namespace

uint32_t PopupNotifyMessage() {
  static const uint32_t message = RegisterWindowMessage("lumivane.ui.popup.notify");
  return message;
}

// Settings and running state in one place. The widget holds a reference to it, so it must not be
// replaced while a window is open.
struct PopupControl::State {
  Size size = kStartingSize;
  // Tells a corner that was set from the default one, which GetCorner works out anew on each call.
  bool corner_set = false;
  Point corner;
  int alpha = 255;
  PopupAnimation animation = PopupAnimation::kNone;
  uint32_t animation_delay = 500;
  uint32_t show_delay = 5000;
  bool auto_delete = false;
  bool allow_move = false;
  QPixmap background;
  Color border{0xC3, 0xD6, 0xFF};
  std::vector<PopupItem> items;
  std::map<int, QPixmap> images;
  PopupState state = PopupState::kClosed;
  // Kept as a handle and not as a pointer; 0 means that nobody is notified.
  WindowHandle owner = 0;
  // Clock time at which the current showing or hiding began.
  uint64_t animation_start = 0;
  // Remembers a pointer that arrived while the pop-up was still appearing, so that the display
  // timer is not started under it.
  bool hover = false;
  // Points at the local loop of ShowModal while that runs, otherwise null.
  QEventLoop* modal_loop = nullptr;
};

// The pop-up's window: draws the background and the items, reports clicks and the pointer.
class PopupWidget : public QWidget {
 public:
  PopupWidget(PopupControl& owner, PopupControl::State& state)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
        owner_(owner), state_(state), alive_(native::CallbackContext(owner)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
  }
  std::function<void()> on_enter;
  std::function<void()> on_leave;
  std::function<void(QPoint)> on_moved;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!state_.background.isNull()) {
      painter.drawPixmap(rect(), state_.background);
    } else {
      painter.fillRect(rect(), Qt::white);
      painter.setPen(QColor(state_.border.red, state_.border.green, state_.border.blue));
      // Qt draws a rectangle's right and bottom lines one pixel beyond its width and height, so
      // without the adjustment they would fall outside the widget.
      painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // Later items are painted over earlier ones; mouseReleaseEvent searches backwards to match.
    for (const PopupItem& item : state_.items) {
      const QRect area(item.rect.left, item.rect.top, item.rect.Width(), item.rect.Height());
      // The image comes first, so a caption or markup in the same item is drawn over it.
      if (auto image = state_.images.find(item.image_id); image != state_.images.end()) {
        painter.drawPixmap(area.topLeft(), image->second);
      }
      if (!item.markup.empty() && GetPopupMarkupRenderer()) {
        GetPopupMarkupRenderer()(&painter, item.rect, item.markup);
        continue;
      }
      painter.setFont(ItemFont(font(), item));
      painter.setPen(item.hyperlink ? QColor(0, 0, 0xFF) : QColor(item.text_color.red, item.text_color.green, item.text_color.blue));
      painter.drawText(area.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin), QtAlignment(item.alignment),
                       QString::fromStdString(ShownText(item)));
    }
  }
  void mousePressEvent(QMouseEvent* event) override { press_ = event->globalPosition().toPoint(); moved_ = false; }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!alive_ || !state_.allow_move || (event->buttons() & Qt::LeftButton) == 0) return;
    const QPoint now = event->globalPosition().toPoint();
    // Global coordinates are needed because local ones shift with the window. Going from (500,
    // 500) to (510, 505) moves it by (10, 5), and the new point becomes the base of the next step.
    move(pos() + now - press_);
    press_ = now;
    moved_ = true;
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!alive_ || event->button() != Qt::LeftButton) return;
    if (moved_) {
      // QRect's bottomRight is the last pixel inside, while a corner is one past it: a window at
      // (430, 270) of 170 by 130 gives (599, 399) and so the corner (600, 400). A drag ends here
      // and does not count as a click.
      if (on_moved) on_moved(frameGeometry().bottomRight() + QPoint(1, 1));
      return;
    }
    const QPoint at = event->position().toPoint();
    for (int i = static_cast<int>(state_.items.size()) - 1; i >= 0; --i) {
      const Rect& r = state_.items[i].rect;
      if (r.Contains({at.x(), at.y()})) {
        // Only the topmost item under the pointer is clicked. Return at once: the click's handler
        // may close and destroy the pop-up.
        owner_.ClickItem(i);
        return;
      }
    }
  }
  void enterEvent(QEnterEvent*) override {
    if (alive_ && on_enter) on_enter();
  }
  void leaveEvent(QEvent*) override {
    if (alive_ && on_leave) on_leave();
  }

 private:
  PopupControl& owner_;
  PopupControl::State& state_;
  // Turns null when the control's callback context is destroyed; the move, release, enter and
  // leave handlers test it before they use owner_ or state_.
  QPointer<QObject> alive_;
  QPoint press_;
  bool moved_ = false;
};

PopupControl::PopupControl() : state_(std::make_unique<State>()) {}

// Destroying the window can lead to OnFinalMessage, which would delete the object a second time if
// auto-delete were still on.
PopupControl::~PopupControl() {
  state_->auto_delete = false;  // being deleted already
  Destroy();
}

void PopupControl::SetPopupSize(Size size) { state_->size = size; }
// The requested size stays stored and is bounded on each call, so a corner on a larger screen
// brings back what was cut.
Size PopupControl::GetPopupSize() const { return BoundedToScreen(state_->size, GetCorner()); }

void PopupControl::SetCorner(Point corner) {
  state_->corner = corner;
  state_->corner_set = true;
  // An open pop-up jumps to its full frame at the new corner; a running animation sets its partial
  // frame again at the next step.
  if (IsCreated()) ApplyFrame(1.0);
}

Point PopupControl::GetCorner() const {
  if (state_->corner_set) return state_->corner;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // QRect's right and bottom are the last pixels inside the area, hence the added 1.
  return {area.right() + 1, area.bottom() + 1};
}

// An open pop-up takes the new value with its next ApplyFrame. Values out of range are pulled in,
// so 300 becomes 255.
void PopupControl::SetTransparency(int alpha) { state_->alpha = std::clamp(alpha, 0, 255); }
void PopupControl::SetAnimation(PopupAnimation animation) { state_->animation = animation; }
void PopupControl::SetAnimationDelay(uint32_t ms) { state_->animation_delay = ms; }
void PopupControl::SetShowDelay(uint32_t ms) { state_->show_delay = ms; }
void PopupControl::SetAutoDelete(bool auto_delete) { state_->auto_delete = auto_delete; }
void PopupControl::AllowMove(bool allow) { state_->allow_move = allow; }
void PopupControl::SetBorderColor(Color color) { state_->border = color; }

bool PopupControl::SetBackgroundImage(std::span<const uint8_t> image) {
  QPixmap picture;
  // Data that cannot be decoded leaves the earlier background and size as they were.
  if (!picture.loadFromData(image.data(), static_cast<uint>(image.size()))) return false;
  state_->background = picture;
  state_->size = {picture.width(), picture.height()};
  return true;
}

int PopupControl::AddItem(const PopupItem& item) {
  state_->items.push_back(item);
  if (QWidget* widget = native::WidgetOf(*this)) widget->update();
  // The result is the index for GetItem, FitItemToContent and ClickItem, not the item's id.
  return static_cast<int>(state_->items.size()) - 1;
}

void PopupControl::RemoveAllItems() { state_->items.clear(); }
int PopupControl::ItemCount() const { return static_cast<int>(state_->items.size()); }
// at() throws for an index out of range, negative ones included. The reference lasts until items
// are added or removed.
const PopupItem& PopupControl::GetItem(int index) const { return state_->items.at(index); }

bool PopupControl::AddImage(int image_id, std::span<const uint8_t> image) {
  QPixmap picture;
  if (!picture.loadFromData(image.data(), static_cast<uint>(image.size()))) return false;
  state_->images[image_id] = picture;
  return true;
}

void PopupControl::FitItemToContent(int index) {
  if (index < 0 || index >= ItemCount()) return;
  PopupItem& item = state_->items[index];
  // A width of 0 means not yet known, so the text is measured in a width large enough that it
  // normally does not wrap.
  const int width = item.rect.Width() > 0 ? item.rect.Width() : 10000;
  Size needed;
  if (!item.markup.empty() && GetPopupMarkupRenderer()) {
    // The null painter makes the renderer measure without drawing.
    needed = GetPopupMarkupRenderer()(nullptr, Rect::FromSize(0, 0, width, 0), item.markup);
  } else {
    QFont base = native::WidgetOf(*this) != nullptr ? native::WidgetOf(*this)->font() : QGuiApplication::font();
    const QFontMetrics metrics(ItemFont(base, item));
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width - 2 * kTextMargin, 100000), QtAlignment(item.alignment),
                                              QString::fromStdString(ShownText(item)));
    // Gives back the margins taken off for measuring: in an item 300 wide the text wraps at 296,
    // and a text 40 high needs 44.
    needed = {bounds.width() + 2 * kTextMargin, bounds.height() + 2 * kTextMargin};
  }
  if (auto image = state_->images.find(item.image_id); image != state_->images.end()) {
    needed.width = std::max(needed.width, image->second.width());
    needed.height = std::max(needed.height, image->second.height());
  }
  // A width of 0 is replaced by the measured one and any other is kept; the height is replaced in
  // both cases.
  item.rect.right = item.rect.left + (item.rect.Width() > 0 ? item.rect.Width() : needed.width);
  item.rect.bottom = item.rect.top + needed.height;
}

bool PopupControl::Show(Window* owner) {
  State& s = *state_;
  // The state alone is not enough: Finish announces kClosed before the window is destroyed, and a
  // Show called from that notice is refused here.
  if (s.state != PopupState::kClosed || IsCreated()) return false;
  s.owner = owner == nullptr ? 0 : owner->handle();
  auto* widget = new PopupWidget(*this, s);
  widget->on_enter = [this] {
    state_->hover = true;
    if (state_->state == PopupState::kShown) KillTimer(kDisplayTimer);
    // The pointer rescues a pop-up that is already hiding: it returns to its full frame and stays
    // until the pointer leaves.
    if (state_->state == PopupState::kHiding) {
      KillTimer(kAnimationTimer);
      ApplyFrame(1.0);
      SetState(PopupState::kShown);
    }
  };
  widget->on_leave = [this] {
    state_->hover = false;
    // Leaving starts the whole display time again, not what was left of it.
    if (state_->state == PopupState::kShown && state_->show_delay > 0) SetTimer(kDisplayTimer, state_->show_delay);
  };
  widget->on_moved = [this](QPoint corner) {
    // Stored directly, because the window already stands there and SetCorner would only place it
    // again.
    state_->corner = {corner.x(), corner.y()};
    state_->corner_set = true;
    if (state_->owner != 0) {
      Window::Send(state_->owner, PopupNotifyMessage(), popup_notify::kPositionChanged,
                   static_cast<intptr_t>(MakeParam(corner.x(), corner.y())));
    }
  };
  native::Attach(*this, widget, nullptr, 0, "LumivanePopup");
  WindowProc(msg::kCreate, 0, 0);
  // A handler of msg::kCreate may have destroyed the window; nothing is shown then.
  if (!IsCreated()) return false;
  const bool animated = s.animation != PopupAnimation::kNone && s.animation_delay > 0;
  // The first frame is set before show(), so an animated pop-up does not flash up in full.
  ApplyFrame(animated ? 0.0 : 1.0);
  widget->show();
  // Announced without an animation too, so an owner sees kShowing before kShown either way.
  SetState(PopupState::kShowing);
  if (animated) {
    s.animation_start = NowMs();
    SetTimer(kAnimationTimer, kAnimationStepMs);
  } else {
    SetState(PopupState::kShown);
    if (s.show_delay > 0) SetTimer(kDisplayTimer, s.show_delay);
  }
  return true;
}

void PopupControl::ShowModal(Window* owner) {
  if (!Show(owner)) return;
  QEventLoop loop;
  // Finish ends the loop through this pointer. The nested loop keeps timers and posted messages
  // running, which is what lets the pop-up close.
  state_->modal_loop = &loop;
  loop.exec();
  // The pop-up may have deleted itself (auto-delete): touch nothing after the loop.
}

void PopupControl::Close() {
  if (state_->state != PopupState::kShown) return;
  // Left running, the display timer could fire during the hiding and start it over from the full
  // frame.
  KillTimer(kDisplayTimer);
  StartHiding();
}

PopupState PopupControl::state() const { return state_->state; }

void PopupControl::ClickItem(int index) {
  if (index < 0 || index >= ItemCount()) return;
  OnItemClick(state_->items[index].id);
}

void PopupControl::OnItemClick(int item_id) {
  if (state_->owner != 0) Window::Send(state_->owner, PopupNotifyMessage(), popup_notify::kItemClick, item_id);
}

void PopupControl::OnStateChanged(PopupState state) {
  if (state_->owner != 0) {
    Window::Send(state_->owner, PopupNotifyMessage(), popup_notify::kStateChanged, static_cast<intptr_t>(state));
  }
}

void PopupControl::SetState(PopupState state) {
  // Stored before the notice, so a handler that asks state() gets the new value.
  state_->state = state;
  OnStateChanged(state);
}

void PopupControl::OnTimer(uintptr_t timer_id) {
  State& s = *state_;
  if (timer_id == kDisplayTimer) {
    // Window timers repeat, so this one is stopped at its first tick.
    KillTimer(kDisplayTimer);
    StartHiding();
    return;
  }
  if (timer_id != kAnimationTimer) return;
  // Elapsed share of the animation, capped for late ticks: of 300 ms, 150 give 0.5 and 320 give
  // 1.0.
  const double fraction = std::min(1.0, static_cast<double>(NowMs() - s.animation_start) / s.animation_delay);
  if (s.state == PopupState::kShowing) {
    ApplyFrame(fraction);
    if (fraction < 1.0) return;
    KillTimer(kAnimationTimer);
    SetState(PopupState::kShown);
    if (s.show_delay > 0 && !s.hover) SetTimer(kDisplayTimer, s.show_delay);
  } else if (s.state == PopupState::kHiding) {
    // Hiding plays the frames backwards: 150 of 300 ms leave half of the pop-up visible.
    ApplyFrame(1.0 - fraction);
    if (fraction >= 1.0) Finish();
  }
}

void PopupControl::StartHiding() {
  State& s = *state_;
  // kHiding is announced even when no animation follows and Finish runs at once.
  SetState(PopupState::kHiding);
  if (s.animation == PopupAnimation::kNone || s.animation_delay == 0) {
    Finish();
    return;
  }
  s.animation_start = NowMs();
  SetTimer(kAnimationTimer, kAnimationStepMs);
}

// Unlike Close this acts in any state and skips the hiding animation.
void PopupControl::OnClose() { Finish(); }

void PopupControl::Finish() {
  State& s = *state_;
  // Nothing is open, so kClosed is not announced a second time.
  if (s.state == PopupState::kClosed && !IsCreated()) return;
  KillTimer(kAnimationTimer);
  KillTimer(kDisplayTimer);
  SetState(PopupState::kClosed);
  // Must come before Destroy, after which the object may be gone. quit() only marks the loop to
  // end; exec returns once the current handler has.
  if (s.modal_loop != nullptr) {
    s.modal_loop->quit();
    s.modal_loop = nullptr;
  }
  Destroy();  // OnFinalMessage may delete this: nothing after it
}

void PopupControl::OnFinalMessage() {
  // Auto-delete needs an object made with new.
  if (state_->auto_delete) delete this;
}

// `visible` runs from 0, hidden, to 1, fully shown, and the bottom-right corner is the anchor. For
// 170 by 130 at the corner (600, 400) and 0.5, kSlide puts the full-sized window at top 335,
// partly below the corner. kUnfold gives a window 65 high with the same top, and kFade halves the
// opacity in place.
void PopupControl::ApplyFrame(double visible) {
  State& s = *state_;
  QWidget* widget = native::WidgetOf(*this);
  if (widget == nullptr) return;
  const Point corner = GetCorner();
  const Size size = GetPopupSize();
  int width = size.width;
  int height = size.height;
  int top = corner.y - height;
  double opacity = s.alpha / 255.0;
  switch (s.animation) {
    case PopupAnimation::kFade:
      opacity *= visible;
      break;
    case PopupAnimation::kSlide:
      top += static_cast<int>((1.0 - visible) * height);
      break;
    case PopupAnimation::kUnfold:
      // At least one pixel high, so the window does not become empty in the first and last frames.
      height = std::max(1, static_cast<int>(visible * height));
      top = corner.y - height;
      break;
    case PopupAnimation::kNone:
      break;
  }
  widget->setGeometry(corner.x - width, top, width, height);
  widget->setWindowOpacity(opacity);
}

}  // namespace ui
