/*
 * Breaks styled items into measured lines and supplies the fonts they are measured in. LayOutLines
 * feeds each item to a LineBuilder, which places words, elements and breaks at a running position
 * and closes a line when it is full; lines still too wide are then cut with an ellipsis if asked.
 * Faces come from one table for the whole process, and each remembers the advances of the texts it
 * has measured. Text and break items must bring a face, and element items must have been measured
 * already.
 */
#include "platform/ui/markup/text_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"

namespace ui::markup {

namespace {

constexpr double kDefaultFontSize = 12;

// The no-break space counts as a blank here, so a line can also break after it. Line feeds are not
// listed because TextBlock splits its texts at them beforehand.
bool IsSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x00A0); }

double Advance(const FontFace* face, const QString& text) { return face->Advance(text); }

// Holds one open line and the finished ones. x_ is where the next piece goes, blanks included,
// while ink_ stops at the last letter; wrapping and the line's width look at letters only, so
// blanks at a line's end may hang over the limit.
class LineBuilder {
 public:
  LineBuilder(double max_width, bool wrap, const FontFace& base) : max_width_(max_width), wrap_(wrap), base_(&base) {}

  void Text(const TextItem& item) {
    // Words with the blanks that follow them.
    int at = 0;
    const QString& text = item.text;
    while (at < text.size()) {
      // "one  two" is taken as "one  " and "two"; blanks at the start form a word of their own.
      // Each round takes at least one character, so the loop ends.
      int end = at;
      while (end < text.size() && !IsSpace(text[end])) ++end;
      while (end < text.size() && IsSpace(text[end])) ++end;
      Word(item, text.mid(at, end - at));
      at = end;
    }
  }

  void Object(const TextItem& item) {
    const double width = item.object->desired_size().width;
    // An element wider than the limit is still placed if the line is empty; otherwise it would be
    // pushed on for ever.
    if (wrap_ && !line_.pieces.empty() && x_ + width > max_width_) NewLine();
    TextPiece piece;
    piece.object = item.object;
    piece.owner = item.owner;
    piece.x = x_;
    piece.width = width;
    // Elements stand on the baseline, so their whole height goes into the ascent and nothing into
    // the descent.
    line_.ascent = std::max(line_.ascent, static_cast<double>(item.object->desired_size().height));
    line_.pieces.push_back(std::move(piece));
    x_ += width;
    ink_ = x_;
  }

  void Break(const TextItem& item) {
    Metrics(item.face);
    NewLine();
  }

  std::vector<TextLine> Finish() {
    // A break at the very end still leaves a line after it: "a" and a break give two lines, the
    // second empty. No items at all give one empty line.
    if (!line_.pieces.empty() || lines_.empty() || pending_break_) NewLine();
    return std::move(lines_);
  }

 private:
  void Metrics(const FontFace* face) {
    line_.ascent = std::max(line_.ascent, face->metrics.ascent());
    line_.descent = std::max(line_.descent, face->metrics.descent());
  }

  void Word(const TextItem& item, const QString& word) {
    int ink_end = word.size();
    while (ink_end > 0 && IsSpace(word[ink_end - 1])) --ink_end;
    const double ink_width = Advance(item.face, word.left(ink_end));
    // Only the letters must fit. At x 60 with a limit of 100, a word of 38 stays, even if its
    // blank of 4 takes the position to 102. A word of blanks alone never starts a line.
    if (wrap_ && !line_.pieces.empty() && x_ + ink_width > max_width_ && ink_width > 0) NewLine();
    if (wrap_ && ink_width > max_width_ && ink_end > 1) {
      // Longer than a whole line: as many letters as fit, then the rest on the next lines.
      int start = 0;
      while (start < word.size()) {
        // At least one letter is taken, even if it is wider than the limit, so the loop always
        // moves on. Ten letters of 10 with a limit of 35 are split into 3, 3, 3 and 1.
        int count = 1;
        while (start + count < ink_end && x_ + Advance(item.face, word.mid(start, count + 1)) <= max_width_) ++count;
        if (start + count >= ink_end) count = word.size() - start;  // the last letters keep the blanks
        Place(item, word.mid(start, count));
        start += count;
        if (start < word.size()) NewLine();
      }
      return;
    }
    Place(item, word);
  }

  void Place(const TextItem& item, const QString& text) {
    Metrics(item.face);
    const double width = Advance(item.face, text);
    int ink_end = text.size();
    while (ink_end > 0 && IsSpace(text[ink_end - 1])) --ink_end;
    if (!line_.pieces.empty()) {
      TextPiece& last = line_.pieces.back();
      // Words of the same run and face grow one piece, which is later painted in one call.
      // Comparing face addresses is enough because FaceFor keeps one object per font.
      if (last.object == nullptr && last.owner == item.owner && last.face == item.face) {
        // Taken before x_ moves on. A text of blanks leaves ink_ alone, so it does not widen the
        // line.
        if (ink_end > 0) ink_ = x_ + Advance(item.face, text.left(ink_end));
        last.text += text;
        last.width += width;
        x_ += width;
        return;
      }
    }
    TextPiece piece;
    piece.owner = item.owner;
    piece.text = text;
    piece.face = item.face;
    piece.x = x_;
    piece.width = width;
    if (ink_end > 0) ink_ = x_ + Advance(item.face, text.left(ink_end));
    line_.pieces.push_back(std::move(piece));
    x_ += width;
  }

