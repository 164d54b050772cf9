#include "platform/ui/frame/command_bars_style.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

#include "platform/ui/window/native.h"

namespace ui::native {
namespace {

QColor Q(Color color) { return QColor(color.red, color.green, color.blue); }

// Fills `rect` and draws the one-pixel line just inside it.
void FillFramed(QPainter& painter, const QRect& rect, Color fill, Color frame) {
  painter.save();
  painter.fillRect(rect, Q(fill));
  painter.setPen(Q(frame));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

}  // namespace

QImage OfficeDisabledImage(const QImage& picture) {
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb pixel = line[x];
      // The picture's brightness, lifted halfway to white.
      const int grey = 128 + qGray(pixel) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(pixel));
    }
  }
  return out;
}

void CommandBarsStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
  switch (element) {
    case PE_PanelMenu:
    case PE_FrameMenu:
      FillFramed(*painter, option->rect, look_.popup_fill, look_.popup_frame);
      return;
    case PE_PanelToolBar:
    case PE_PanelMenuBar:
      FillFramed(*painter, option->rect, look_.bar_fill, look_.bar_frame);
      return;
    default: break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CommandBarsStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
  switch (element) {
    case CE_ToolBar:
    case CE_MenuBarEmptyArea:
      FillFramed(*painter, option->rect, look_.bar_fill, look_.bar_frame);
      return;
    case CE_MenuBarItem:
      // The item's own band in the bar's fill; the base draws its caption and its hover.
      if ((option->state & (State_Selected | State_Sunken)) == 0) painter->fillRect(option->rect, Q(look_.bar_fill));
      break;
    case CE_MenuEmptyArea:
      // The room around the entries, the frame included (the painter is clipped to it).
      FillFramed(*painter, widget != nullptr ? widget->rect() : option->rect, look_.popup_fill, look_.popup_frame);
      return;
    case CE_MenuItem:
      if ((option->state & State_Selected) == 0) painter->fillRect(option->rect, Q(look_.popup_fill));
      break;
    default: break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void CommandBarsStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const {
  const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
  if (control != CC_ToolButton || button == nullptr || (option->state & State_Enabled) != 0 || button->icon.isNull()) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // A disabled button: its icon as an enabled one's, or greyed from its normal picture, so that
  // generatedIconPixmap makes the greyed one.
  QStyleOptionToolButton shown = *button;
  if (!look_.disabled_icons || look_.office_disabled_icons) {
    const QPixmap normal = button->icon.pixmap(button->iconSize, QIcon::Normal);
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(look_.disabled_icons ? QPixmap::fromImage(OfficeDisabledImage(normal.toImage())) : normal, QIcon::Disabled);
    shown.icon = icon;
  }
  QProxyStyle::drawComplexControl(control, &shown, painter, widget);
}

int CommandBarsStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  // Room for the pop-ups' frame line around their entries.
  if (metric == PM_MenuPanelWidth) return 1;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

void ApplyCommandBarsStyle(QWidget& bar, CommandBarsStyle& style) {
  const CommandBarsLook& look = style.look();
  // Every setter here sends the widget events that repaint it: a widget that wears the look
  // already is left alone, so that restyling an unchanged bar costs nothing.
  const auto apply = [&](QWidget& widget) {
    if (widget.style() != &style) widget.setStyle(&style);
    QPalette palette = widget.palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
      palette.setColor(role, Q(qobject_cast<QMenu*>(&widget) != nullptr ? look.popup_fill : look.bar_fill));
    }
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      palette.setColor(QPalette::Active, role, Q(look.text));
      palette.setColor(QPalette::Inactive, role, Q(look.text));
    }
    if (palette != widget.palette() || !widget.testAttribute(Qt::WA_SetPalette)) widget.setPalette(palette);
  };
  apply(bar);
  // The bar's buttons draw themselves: they take the style too.
  for (QToolButton* button : bar.findChildren<QToolButton*>()) {
    if (button->style() != &style) button->setStyle(&style);
  }
  for (QMenu* menu : bar.findChildren<QMenu*>()) apply(*menu);
}

}  // namespace ui::native
