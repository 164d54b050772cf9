#include "platform/ui/docking/docking_pane.h"

#include <QChildEvent>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/ui/frame/frame_native.h"
#include "platform/ui/frame/frame_window.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {
Qt::DockWidgetArea AreaOf(DockSide side) {
  switch (side) {
    case DockSide::kRight: return Qt::RightDockWidgetArea;
    case DockSide::kTop: return Qt::TopDockWidgetArea;
    case DockSide::kBottom: return Qt::BottomDockWidgetArea;
    case DockSide::kLeft: break;
  }
  return Qt::LeftDockWidgetArea;
}
bool IsVerticalEdge(DockSide side) { return side == DockSide::kLeft || side == DockSide::kRight; }

// The pane's body gives its first child window the whole pane: the child joins the body's
// layout when it is made.
class FirstChildFills final : public QObject {
 public:
  FirstChildFills(QWidget* body, QVBoxLayout* layout) : QObject(body), layout_(layout) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildPolished && layout_->count() == 0) {
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
        if (!child->isWindow()) layout_->addWidget(child);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QVBoxLayout* layout_;
};
}  // namespace

DockingPane::~DockingPane() { Destroy(); }

bool DockingPane::Create(FrameWindow& frame, int id, std::string_view caption, DockSide side, int extent, uint32_t options) {
  QMainWindow* main = native::MainWindowOf(frame);
  if (main == nullptr) return false;
  options_ = options;
  side_ = side;
  auto* dock = new QDockWidget(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())), main);
  dock->setObjectName(QStringLiteral("docking_pane_%1").arg(id));
  QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetMovable;
  if ((options & pane_option::kNoCloseable) == 0) features |= QDockWidget::DockWidgetClosable;
  if ((options & pane_option::kNoFloatable) == 0) features |= QDockWidget::DockWidgetFloatable;
  dock->setFeatures(features);
  if ((options & pane_option::kNoCaption) != 0) dock->setTitleBarWidget(new QWidget(dock));
  auto* body = new QWidget(dock);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  body->installEventFilter(new FirstChildFills(body, layout));
  dock->setWidget(body);
  native::Attach(*this, dock, &frame, id, "DockingPane");
  native::SetClient(*this, body);
  main->addDockWidget(AreaOf(side), dock);
  Window::SetText(caption);
  SetExtent(extent);
  return true;
}

bool DockingPane::Hide() {
  if ((options_ & pane_option::kNoHideable) != 0) return false;
  native::WidgetOf(*this)->hide();
  return true;
}

void DockingPane::Select() {
  QWidget* dock = native::WidgetOf(*this);
  dock->show();
  dock->raise();
}

bool DockingPane::IsHidden() const { return native::WidgetOf(*this)->isHidden(); }

int DockingPane::GetExtent() const {
  const QWidget* dock = native::WidgetOf(*this);
  return IsVerticalEdge(side_) ? dock->width() : dock->height();
}

void DockingPane::SetExtent(int pixels) {
  auto* dock = static_cast<QDockWidget*>(native::WidgetOf(*this));
  auto* main = qobject_cast<QMainWindow*>(dock->parentWidget());
  if (main == nullptr) return;
  const Qt::Orientation orientation = IsVerticalEdge(side_) ? Qt::Horizontal : Qt::Vertical;
  main->resizeDocks({dock}, {pixels}, orientation);
}

DockingPaneManager::~DockingPaneManager() { panes_.clear(); }

bool DockingPaneManager::InstallDockingPanes(FrameWindow* frame) {
  if (frame_ != nullptr || frame == nullptr || native::MainWindowOf(*frame) == nullptr) return false;
  frame_ = frame;
  return true;
}

DockingPane* DockingPaneManager::CreatePane(int id, std::string_view caption, DockSide side, int extent, uint32_t options) {
  if (frame_ == nullptr || FindPane(id) != nullptr) return nullptr;
  auto pane = std::make_unique<DockingPane>();
  if (!pane->Create(*frame_, id, caption, side, extent, options)) return nullptr;
  panes_.push_back(std::move(pane));
  return panes_.back().get();
}

DockingPane* DockingPaneManager::FindPane(int id) const {
  const auto found = std::find_if(panes_.begin(), panes_.end(), [id](const auto& p) { return p->id() == id; });
  return found == panes_.end() ? nullptr : found->get();
}

bool DockingPaneManager::ShowPane(int id) {
  DockingPane* pane = FindPane(id);
  if (pane == nullptr) return false;
  pane->Select();
  return true;
}

bool DockingPaneManager::ClosePane(int id) {
  DockingPane* pane = FindPane(id);
  if (pane == nullptr || (pane->options() & pane_option::kNoCloseable) != 0) return false;
  native::WidgetOf(*pane)->hide();
  return true;
}

bool DockingPaneManager::WithdrawPane(int id) {
  DockingPane* pane = FindPane(id);
  if (pane == nullptr) return false;
  native::WidgetOf(*pane)->hide();
  return true;
}

}  // namespace ui
