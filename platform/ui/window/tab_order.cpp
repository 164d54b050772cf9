#include "platform/ui/window/tab_order.h"

#include <algorithm>

#include <QWidget>

#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui {

namespace {

// Whether Tab stops at the widget itself: one that hands its focus on to a part (a focus proxy)
// is stood for by its parts.
bool IsTabStop(const QWidget& widget) {
  return (widget.focusPolicy() & Qt::TabFocus) != 0 && widget.focusProxy() == nullptr;
}

// The tab stops of the widgets inside `top` (and of `top` itself when asked), in the toolkit's
// chain order.
std::vector<QWidget*> TabStopsWithin(QWidget& top, bool top_itself) {
  std::vector<QWidget*> stops;
  if (top_itself && IsTabStop(top)) stops.push_back(&top);
  for (QWidget* widget = top.nextInFocusChain(); widget != nullptr && widget != &top;
       widget = widget->nextInFocusChain()) {
    if (top.isAncestorOf(widget) && IsTabStop(*widget)) stops.push_back(widget);
  }
  return stops;
}

}  // namespace

void PutFirstInTabOrder(const std::vector<Window*>& windows) {
  std::vector<QWidget*> first;
  QWidget* parent = nullptr;
  for (Window* window : windows) {
    QWidget* widget = window != nullptr ? native::WidgetOf(*window) : nullptr;
    if (widget == nullptr || widget->parentWidget() == nullptr) continue;
    if (parent == nullptr) parent = widget->parentWidget();
    if (widget->parentWidget() != parent) continue;
    for (QWidget* stop : TabStopsWithin(*widget, true)) first.push_back(stop);
  }
  if (parent == nullptr || first.empty()) return;
  // The whole order inside the parent: the given ones, then the others as they were, each
  // chained after the one before, the first right after the parent itself. The toolkit chains
  // only after a widget that takes the focus, so the parent does for the moment.
  std::vector<QWidget*> order = first;
  for (QWidget* stop : TabStopsWithin(*parent, false)) {
    if (std::find(first.begin(), first.end(), stop) == first.end()) order.push_back(stop);
  }
  const Qt::FocusPolicy policy = parent->focusPolicy();
  parent->setFocusPolicy(Qt::TabFocus);
  QWidget* previous = parent;
  for (QWidget* stop : order) {
    QWidget::setTabOrder(previous, stop);
    previous = stop;
  }
  parent->setFocusPolicy(policy);
}

std::vector<Window*> TabOrder(const Window& parent) {
  std::vector<Window*> order;
  QWidget* top = native::WidgetOf(parent);
  if (top == nullptr) return order;
  for (QWidget* stop : TabStopsWithin(*top, false)) {
    Window* window = native::WindowOf(stop);
    if (window == nullptr || window == &parent) continue;
    if (std::find(order.begin(), order.end(), window) == order.end()) order.push_back(window);
  }
  return order;
}

}  // namespace ui
