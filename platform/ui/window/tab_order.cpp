#include "platform/ui/window/tab_order.h"

#include <algorithm>

#include <QWidget>

#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui {

namespace {

// The widgets of a control that Tab stops at, in chain order: the control's own widget, or the
// parts inside it (the fields of an address input).
std::vector<QWidget*> TabStopsOf(QWidget& widget) {
  if ((widget.focusPolicy() & Qt::TabFocus) != 0) return {&widget};
  std::vector<QWidget*> stops;
  for (QWidget* part = widget.nextInFocusChain(); part != &widget && widget.isAncestorOf(part);
       part = part->nextInFocusChain()) {
    if ((part->focusPolicy() & Qt::TabFocus) != 0) stops.push_back(part);
  }
  return stops;
}

}  // namespace

void PutFirstInTabOrder(const std::vector<Window*>& windows) {
  QWidget* previous = nullptr;
  for (Window* window : windows) {
    QWidget* widget = window != nullptr ? native::WidgetOf(*window) : nullptr;
    if (widget == nullptr) continue;
    // The parent itself stands just before its first control in the toolkit's chain.
    if (previous == nullptr) previous = widget->parentWidget();
    if (previous == nullptr) return;
    for (QWidget* stop : TabStopsOf(*widget)) {
      QWidget::setTabOrder(previous, stop);
      previous = stop;
    }
  }
}

std::vector<Window*> TabOrder(const Window& parent) {
  std::vector<Window*> order;
  QWidget* top = native::WidgetOf(parent);
  if (top == nullptr) return order;
  for (QWidget* widget = top->nextInFocusChain(); widget != nullptr && widget != top;
       widget = widget->nextInFocusChain()) {
    if (!top->isAncestorOf(widget) || (widget->focusPolicy() & Qt::TabFocus) == 0) continue;
    Window* window = native::WindowOf(widget);
    if (window == nullptr || window == &parent) continue;
    if (std::find(order.begin(), order.end(), window) == order.end()) order.push_back(window);
  }
  return order;
}

}  // namespace ui
