#include "console/pages/controls/markup_static.h"

bool MarkupStatic::Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style) {
  return ui::Control::Create(parent, id, "", rect, style | ui::cs::kTabStop | ui::cs::kNotify);
}

ui::Size MarkupStatic::MeasureContent(int width, int height) {
  return ui::MarkupControl::MeasureContent(width, height);
}
