#include "platform/ui/docking/docking_pane.h"

#include <QChildEvent>
#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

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
// The layout that makes one widget fill `parent`, made on first use.
QVBoxLayout* FillingLayoutOf(QWidget* parent) {
  auto* layout = qobject_cast<QVBoxLayout*>(parent->layout());
  if (layout == nullptr) {
    layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  return layout;
}
}  // namespace

// Tells the pane of each showing and of each new size of its own. The dock's widget may get
// events after the pane object is gone (its deletion is deferred).
class DockingPane::ShowWatch final : public QObject {
 public:
  ShowWatch(DockingPane& pane, QObject* dock) : QObject(dock), pane_(pane), alive_(pane.alive_) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!alive_.expired() && watched == native::WidgetOf(pane_)) {
      if (event->type() == QEvent::Show) pane_.OnShowing();
      if (event->type() == QEvent::Resize) pane_.OnResized();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  DockingPane& pane_;
  std::weak_ptr<bool> alive_;
};

// Tells a site's panes of each new size of the site, and of the user's dragging of its
// separators; the site may outlive the manager (a frame's own site does).
class DockingPaneManager::SiteWatch final : public QObject {
 public:
  SiteWatch(DockingPaneManager& panes, QObject* site) : QObject(site), panes_(panes), alive_(panes.alive_) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (alive_.expired() || watched != panes_.site_) return QObject::eventFilter(watched, event);
    // A press that reaches the site itself, not one of its windows, is on a separator: what
    // the panes do until the release is the user's dragging.
    if (event->type() == QEvent::MouseButtonPress) panes_.dragging_ = true;
    if (event->type() == QEvent::MouseButtonRelease) panes_.dragging_ = false;
    if (event->type() == QEvent::Resize) {
      for (const auto& pane : panes_.panes_) pane->OnSiteResized();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  DockingPaneManager& panes_;
  std::weak_ptr<bool> alive_;
};

int DockingPane::LaidOutExtent() const {
  const QWidget* dock = native::WidgetOf(*this);
  return IsVerticalEdge(side_) ? dock->width() : dock->height();
}

bool DockingPane::HasRoomFor(int extent) const {
  const QWidget* site = native::WidgetOf(*this)->parentWidget();
  if (site == nullptr) return false;
  const int across = IsVerticalEdge(side_) ? site->width() : site->height();
  return across >= extent + kFreeAtLeast;
}

bool DockingPane::IsSqueezed() const { return !taken_ || LaidOutExtent() < wanted_extent_ - 1; }

bool DockingPane::TakeWantedExtent() {
  if (!IsSqueezed()) return true;
  const QWidget* site = native::WidgetOf(*this)->parentWidget();
  if (site == nullptr || !site->isVisible() || !HasRoomFor(wanted_extent_)) return false;
  ApplyExtent(wanted_extent_);
  taken_ = true;
  return true;
}

void DockingPane::OnShowing() {
  // The first time only once the site has room; later showings tell of the pane as it is.
  if (!TakeWantedExtent() && !taken_) {
    notice_waiting_ = true;
    return;
  }
  TellHost();
}

void DockingPane::OnSiteResized() {
  if (!native::WidgetOf(*this)->isVisible() || !TakeWantedExtent() || !notice_waiting_) return;
  notice_waiting_ = false;
  TellHost();
}

void DockingPane::OnResized() {
  // The extent the user drags the pane's edge to is the one wanted from now on; one the site's
  // new size forces on it is given back once there is room.
  if (taken_ && !applying_ && dragging_ != nullptr && *dragging_) wanted_extent_ = LaidOutExtent();
}

void DockingPane::TellHost() {
  if (host_ != nullptr && host_->IsCreated()) {
    host_->Send(docking_notify::kMessage, docking_notify::kPaneShowing, reinterpret_cast<intptr_t>(this));
  }
}

DockingPane::~DockingPane() {
  alive_.reset();
  Destroy();
}

bool DockingPane::Create(Window& host, QMainWindow* main, int id, std::string_view caption, DockSide side, int extent,
                         uint32_t options) {
  if (main == nullptr) return false;
  options_ = options;
  side_ = side;
  host_ = &host;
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
  native::Attach(*this, dock, &host, id, "DockingPane");
  native::SetClient(*this, body);
  main->addDockWidget(AreaOf(side), dock);
  dock->installEventFilter(new ShowWatch(*this, dock));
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

int DockingPane::GetExtent() const { return taken_ ? LaidOutExtent() : wanted_extent_; }

void DockingPane::SetExtent(int pixels) {
  wanted_extent_ = pixels;
  // A site not on screen, or too small for it yet (a page made at ten pixels and sized by its
  // tab after it shows): the pane takes it once it shows in a site large enough.
  taken_ = false;
  TakeWantedExtent();
}

void DockingPane::ApplyExtent(int pixels) {
  auto* dock = static_cast<QDockWidget*>(native::WidgetOf(*this));
  auto* main = qobject_cast<QMainWindow*>(dock->parentWidget());
  if (main == nullptr) return;
  const Qt::Orientation orientation = IsVerticalEdge(side_) ? Qt::Horizontal : Qt::Vertical;
  applying_ = true;
  main->resizeDocks({dock}, {pixels}, orientation);
  // Laid out now, so that the pane's size reads back at once (a host stores it on the notice).
  if (main->layout() != nullptr) main->layout()->activate();
  applying_ = false;
}

DockingPaneManager::~DockingPaneManager() {
  alive_.reset();
  panes_.clear();
}

bool DockingPaneManager::InstallDockingPanes(Window* host) {
  if (host_ != nullptr || host == nullptr || native::WidgetOf(*host) == nullptr) return false;
  auto* main = qobject_cast<QMainWindow*>(native::WidgetOf(*host));
  if (main == nullptr) {
    // A docking site inside the host: panes along its edges, the host's windows in its middle.
    QWidget* inside = native::ClientOf(*host);
    main = new QMainWindow(inside);
    // A main window makes itself a top-level window: this one is a plain child, shown with
    // its host.
    main->setWindowFlags(Qt::Widget);
    main->setObjectName(QStringLiteral("docking_site"));
    auto* middle = new QWidget(main);
    main->setCentralWidget(middle);
    FillingLayoutOf(inside)->addWidget(main);
    main->show();
    native::SetClient(*host, middle);
  }
  host_ = host;
  site_ = main;
  main->installEventFilter(new SiteWatch(*this, main));
  return true;
}

void DockingPaneManager::SetClientView(Window& view) {
  QWidget* widget = native::WidgetOf(view);
  if (site_ == nullptr || widget == nullptr) return;
  FillingLayoutOf(site_->centralWidget())->addWidget(widget);
}

Rect DockingPaneManager::GetFreeRect() const {
  if (site_ == nullptr || site_->centralWidget() == nullptr) return {};
  const QRect free = site_->centralWidget()->geometry();
  const QPoint origin = site_->mapTo(native::WidgetOf(*host_), free.topLeft());
  return Rect::FromSize(origin.x(), origin.y(), free.width(), free.height());
}

DockingPane* DockingPaneManager::CreatePane(int id, std::string_view caption, DockSide side, int extent, uint32_t options) {
  if (host_ == nullptr || FindPane(id) != nullptr) return nullptr;
  auto pane = std::make_unique<DockingPane>();
  pane->dragging_ = &dragging_;
  if (!pane->Create(*host_, site_, id, caption, side, extent, options)) return nullptr;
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
