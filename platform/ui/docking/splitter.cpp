/*
 * Moves the boundary between two panes only when the user lets go of the bar; until then a dark
 * band follows the pointer. Splitter owns the drag state and lends it by reference to its Qt
 * splitter widget, which passes it on to each bar it makes. A bar's mouse and key handlers update
 * that state, and a drop moves the panes and reports the resulting size through the callback.
 * Adopted panes are reparented into the widget and handed back to the parent's client widget
 * before the base class finishes destruction.
 */
#include "platform/ui/docking/splitter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QSplitter>

#include <algorithm>

#include "platform/ui/window/native.h"

namespace ui {

// Shared by the Splitter and its bars, which hold plain references to it, so it has to outlive the
// Qt widget. The QPointer members turn null by themselves when their widget is deleted elsewhere.
struct Splitter::Drag {
  int min_first = 0;
  int min_second = 0;
  bool tracking = false;
  QPointer<QWidget> band;           // the tracking bar, a child of the splitter's parent
  QPointer<QWidget> previous_focus;
  QPointer<QWidget> adopted[2];
  int centre = 0;                   // the tracked centre of the bar, splitter pixels
};

namespace {

// The bar between the panes: a press starts a drag that only moves a tracking band, a release
// moves the panes, Esc cancels.
class SplitterBar : public QSplitterHandle {
 public:
  SplitterBar(Qt::Orientation orientation, QSplitter* parent, Splitter::Drag& drag, std::function<void(int)> moved)
      : QSplitterHandle(orientation, parent), drag_(drag), moved_(std::move(moved)) {
    setFocusPolicy(Qt::ClickFocus);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    drag_.previous_focus = QApplication::focusWidget();
    // Esc reaches keyPressEvent only while the bar has the keyboard focus.
    setFocus(Qt::MouseFocusReason);
    drag_.tracking = true;
    drag_.centre = Clamp(Along(event));
    ShowBand();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!drag_.tracking) return;
    drag_.centre = Clamp(Along(event));
    ShowBand();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!drag_.tracking || event->button() != Qt::LeftButton) return;
    // The drop point comes from the release itself, not from the last move.
    const int centre = Clamp(Along(event));
    // Tracking ends before the panes move, so a callback that asks IsTracking gets false.
    EndTracking();
    // With a bar 6 pixels thick, a drop at centre 200 asks for 197; a centre of 2 would give -1
    // and becomes 0.
    moveSplitter(std::max(0, centre - splitter()->handleWidth() / 2));
    // Reads the size back instead of passing on the requested one, because Qt may have held a pane
    // at its minimum size.
    moved_(Position());
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (drag_.tracking && event->key() == Qt::Key_Escape) {
      // With tracking off, the button release that follows is ignored and the panes stay put.
      EndTracking();
      if (drag_.previous_focus) drag_.previous_focus->setFocus(Qt::OtherFocusReason);
      event->accept();
      return;
    }
    QSplitterHandle::keyPressEvent(event);
  }

 private:
  bool Horizontal() const { return orientation() == Qt::Horizontal; }
  int Extent() const { return Horizontal() ? splitter()->width() : splitter()->height(); }
  int Along(QMouseEvent* event) const {
    const QPoint p = mapTo(splitter(), event->position().toPoint());
    return Horizontal() ? p.x() : p.y();
  }
  // The lower bound is applied last, so it wins: in an extent of 400 with bounds 100 and 350, a
  // centre of 200 drops to 50 and then rises to 100.
  int Clamp(int centre) const {
    centre = std::min(centre, Extent() - drag_.min_second);
    return std::max(centre, drag_.min_first);
  }
  int Position() const { return splitter()->sizes().value(0); }
  void ShowBand() {
    QWidget* host = splitter()->parentWidget();
    if (host == nullptr) return;
    if (!drag_.band) {
      // The band is a sibling of the splitter, since QSplitter would take a child widget for
      // another pane. It is made once and reused by later drags.
      drag_.band = new QWidget(host);
      drag_.band->setAutoFillBackground(true);
      QPalette palette = drag_.band->palette();
      palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Dark));
      drag_.band->setPalette(palette);
      drag_.band->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const int thickness = splitter()->handleWidth();
    const QPoint origin = splitter()->geometry().topLeft();
    const int start = drag_.centre - thickness / 2;
    // The band's geometry is in the parent's pixels, hence the added origin: a splitter at x 20
    // with centre 200 and thickness 6 puts the band at 217.
    drag_.band->setGeometry(Horizontal() ? QRect(origin.x() + start, origin.y(), thickness, splitter()->height())
                                         : QRect(origin.x(), origin.y() + start, splitter()->width(), thickness));
    drag_.band->show();
    drag_.band->raise();
  }
  void EndTracking() {
    drag_.tracking = false;
    if (drag_.band) drag_.band->hide();
  }

  Splitter::Drag& drag_;
  std::function<void(int)> moved_;
};

class SplitterWidget : public QSplitter {
 public:
  SplitterWidget(Qt::Orientation orientation, QWidget* parent, Splitter::Drag& drag, std::function<void(int)> moved)
      : QSplitter(orientation, parent), drag_(drag), moved_(std::move(moved)) {}

 protected:
  QSplitterHandle* createHandle() override { return new SplitterBar(orientation(), this, drag_, moved_); }

