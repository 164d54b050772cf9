/*
 * Wraps a QPushButton: clicks are passed to ReportClick, and the owner-draw style sends painting
 * to the parent window instead of Qt. For such a button each paint event fills a DrawItemInfo and
 * hands it to DrawItem, which passes it to the parent's WindowProc as a draw-item message.
 */
#include "platform/ui/controls/button.h"

#include <QPainter>
#include <QPushButton>

#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// A push button whose face, when its owner draws it, is left to the owner.
class ButtonWidget : public QPushButton {
 public:
  ButtonWidget(const QString& text, QWidget* parent, Button& owner, bool owner_drawn)
      : QPushButton(text, parent), owner_(owner), alive_(native::CallbackContext(owner)), owner_drawn_(owner_drawn) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    // alive_ turns null once the owner's callback context is destroyed; Qt then paints the face
    // and owner_ is not touched.
    if (!owner_drawn_ || !alive_) {
      QPushButton::paintEvent(event);
      return;
    }
    QPainter painter(this);
    // The surface and item live on this stack frame, so whoever draws must finish within the call
    // and keep no pointer to them.
    DrawSurface surface(painter);
    DrawItemInfo item;
    item.type = OwnerDrawType::kButton;
    item.control_id = owner_.id();
    item.control = owner_.handle();
    item.rect = Rect::FromSize(0, 0, width(), height());
    item.surface = &surface;
    // The states combine: a pressed button with the focus reports kSelected and kFocus together.
    if (isDown()) item.state |= ods::kSelected;
    if (!isEnabled()) item.state |= ods::kDisabled;
    if (hasFocus()) item.state |= ods::kFocus;
    owner_.DrawItem(item);
  }

 private:
  Button& owner_;
  QPointer<QObject> alive_;
  bool owner_drawn_;
};

}  // namespace

QWidget* Button::CreateWidget(QWidget* parent, std::string_view text, uint32_t style) {
  auto* button = new ButtonWidget(QString::fromStdString(std::string(text)), parent, *this, (style & cs::kOwnerDraw) != 0);
  // Enter is the dialog's business (it sends the default button's command), not Qt's.
  button->setAutoDefault(false);
  button->setDefault((style & cs::kDefault) != 0);
  // The callback context as receiver ends the connection when it is destroyed, so the captured
  // this is not used afterwards.
  QObject::connect(button, &QPushButton::clicked, native::CallbackContext(*this), [this] { ReportClick(); });
  return button;
}

bool Button::IsDefault() const {
  auto* button = qobject_cast<QPushButton*>(native::WidgetOf(*this));
  return button != nullptr && button->isDefault();
}

void Button::SetDefault(bool is_default) {
  if (auto* button = qobject_cast<QPushButton*>(native::WidgetOf(*this))) button->setDefault(is_default);
}

void Button::SetIcon(const Image& icon) {
  icon_ = icon;
  auto* button = qobject_cast<QPushButton*>(native::WidgetOf(*this));
  if (button == nullptr) return;
  if (icon.IsNull()) {
    button->setIcon(QIcon());
    return;
  }
  const QImage& pixels = native::PixelsOf(icon);
  button->setIcon(QIcon(QPixmap::fromImage(pixels)));
  // Without this Qt would scale a larger picture down to the style's default icon size.
  button->setIconSize(pixels.size());
}

void Button::DrawItem(DrawItemInfo& item) {
  // The message carries the item's address as an integer, and the parent draws during this direct
  // call. With no parent nothing is drawn.
  if (Window* target = parent()) target->WindowProc(msg::kDrawItem, static_cast<uintptr_t>(id()), reinterpret_cast<intptr_t>(&item));
}

}  // namespace ui
