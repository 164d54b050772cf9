#pragma once

// The Qt side of the command bars' look, for the frame's own sources: the style that paints the
// bars, their pop-ups and their icons, and how a look is put on a bar's widgets.

#include <QProxyStyle>

#include "platform/ui/frame/command_bars_look.h"

class QWidget;

namespace ui::native {

// Over the application's style: a bar or a menu bar is filled and framed in the look's bar
// colours, a pop-up menu in its pop-up colours, and a disabled button's icon is greyed as the
// look says. Owned by the frame's window; UI thread.
class CommandBarsStyle : public QProxyStyle {
 public:
  explicit CommandBarsStyle(const CommandBarsLook& look) : look_(look) {}
  const CommandBarsLook& look() const { return look_; }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

 private:
  CommandBarsLook look_;
};

// Puts the style and the look's colours on a bar, a menu bar or a pop-up menu and on the pop-up
// menus below it.
void ApplyCommandBarsStyle(QWidget& bar, CommandBarsStyle& style);

// The light monochrome picture a disabled icon shows in the office manner.
QImage OfficeDisabledImage(const QImage& picture);

}  // namespace ui::native
