/*
 * Splits the text at line feeds into items for LayOutLines, then takes the widest line and the sum
 * of the line heights as the size.
 */
#include "platform/ui/markup/text_metrics.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/markup/text_layout.h"

namespace ui::markup {

Size MeasureText(std::string_view text, const FontSpec& font, int wrap_width) {
  const FontFace& face = FaceFor(font.family, font.size, font.weight, font.italic);
  std::vector<TextItem> items;
  const QStringList lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Breaks go between lines and empty lines add no text item, so "a\n\nb" becomes text, break,
    // break, text.
    if (i > 0) items.push_back(TextItem{TextItem::Kind::kBreak, nullptr, nullptr, QString(), &face});
    if (!lines[i].isEmpty()) items.push_back(TextItem{TextItem::Kind::kText, nullptr, nullptr, lines[i], &face});
  }
  double widest = 0;
  int height = 0;
  for (const TextLine& line : LayOutLines(items, wrap_width, wrap_width < kInfinite, TextTrimming::kNone, face)) {
    widest = std::max(widest, line.width);
    height += line.height();
  }
  // Rounds up so the text fits; the small subtraction keeps 40.0000001 at 40, while 40.2 becomes
  // 41.
  return {static_cast<int>(std::ceil(widest - 1e-6)), height};
}

}  // namespace ui::markup
