#include "platform/ui/controls/picture.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "platform/ui/window/native.h"

namespace ui {

QWidget* Picture::CreateWidget(QWidget* parent, std::string_view, uint32_t style) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if ((style & cs::kCenter) != 0) label->setAlignment(Qt::AlignCenter);
  return label;
}

bool Picture::SetImage(std::span<const uint8_t> data) {
  QImage image;
  if (!image.loadFromData(data.data(), static_cast<int>(data.size()))) {
    ClearImage();
    return false;
  }
  image_size_ = {image.width(), image.height()};
  if (auto* label = qobject_cast<QLabel*>(native::WidgetOf(*this))) {
    label->setPixmap(QPixmap::fromImage(image));
  }
  return true;
}

void Picture::ClearImage() {
  image_size_ = {};
  if (auto* label = qobject_cast<QLabel*>(native::WidgetOf(*this))) label->clear();
}

Size Picture::GetImageSize() const { return image_size_; }

}  // namespace ui
