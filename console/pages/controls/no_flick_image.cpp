#include "console/pages/controls/no_flick_image.h"

#include "console/services/branding/resource_module.h"

bool CNoFlickImage::Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style) {
  SetStretched(background_);
  return ui::Picture::Create(parent, id, "", rect, style);
}

void CNoFlickImage::SetBitmap(const ui::Image& bitmap) { SetImage(bitmap); }

void CNoFlickImage::SetImageFromResource(uint32_t resource_id) { SetImage(LoadAppIcon(resource_id, 0, 0)); }

void CNoFlickImage::SetBackgroundColor(ui::Color background) {
  background_ = background;
  SetStretched(background);
}
