#pragma once

// The Qt side of the painter, for the UI layer's own sources only.

#include <QBrush>
#include <QPainter>

#include <memory>

#include "platform/ui/painting/painter.h"

namespace ui {

struct Painter::Impl {
  QPainter* painter = nullptr;  // null once the painting has ended
};

namespace native {

QBrush BrushOf(const Brush& brush);
// A painter that draws with `painter` while it lives.
std::unique_ptr<Painter> PainterOver(QPainter& painter);

}  // namespace native
}  // namespace ui
