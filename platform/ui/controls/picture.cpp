/*
 * Shows one image through a label in two ways: as the label's pixmap at its own size, or, once
 * stretched, painted over a background colour by the label itself. Picture keeps the image, its
 * size and the stretch settings, and copies what painting needs into the widget. SetImage and
 * SetStretched store their values first and then touch the widget if there is one.
 */
#include "platform/ui/controls/picture.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// A label that, when stretched, paints the picture over its background itself.
class PictureWidget : public QLabel {
 public:
  using QLabel::QLabel;
  bool stretched = false;
  QColor background;
  QImage image;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!stretched) {
      QLabel::paintEvent(event);
      return;
    }
    if (image.isNull()) return;
    QPainter painter(this);
    painter.fillRect(rect(), background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image);
  }
};

}  // namespace

QWidget* Picture::CreateWidget(QWidget* parent, std::string_view, uint32_t style) {
  auto* label = new PictureWidget(parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if ((style & cs::kCenter) != 0) label->setAlignment(Qt::AlignCenter);
  label->stretched = stretched_;
  label->background = native::ToQColor(background_);
  return label;
}

bool Picture::SetImage(std::span<const uint8_t> data) {
  const Image image = Image::Decode(data);
  // A failed decode goes through here as well, so a null image replaces the picture shown before.
  SetImage(image);
  return !image.IsNull();
}

void Picture::SetImage(const Image& image) {
  image_ = image;
  image_size_ = image.size();
  if (auto* label = dynamic_cast<PictureWidget*>(native::WidgetOf(*this))) {
    // The pixels are handed over in both modes, so a later SetStretched can paint them without
    // another SetImage.
    label->image = native::PixelsOf(image);
    if (image.IsNull()) {
      label->clear();
    } else if (!label->stretched) {
      label->setPixmap(QPixmap::fromImage(label->image));
    }
    label->update();
  }
}

void Picture::ClearImage() { SetImage(Image()); }

void Picture::SetStretched(Color background) {
  stretched_ = true;
  background_ = background;
  if (auto* label = dynamic_cast<PictureWidget*>(native::WidgetOf(*this))) {
    label->stretched = true;
    label->background = native::ToQColor(background);
    // Drops the pixmap of the unstretched mode; the label's image field stays and the next paint
    // uses it.
    label->clear();
    label->update();
  }
}

Size Picture::GetImageSize() const { return image_size_; }

}  // namespace ui
