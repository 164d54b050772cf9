/*
 * Builds a status bar as one horizontal strip of pane widgets inside a QStatusBar. The pane vector
 * holds the order and the texts, and Relayout rebuilds the strip from it after an insert, a
 * removal or a width change. Create has to come first, since InsertPane refuses until the window
 * exists. SetPaneText decides for each text whether its pane draws markup or a plain string, so
 * switching markup on or off sends every stored text through it again.
 */
#include "platform/ui/frame/status_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>

#include <algorithm>

#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/window/native.h"

namespace ui {

// A pane's widget: plain text, or its markup document drawn over the whole pane.
class StatusPaneWidget : public QFrame {
 public:
  StatusPaneWidget(QWidget* parent, const markup::MarkupContext& context) : QFrame(parent), document(context) {}
  QSize sizeHint() const override {
    // A fixed width wins over the content. Otherwise the content's width gets a margin: a plain
    // text 40 pixels wide asks for 52.
    if (fixed_width > 0) return {fixed_width, fontMetrics().height() + 6};
    if (use_markup) {
      // Qt declares sizeHint const but measuring needs a mutable document, hence the cast. The
      // huge limits let the markup report its natural size.
      Size wanted = const_cast<markup::MarkupDocument&>(document).Measure({100000, 100000});
      return {wanted.width + 8, std::max(wanted.height, fontMetrics().height()) + 6};
    }
    return {fontMetrics().horizontalAdvance(text) + 12, fontMetrics().height() + 6};
  }
  // Without a fixed width the pane may shrink to nothing, so a long text sets no lower limit on
  // the strip's width.
  QSize minimumSizeHint() const override { return {fixed_width > 0 ? fixed_width : 0, fontMetrics().height() + 6}; }

