/*
 * Measures a font into base units, then scales coordinates by them in integer arithmetic with one
 * shared rounding rule.
 */
#include "platform/ui/dialog/dialog_units.h"

#include <QFont>
#include <QFontMetrics>

namespace ui {

namespace {
// a * b / c rounded half away from zero, as the platform's MulDiv does.
int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  // Half the divisor pushes the truncating division away from zero: -2 * 6 / 4 becomes (-12 - 2) /
  // 4 = -3.
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}
}  // namespace

DialogBaseUnits BaseUnitsOfFont(std::string_view font_name, int point_size) {
  QFont font(QString::fromUtf8(font_name.data(), static_cast<qsizetype>(font_name.size())), point_size);
  font.setStyleHint(QFont::SansSerif);
  const QFontMetrics metrics(font);
  const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Dividing 52 letters by 26 gives twice the average, halved with rounding: 338 / 26 = 13, (13 +
  // 1) / 2 = 7.
  const int width = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  return {width, metrics.height()};
}

int HorizontalDluToPixels(int dlu, const DialogBaseUnits& units) { return MulDiv(dlu, units.width, 4); }
int VerticalDluToPixels(int dlu, const DialogBaseUnits& units) { return MulDiv(dlu, units.height, 8); }

Rect DialogUnitsToPixels(const DluRect& rect, const DialogBaseUnits& units) {
  const int left = HorizontalDluToPixels(rect.x, units);
  const int top = VerticalDluToPixels(rect.y, units);
  // Sizes are converted on their own, not as differences of converted edges.
  return Rect::FromSize(left, top, HorizontalDluToPixels(rect.width, units), VerticalDluToPixels(rect.height, units));
}

}  // namespace ui