 private:
  Splitter::Drag& drag_;
  std::function<void(int)> moved_;
};

}  // namespace

Splitter::Splitter() : drag_(std::make_unique<Drag>()) {}

// Destroy has to be called here: from the base destructor a virtual call would no longer reach
// Splitter::OnDestroy, and drag_ would be gone.
Splitter::~Splitter() { Destroy(); }

bool Splitter::Create(Window* parent, int id, const Rect& rect, bool vertical) {
  if (IsCreated() || parent == nullptr || !parent->IsCreated()) return false;
  auto* splitter = new SplitterWidget(vertical ? Qt::Vertical : Qt::Horizontal, native::ClientOf(*parent), *drag_,
                                      [this](int position) {
                                        // on_moved_ is looked up at each call, so the callback may
                                        // be set or replaced after Create.
                                        if (on_moved_) on_moved_(position);
                                      });
  // Neither pane can be dragged shut; a drop that would do so stops at the pane's minimum size.
  splitter->setChildrenCollapsible(false);
  splitter->setOpaqueResize(false);
  splitter->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  native::Attach(*this, splitter, parent, id, "Splitter");
  splitter->show();
  return true;
}

bool Splitter::AdoptPanes(Window* first, Window* second) {
  auto* splitter = static_cast<QSplitter*>(native::WidgetOf(*this));
  QWidget* panes[2] = {first != nullptr ? native::WidgetOf(*first) : nullptr,
                       second != nullptr ? native::WidgetOf(*second) : nullptr};
  // Everything is checked before the first pane is touched, so a false answer leaves both where
  // they were.
  if (splitter == nullptr || panes[0] == nullptr || panes[1] == nullptr) return false;
  for (int i = 0; i < 2; ++i) {
    // A pane fills the splitter across, whatever size it would choose on its own.
    panes[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    panes[i]->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    splitter->insertWidget(i, panes[i]);
    panes[i]->show();
    drag_->adopted[i] = panes[i];
  }
  // The first pane keeps its extent; the second takes what the splitter gains or loses.
  splitter->setStretchFactor(0, 0);
  // Qt keeps stretch factors in each widget's size policy, so they must be set after the
  // setSizePolicy calls above, which would reset them.
  splitter->setStretchFactor(1, 1);
  // Laid out at once, so that a position set next shares the splitter's whole extent.
  splitter->refresh();
  return true;
}

void Splitter::OnDestroy() {
  // Adopted panes belong to the parent: they must not go with the splitter's widget.
  QWidget* home = parent() != nullptr ? native::ClientOf(*parent()) : nullptr;
  for (QPointer<QWidget>& pane : drag_->adopted) {
    if (pane && home != nullptr) {
      // Panes come back hidden; their owner has to show them again.
      pane->hide();
      pane->setParent(home);
    }
    pane = nullptr;
  }
  // The band is a child of the splitter's parent, so it would not go with the splitter's widget.
  if (drag_->band) delete drag_->band.data();
  drag_->tracking = false;
  Window::OnDestroy();
}

int Splitter::GetPosition() const {
  auto* splitter = static_cast<QSplitter*>(native::WidgetOf(*this));
  if (splitter == nullptr || splitter->count() < 2) return 0;
  return splitter->sizes().front();
}

// Does not call the position callback, so an owner can restore a stored position without hearing
// it back.
bool Splitter::SetPosition(int pixels) {
  auto* splitter = static_cast<QSplitter*>(native::WidgetOf(*this));
  if (splitter == nullptr || splitter->count() < 2) return false;
  QList<int> sizes = splitter->sizes();
  int total = 0;
  for (int s : sizes) total += s;
  // Before a layout the sizes may add up to zero; the widget's own extent then stands in.
  if (total <= 0) total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
  // With sizes 100 and 300, a request for 500 is cut to 400 and leaves 0 for the second pane.
  const int first = std::clamp(pixels, 0, std::max(total, 0));
  sizes[0] = first;
  sizes[1] = total - first;
  for (qsizetype i = 2; i < sizes.size(); ++i) sizes[i] = 0;
  splitter->setSizes(sizes);
  return true;
}

void Splitter::SetBarThickness(int pixels) {
  if (auto* splitter = static_cast<QSplitter*>(native::WidgetOf(*this))) splitter->setHandleWidth(pixels);
}

int Splitter::GetBarThickness() const {
  auto* splitter = static_cast<QSplitter*>(native::WidgetOf(*this));
  return splitter != nullptr ? splitter->handleWidth() : 0;
}

// Read at each mouse event, so new bounds apply from the next one, even during a drag. They do not
// limit SetPosition.
void Splitter::SetDragBounds(int min_first, int min_second) {
  drag_->min_first = min_first;
  drag_->min_second = min_second;
}

bool Splitter::IsTracking() const { return drag_->tracking; }

Rect Splitter::TrackingBarRect() const {
  QWidget* widget = native::WidgetOf(*this);
  if (!drag_->tracking || !drag_->band || widget == nullptr) return {};
  // Undoes the offset ShowBand added: 217 in the parent is 197 in a splitter at x 20.
  const QRect band = drag_->band->geometry().translated(-widget->geometry().topLeft());
  return Rect::FromSize(band.x(), band.y(), band.width(), band.height());
}

}  // namespace ui
