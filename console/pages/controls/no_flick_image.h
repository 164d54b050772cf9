#pragma once

#include <cstdint>

#include "platform/ui/controls/picture.h"
#include "platform/ui/images/image.h"
#include "platform/ui/window/color.h"

// One image with its alpha channel stretched over the whole client area (its proportions not
// kept) on a background colour, painted in one pass so that a repaint does not flicker; without
// an image the control paints nothing of its own. The wizard pages show their splash image in
// one, the general pages of servers and nodes their picture. UI thread.
class CNoFlickImage : public ui::Picture {
 public:
  // The wizard pages' control.
  static constexpr int kWizardImageId = 1230;

  CNoFlickImage() = default;

  bool Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style = 0);

  // Shows a copy of `bitmap` (the caller keeps its own).
  void SetBitmap(const ui::Image& bitmap);
  // Shows the picture resource `resource_id` of the console's resource module; no image when
  // there is none.
  void SetImageFromResource(uint32_t resource_id);
  void SetBackgroundColor(ui::Color background);
  ui::Color background() const { return background_; }
  // The image's size; (0, 0) without one.
  ui::Size GetImageSize() const { return ui::Picture::GetImageSize(); }

 private:
  ui::Color background_{255, 255, 255};
};
