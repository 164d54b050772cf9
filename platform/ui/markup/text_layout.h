#pragma once

// Lines of text for the renderer's own sources: fonts from element properties, measured
// pieces, line breaking with wrapping and trimming.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>
#include <QString>

#include <vector>

#include "platform/ui/markup/types.h"

namespace ui::markup {

class Element;
class MarkupContext;

// A font in use with its metrics and the advances of the words measured in it, made once and
// kept for the rest of the process (UI thread).
struct FontFace {
  QFont font;
  QFontMetricsF metrics;
  explicit FontFace(const QFont& f) : font(f), metrics(f) {}
  double Advance(const QString& text) const;
  mutable QHash<QString, double> advances;
};

// The face an element's text takes from its (inherited) font properties, the context's
// default filling in what none sets.
const FontFace& FaceOf(const Element& element);
const FontFace& FaceFor(const std::string& family, double pixel_size, int weight, bool italic);

// One thing to lay out: a text in the style of `owner`, a forced line break, or an element
// that stands in the line like a letter (its desired size measured beforehand).
struct TextItem {
  enum class Kind { kText, kBreak, kObject };
  Kind kind = Kind::kText;
  const Element* owner = nullptr;  // the run whose style the text takes
  Element* object = nullptr;       // kObject
  QString text;
  const FontFace* face = nullptr;
};

// A measured piece of one line.
struct TextPiece {
  const Element* owner = nullptr;
  Element* object = nullptr;
  QString text;
  const FontFace* face = nullptr;
  double x = 0;  // from the line's start
  double width = 0;
};

struct TextLine {
  std::vector<TextPiece> pieces;
  double width = 0;  // without the blanks at its end
  double ascent = 0;
  double descent = 0;
  int height() const;
};

// Lays `items` out in lines at most `max_width` wide (kInfinite for no limit): with `wrap` a
// line ends before a word that does not fit (a word longer than a line is broken between
// letters); with `trimming`, a line still too wide is cut and ends in "…". An empty text is
// one empty line in `base`.
std::vector<TextLine> LayOutLines(const std::vector<TextItem>& items, int max_width, bool wrap,
                                  TextTrimming trimming, const FontFace& base);

}  // namespace ui::markup
