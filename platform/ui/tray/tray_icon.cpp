#include "platform/ui/tray/tray_icon.h"

#include <QCursor>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/ui/images/image.h"
#include "platform/ui/images/native.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/window/native.h"

namespace ui {

struct TrayIcon::Native {
  std::unique_ptr<QSystemTrayIcon> icon;
  Window hidden;
};

TrayIcon::TrayIcon() : native_(std::make_unique<Native>()) {}

TrayIcon::~TrayIcon() { Remove(); }

bool TrayIcon::Create(Window* owner, std::string_view tooltip, const Image& icon, const Menu& menu, int default_command) {
  if (IsCreated() || owner == nullptr || !owner->IsCreated()) return false;
  owner_ = owner;
  menu_ = menu;
  default_command_ = default_command;
  if (!native_->hidden.Create(nullptr, 0, "TrayIconWindow", "", Rect::FromSize(0, 0, 1, 1), style::kToolWindow | style::kPopup)) {
    return false;
  }
  native_->icon = std::make_unique<QSystemTrayIcon>();
  SetIcon(icon);
  SetTooltip(tooltip);
  QObject::connect(native_->icon.get(), &QSystemTrayIcon::activated, native::CallbackContext(native_->hidden),
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     switch (reason) {
                       case QSystemTrayIcon::Context: ReportMouse(tray_mouse::kRightButtonUp); break;
                       case QSystemTrayIcon::DoubleClick: ReportMouse(tray_mouse::kLeftDoubleClick); break;
                       case QSystemTrayIcon::Trigger: ReportMouse(tray_mouse::kLeftButtonUp); break;
                       default: break;
                     }
                   });
  if (QSystemTrayIcon::isSystemTrayAvailable()) native_->icon->show();
  return true;
}

void TrayIcon::Remove() {
  native_->icon.reset();
  native_->hidden.Destroy();
}

bool TrayIcon::IsCreated() const { return native_->icon != nullptr; }

bool TrayIcon::IsInTray() const { return native_->icon != nullptr && native_->icon->isVisible(); }

void TrayIcon::SetTooltip(std::string_view tooltip) {
  if (native_->icon) native_->icon->setToolTip(QString::fromUtf8(tooltip.data(), static_cast<qsizetype>(tooltip.size())));
}

std::string TrayIcon::GetTooltip() const { return native_->icon == nullptr ? std::string() : native_->icon->toolTip().toStdString(); }

void TrayIcon::SetIcon(const Image& icon) {
  if (native_->icon) native_->icon->setIcon(QIcon(QPixmap::fromImage(native::PixelsOf(icon))));
}

Window& TrayIcon::hidden_window() { return native_->hidden; }

void TrayIcon::MinimizeToTray(Window& window) {
  if (!IsCreated()) return;
  window.Show(false);
}

void TrayIcon::RestoreFromTray(Window& window) {
  if (!IsCreated()) return;
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return;
  widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
  widget->show();
  widget->activateWindow();
  widget->raise();
}

void TrayIcon::ReportMouse(uint32_t mouse_message) {
  if (IsCreated()) OnMouse(mouse_message);
}

void TrayIcon::OnMouse(uint32_t mouse_message) { DefaultMouse(mouse_message); }

void TrayIcon::DefaultMouse(uint32_t mouse_message) {
  if (owner_ == nullptr) return;
  if (mouse_message == tray_mouse::kRightButtonUp || mouse_message == tray_mouse::kContextMenu) {
    const Menu* shown = &menu_;
    if (menu_.GetItemCount() > 0 && menu_.GetSubMenu(0) != nullptr) shown = menu_.GetSubMenu(0);
    PopupMenu popup(*shown, owner_);
    const QPoint at = QCursor::pos();
    popup.Track({at.x(), at.y()}, true);
  } else if (mouse_message == tray_mouse::kLeftDoubleClick && default_command_ != 0) {
    owner_->Send(msg::kCommand, MakeParam(default_command_, 0), 0);
  }
}

}  // namespace ui
