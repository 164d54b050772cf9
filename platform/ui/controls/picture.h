#pragma once

// A static control that shows one still image (PNG, BMP, ICO, GIF, JPEG data).

#include <cstdint>
#include <span>

#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control.
class Picture : public Control {
 public:
  Picture() = default;

  // Shows the image encoded in `data`; false (and no image) when it cannot be decoded.
  bool SetImage(std::span<const uint8_t> data);
  void ClearImage();
  // The image's size in pixels, 0 x 0 without one.
  Size GetImageSize() const;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Static"; }

 private:
  Size image_size_;
};

}  // namespace ui