  QString text;
  markup::MarkupDocument document;
  bool use_markup = false;
  int fixed_width = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inner = contentsRect().adjusted(3, 0, -3, 0);
    if (use_markup) {
      document.Paint(painter, Rect::FromSize(inner.x(), inner.y(), inner.width(), inner.height()));
    } else {
      painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
  }
};

struct StatusBar::Pane {
  int id = 0;
  bool pop_out = false;
  std::string text;
  // The strip owns the widget as its Qt parent. This pointer turns null when the widget goes
  // first, which is why the methods test it.
  QPointer<StatusPaneWidget> widget;
};

StatusBar::StatusBar() : markup_context_(std::make_unique<markup::MarkupContext>()) {}

// Takes the window down while markup_context_ still exists, because the pane documents were built
// on that context.
StatusBar::~StatusBar() { Destroy(); }

bool StatusBar::Create(Window* frame, int id) {
  if (IsCreated() || frame == nullptr || !frame->IsCreated()) return false;
  auto* bar = new QStatusBar(native::WidgetOf(*frame));
  bar->setSizeGripEnabled(false);
  auto* strip = new QWidget(bar);
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  bar->addWidget(strip, 1);
  native::Attach(*this, bar, frame, id, "msctls_statusbar32");
  native::SetClient(*this, strip);
  InsertPane(0, kSeparatorPaneId);
  return true;
}

void StatusBar::EnableMarkup(bool enable) {
  markup_enabled_ = enable;
  // The copy is needed: SetPaneText replaces pane->text and parses its argument afterwards, so a
  // view into pane->text would dangle.
  for (const auto& pane : panes_) SetPaneText(pane->id, std::string(pane->text));
}

StatusBar::Pane* StatusBar::Find(int pane_id) {
  const int index = FindPane(pane_id);
  return index < 0 ? nullptr : panes_[static_cast<size_t>(index)].get();
}

int StatusBar::FindPane(int pane_id) const {
  const auto found = std::find_if(panes_.begin(), panes_.end(), [pane_id](const auto& p) { return p->id == pane_id; });
  return found == panes_.end() ? -1 : static_cast<int>(found - panes_.begin());
}

int StatusBar::GetPaneId(int index) const {
  return index >= 0 && index < GetPaneCount() ? panes_[static_cast<size_t>(index)]->id : -1;
}

bool StatusBar::InsertPane(int index, int pane_id, int width, bool pop_out) {
  if (!IsCreated() || FindPane(pane_id) >= 0) return false;
  auto pane = std::make_unique<Pane>();
  pane->id = pane_id;
  pane->pop_out = pop_out;
  pane->widget = new StatusPaneWidget(native::ClientOf(*this), *markup_context_);
  pane->widget->setFrameStyle(QFrame::Panel | (pop_out ? QFrame::Raised : QFrame::Sunken));
  pane->widget->fixed_width = width;
  // The callback holds a QPointer, so an invalidation that arrives after the widget's deletion
  // does nothing.
  pane->widget->document.SetInvalidateCallback([widget = pane->widget] {
    if (widget) widget->update();
  });
  // An index out of range appends. With the separator alone, 0 puts the pane before it and -1
  // after it.
  const int at = index < 0 || index > GetPaneCount() ? GetPaneCount() : index;
  panes_.insert(panes_.begin() + at, std::move(pane));
  Relayout();
  return true;
}

bool StatusBar::RemovePane(int pane_id) {
  const int index = FindPane(pane_id);
  if (index < 0) return false;
  // The entry does not own its widget, so erasing it alone would leave the widget in the strip.
  if (panes_[static_cast<size_t>(index)]->widget) delete panes_[static_cast<size_t>(index)]->widget;
  panes_.erase(panes_.begin() + index);
  Relayout();
  return true;
}

void StatusBar::Relayout() {
  // Emptying the layout deletes its items only; the widgets stay children of the strip and are
  // added again in vector order.
  auto* layout = static_cast<QHBoxLayout*>(native::ClientOf(*this)->layout());
  while (layout->count() > 0) delete layout->takeAt(0);
  for (const auto& pane : panes_) {
    if (!pane->widget) continue;
    // Only the separator stretches: in a 600 pixel strip with panes of 100 and 300 and two gaps of
    // 2, it gets 196.
    layout->addWidget(pane->widget, pane->id == kSeparatorPaneId ? 1 : 0);
    if (pane->widget->fixed_width > 0) pane->widget->setFixedWidth(pane->widget->fixed_width);
    pane->widget->updateGeometry();
  }
  layout->activate();
}

bool StatusBar::SetPaneText(int pane_id, std::string_view text) {
  Pane* pane = Find(pane_id);
  if (pane == nullptr || !pane->widget) return false;
  pane->text = std::string(text);
  StatusPaneWidget& widget = *pane->widget;
  // SetMarkup runs only while markup is enabled; when it answers false the pane falls back to
  // plain text.
  widget.use_markup = markup_enabled_ && widget.document.SetMarkup(text);
  widget.text = QString::fromStdString(pane->text);
  widget.setToolTip(widget.use_markup ? QString() : widget.text);
  widget.updateGeometry();
  widget.update();
  return true;
}

std::string StatusBar::GetPaneText(int pane_id) const {
  const int index = FindPane(pane_id);
  return index < 0 ? std::string() : panes_[static_cast<size_t>(index)]->text;
}

bool StatusBar::SetPaneWidth(int pane_id, int width) {
  Pane* pane = Find(pane_id);
  if (pane == nullptr || !pane->widget) return false;
  pane->widget->fixed_width = std::max(0, width);
  // Relayout sets a fixed width but never lifts one, so the old limits are removed here.
  if (width <= 0) {
    pane->widget->setMinimumWidth(0);
    pane->widget->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  Relayout();
  return true;
}

bool StatusBar::IsPopOut(int pane_id) const {
  const int index = FindPane(pane_id);
  return index >= 0 && panes_[static_cast<size_t>(index)]->pop_out;
}

Rect StatusBar::GetPaneRect(int pane_id) const {
  const int index = FindPane(pane_id);
  if (index < 0 || !panes_[static_cast<size_t>(index)]->widget) return {};
  QWidget* widget = panes_[static_cast<size_t>(index)]->widget;
  const QPoint at = widget->mapTo(native::WidgetOf(*this), QPoint(0, 0));
  return Rect::FromSize(at.x(), at.y(), widget->width(), widget->height());
}

}  // namespace ui
