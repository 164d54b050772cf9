#pragma once

// A static control that shows one still image (PNG, BMP, ICO, GIF, JPEG data).

#include <cstdint>
#include <span>

#include "platform/ui/controls/control.h"
#include "platform/ui/images/image.h"
#include "platform/ui/window/color.h"

namespace ui {

// Contract as Control.
class Picture : public Control {
 public:
  Picture() = default;

  // Shows the image encoded in `data`; false (and no image) when it cannot be decoded.
  bool SetImage(std::span<const uint8_t> data);
  // Shows a decoded picture (a null picture clears it).
  void SetImage(const Image& image);
  void ClearImage();
  // Stretched: the picture fills the whole client area (its proportions not kept, scaled
  // smoothly) over `background`, which shows through its transparent pixels; painted in one
  // pass, so a repaint does not flicker. Without a picture the control paints nothing of its
  // own. Off by default (the picture at its own size at the top left).
  void SetStretched(Color background);
  // The image's size in pixels, 0 x 0 without one.
  Size GetImageSize() const;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Static"; }

 private:
  Size image_size_;
  Image image_;
  bool stretched_ = false;
  Color background_;
};

}  // namespace ui
