/*
 * Connects Qt's painting to OnPaint: CreateWidget makes a widget that keeps a reference to its
 * window, and a paint wraps a QPainter in a Painter that lives only for that call.
 */
#include "platform/ui/painting/painted_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "platform/ui/painting/painter_native.h"
#include "platform/ui/window/native.h"

namespace ui {

// The widget of a painted window: each paint event becomes one OnPaint.
class PaintedWidget : public QWidget {
 public:
  PaintedWidget(QWidget* parent, PaintedWindow& owner) : QWidget(parent), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const std::unique_ptr<Painter> surface = native::PainterOver(painter);
    owner_.OnPaint(*surface);
  }

 private:
  PaintedWindow& owner_;
};

QWidget* PaintedWindow::CreateWidget(QWidget* parent, std::string_view, uint32_t) {
  return new PaintedWidget(parent, *this);
}

void PaintedWindow::Invalidate() {
  // Does nothing without a widget. update() only schedules the paint, and Qt merges repeated
  // requests.
  if (QWidget* widget = native::WidgetOf(*this)) widget->update();
}

}  // namespace ui
