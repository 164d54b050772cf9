#include "platform/ui/docking/splitter.h"

#include <QSplitter>

#include <algorithm>

#include "platform/ui/window/native.h"

namespace ui {


Splitter::~Splitter() { Destroy(); }

bool Splitter::Create(Window* parent, int id, const Rect& rect, bool vertical) {
  if (IsCreated() || parent == nullptr || !parent->IsCreated()) return false;
  auto* splitter = new QSplitter(vertical ? Qt::Vertical : Qt::Horizontal, native::ClientOf(*parent));
  splitter->setChildrenCollapsible(false);
  splitter->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  native::Attach(*this, splitter, parent, id, "Splitter");
  QObject::connect(splitter, &QSplitter::splitterMoved, native::CallbackContext(*this), [this](int position) {
    if (on_moved_) on_moved_(position);
  });
  splitter->show();
  return true;
}

int Splitter::GetPosition() const {
  auto* splitter = static_cast<QSplitter*>(native::WidgetOf(*this));
  if (splitter == nullptr || splitter->count() < 2) return 0;
  return splitter->sizes().front();
}

bool Splitter::SetPosition(int pixels) {
  auto* splitter = static_cast<QSplitter*>(native::WidgetOf(*this));
  if (splitter == nullptr || splitter->count() < 2) return false;
  QList<int> sizes = splitter->sizes();
  int total = 0;
  for (int s : sizes) total += s;
  if (total <= 0) total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
  const int first = std::clamp(pixels, 0, total);
  sizes[0] = first;
  sizes[1] = total - first;
  for (qsizetype i = 2; i < sizes.size(); ++i) sizes[i] = 0;
  splitter->setSizes(sizes);
  return true;
}

}  // namespace ui
