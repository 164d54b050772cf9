/*
 * Shows a title, a text and an icon in a frameless, translucent Qt widget that paints itself as a
 * balloon with a stem. The setters of BalloonTip keep each value in State and copy it to the
 * widget when one is attached, so the getters answer without a window. CreateTip therefore comes
 * before the title, text and icon that are to be seen. The position may be set earlier, because
 * TrackActivate applies the stored point again when it shows the balloon. A left press travels the
 * other way, from the widget to the window's WindowProc.
 */
#include "platform/ui/popup/balloon_tip.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/ui/window/mouse_messages.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// The stem takes the top 12 pixels of the widget, and its base is as wide as it is high, from x 16
// to 28.
constexpr int kStemHeight = 12;
// Distance of the stem's tip from the widget's left edge; positioning subtracts it, so a tracked x
// of 300 puts the widget at 284.
constexpr int kStemOffset = 16;

class BalloonWidget : public QWidget {
 public:
  BalloonWidget()
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Leaves the strip beside the stem and the area outside the rounded corners see-through
    // instead of a filled rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // The top margin of 18 keeps the labels below the stem and 6 pixels inside the body.
    layout->setContentsMargins(10, kStemHeight + 6, 10, 8);
    auto* top = new QHBoxLayout;
    icon = new QLabel(this);
    title = new QLabel(this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    top->addWidget(icon);
    top->addWidget(title, 1);
    layout->addLayout(top);
    text = new QLabel(this);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  QLabel* icon;
  QLabel* title;
  QLabel* text;

 protected:
  // A press on the balloon is its window's to act on (the owner hides it).
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    if (Window* window = native::WindowOf(this)) {
      const QPoint p = event->position().toPoint();
      window->WindowProc(msg::kLButtonDown, 0, static_cast<intptr_t>(MakeParam(p.x(), p.y())));
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixels centre the one-pixel outline on pixel rows: at a height of 60 the body runs
    // from 12.5 to 59.5, so the border is sharp and not cut off.
    const QRectF body(0.5, kStemHeight + 0.5, width() - 1.0, height() - kStemHeight - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPolygonF stem;
    // The base at y 13 reaches half a pixel into the body, so the two shapes overlap and can
    // merge.
    stem << QPointF(kStemOffset, kStemHeight + 1) << QPointF(kStemOffset, 0) << QPointF(kStemOffset + kStemHeight, kStemHeight + 1);
    path.addPolygon(stem);
    // With the odd-even rule the overlap would become a gap. Winding fill keeps it, and
    // simplified() then drops the inner edges, so no line separates stem and body.
    path.setFillRule(Qt::WindingFill);
    painter.setPen(QColor(0x76, 0x76, 0x76));
    painter.setBrush(QColor(0xFF, 0xFF, 0xE1));
    painter.drawPath(path.simplified());
  }
};

}  // namespace

struct BalloonTip::State {
  std::string title;
  std::string text;
  TaskDialogIcon icon = TaskDialogIcon::kNone;
  Point point;
  // The last request made through TrackActivate; IsShown also asks whether the window is really
  // visible.
  bool shown = false;
};

BalloonTip::BalloonTip() : state_(std::make_unique<State>()) {}
// The window goes while state_ still exists, as members are destroyed after this body.
BalloonTip::~BalloonTip() { Destroy(); }

bool BalloonTip::CreateTip() {
  if (IsCreated()) return false;
  auto* widget = new BalloonWidget;
  native::Attach(*this, widget, nullptr, 0, "tooltips_class32");
  widget->hide();
  return true;
}

void BalloonTip::SetTitle(std::string_view title) {
  state_->title = std::string(title);
  if (auto* widget = dynamic_cast<BalloonWidget*>(native::WidgetOf(*this))) {
    widget->title->setText(QString::fromStdString(state_->title));
    // An empty title hides its label, so it takes no room in the layout.
    widget->title->setVisible(!state_->title.empty());
    widget->adjustSize();
  }
}

void BalloonTip::SetTipText(std::string_view text) {
  state_->text = std::string(text);
  if (auto* widget = dynamic_cast<BalloonWidget*>(native::WidgetOf(*this))) {
    widget->text->setText(QString::fromStdString(state_->text));
    widget->adjustSize();
  }
}

void BalloonTip::SetIcon(TaskDialogIcon icon) {
  state_->icon = icon;
  auto* widget = dynamic_cast<BalloonWidget*>(native::WidgetOf(*this));
  if (widget == nullptr) return;
  QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
  if (icon == TaskDialogIcon::kError) which = QStyle::SP_MessageBoxCritical;
  if (icon == TaskDialogIcon::kWarning) which = QStyle::SP_MessageBoxWarning;
  // kNone clears and hides the label. The size is not refitted here; TrackActivate does that
  // before it shows the balloon.
  widget->icon->setPixmap(icon == TaskDialogIcon::kNone ? QPixmap() : QApplication::style()->standardIcon(which).pixmap(16, 16));
  widget->icon->setVisible(icon != TaskDialogIcon::kNone);
}

void BalloonTip::TrackPosition(Point screen_point) {
  state_->point = screen_point;
  if (QWidget* widget = native::WidgetOf(*this)) widget->move(screen_point.x - kStemOffset, screen_point.y);
}

void BalloonTip::TrackActivate(bool active) {
  QWidget* widget = native::WidgetOf(*this);
  // Without a widget the request is dropped and not remembered for a later CreateTip.
  if (widget == nullptr) return;
  state_->shown = active;
  if (active) {
    widget->adjustSize();
    widget->move(state_->point.x - kStemOffset, state_->point.y);
    widget->show();
    widget->raise();
    QApplication::beep();
  } else {
    widget->hide();
  }
}

bool BalloonTip::IsShown() const { return state_->shown && IsVisible(); }
const std::string& BalloonTip::title() const { return state_->title; }
const std::string& BalloonTip::tip_text() const { return state_->text; }
Point BalloonTip::tracked_point() const { return state_->point; }

}  // namespace ui