  void NewLine() {
    // A line that got no height from its content takes that of the block's own font instead of
    // collapsing to 0.
    if (line_.ascent == 0 && line_.descent == 0) Metrics(base_);
    line_.width = ink_;
    lines_.push_back(std::move(line_));
    line_ = TextLine{};
    x_ = 0;
    ink_ = 0;
    pending_break_ = true;
  }

  double max_width_;
  bool wrap_;
  const FontFace* base_;
  std::vector<TextLine> lines_;
  TextLine line_;
  double x_ = 0;
  double ink_ = 0;  // where the last letter (not blank) of the line ends
  bool pending_break_ = false;
};

// Cuts `line` to `max_width`, ending in an ellipsis in the font of the last piece kept.
void Trim(TextLine& line, double max_width, TextTrimming trimming) {
  const QString ellipsis(QChar(0x2026));
  // Shortens the last piece until it fits together with the ellipsis, and drops it for the one
  // before if nothing is left. Ascent and descent stay, so cutting does not change the line's
  // height.
  while (!line.pieces.empty()) {
    TextPiece& last = line.pieces.back();
    if (last.object == nullptr) {
      // Measured without the cache: the cut prefixes are not words that come again.
      const QFontMetricsF& metrics = last.face->metrics;
      const double ellipsis_width = metrics.horizontalAdvance(ellipsis);
      QString text = last.text;
      while (!text.isEmpty() && last.x + metrics.horizontalAdvance(text) + ellipsis_width > max_width) {
        int cut = text.size() - 1;
        if (trimming == TextTrimming::kWordEllipsis) {
          // Goes back to the previous blank: "one two three" becomes "one two", then "one". With
          // no blank left it drops single letters, so a long first word is still cut to fit.
          const int blank = text.lastIndexOf(QLatin1Char(' '), cut - 1);
          cut = blank > 0 ? blank : cut;
        }
        text.truncate(cut);
      }
      while (!text.isEmpty() && IsSpace(text.back())) text.chop(1);
      // The last remaining text piece takes the ellipsis even if all its letters are gone, so the
      // cut stays visible in a very narrow box.
      if (!text.isEmpty() || line.pieces.size() == 1) {
        last.text = text + ellipsis;
        last.width = metrics.horizontalAdvance(last.text);
        line.width = last.x + last.width;
        return;
      }
    }
    line.pieces.pop_back();
  }
  line.width = 0;
}

}  // namespace

double FontFace::Advance(const QString& text) const {
  auto known = advances.constFind(text);
  if (known != advances.constEnd()) return *known;
  // Words repeat from one layout to the next: keep their advances, within reason.
  if (advances.size() > 20000) advances.clear();
  const double width = metrics.horizontalAdvance(text);
  advances.insert(text, width);
  return width;
}

const FontFace& FaceFor(const std::string& family, double pixel_size, int weight, bool italic) {
  using Key = std::tuple<std::string, int, int, bool>;
  // Never freed, and each face has its own allocation, so references handed out stay valid while
  // the table grows.
  static auto* faces = new std::map<Key, std::unique_ptr<FontFace>>();
  // Sizes are rounded before the lookup: 12 and 12.4 share one face. The lower bound of 1 is there
  // because Qt accepts only pixel sizes above 0.
  const int pixels = std::max(1, static_cast<int>(std::lround(pixel_size)));
  const int clamped_weight = std::clamp(weight, 1, 1000);
  Key key{family, pixels, clamped_weight, italic};
  auto found = faces->find(key);
  if (found == faces->end()) {
    QFont font(QString::fromStdString(family));
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(clamped_weight));
    font.setItalic(italic);
    found = faces->emplace(std::move(key), std::make_unique<FontFace>(font)).first;
  }
  return *found->second;
}

const FontFace& FaceOf(const Element& element) {
  const MarkupContext* context = element.context();
  std::string family = element.GetString(Property::kFontFamily);
  if (family.empty()) family = context != nullptr ? context->default_font_family() : "Segoe UI";
  const double size = element.GetNumber(Property::kFontSize, context != nullptr ? context->default_font_size() : kDefaultFontSize);
  const int weight = element.GetInt(Property::kFontWeight, 400);
  const auto style = element.GetEnum(Property::kFontStyle, FontStyle::kNormal);
  // A size of 0 or less falls back to the built-in default, and each style other than normal is
  // drawn italic.
  return FaceFor(family, size > 0 ? size : kDefaultFontSize, weight, style != FontStyle::kNormal);
}

// Rounds the sum, not the parts: 9.3 and 2.4 make 11.7 and so 12 pixels.
int TextLine::height() const { return static_cast<int>(std::ceil(ascent + descent - 1e-6)); }

std::vector<TextLine> LayOutLines(const std::vector<TextItem>& items, int max_width, bool wrap,
                                  TextTrimming trimming, const FontFace& base) {
  // Without a limit a huge number takes its place, so the builder's comparisons need no special
  // case.
  const double limit = max_width >= kInfinite ? 1e12 : max_width;
  LineBuilder builder(limit, wrap, base);
  for (const TextItem& item : items) {
    switch (item.kind) {
      case TextItem::Kind::kText: builder.Text(item); break;
      case TextItem::Kind::kObject: builder.Object(item); break;
      case TextItem::Kind::kBreak: builder.Break(item); break;
    }
  }
  std::vector<TextLine> lines = builder.Finish();
  if (trimming != TextTrimming::kNone && max_width < kInfinite) {
    for (TextLine& line : lines) {
      // The slack absorbs rounding from adding up word advances, so a line that just fits is not
      // cut.
      if (line.width > limit + 0.01) Trim(line, limit, trimming);
    }
  }
  return lines;
}

}  // namespace ui::markup
