/*
 * Turns a tree of runs, spans, breaks and embedded elements into placed lines, then paints them
 * and answers hits on them. Measuring flattens the children into items and has LayOutLines break
 * them into lines; arranging may lay them out again for the final width and then gives each line
 * its position. Painting, hit testing and the bounds queries read that shared Layout, so they see
 * nothing until the block has been measured and arranged. Blanks from markup are folded
 * beforehand, on the runs themselves.
 */
#include "platform/ui/markup/text_block.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/ui/markup/drawing_context.h"
#include "platform/ui/markup/inlines.h"
#include "platform/ui/markup/paint_support.h"
#include "platform/ui/markup/text_layout.h"
#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

// Result of the last layout, shared by measuring, arranging and painting. The const method Lay can
// fill it because it sits behind a pointer.
struct TextBlock::Layout {
  std::vector<TextLine> lines;
  // Content widths are never below 0, so -1 matches none and stands for not laid out yet.
  int width = -1;                // the content width the lines were laid out for
  // Lay does not touch the positions, so between a new layout and the next arrangement their count
  // may differ from that of the lines. Readers therefore check both sizes.
  std::vector<int> line_tops;    // absolute, after arrangement
  std::vector<int> line_lefts;   // absolute, after arrangement
  bool trimmed = false;          // the lines were cut to the width
};

namespace {

// Every run of this block in the order it shows them.
void CollectRuns(Element& from, std::vector<Run*>& runs) {
  for (size_t i = 0; i < from.child_count(); ++i) {
    Element* child = from.child(i);
    if (auto* run = dynamic_cast<Run*>(child)) {
      runs.push_back(run);
    } else if (child->IsInline()) {
      CollectRuns(*child, runs);
    } else {
      runs.push_back(nullptr);  // a picture or nested block parts the text like a letter
    }
  }
}

int Ceil(double v) { return static_cast<int>(std::ceil(v - 1e-6)); }

}  // namespace

TextBlock::TextBlock() : Element("TextBlock"), layout_(std::make_unique<Layout>()) {}

TextBlock::~TextBlock() = default;

void TextBlock::SetText(std::string_view text) { SetValue(Property::kText, std::string(text)); }

std::string TextBlock::GetText() const { return Element::GetText(); }

// Drops the old children before adding the new run, so the text replaces spans and pictures too
// instead of joining them.
void TextBlock::OnValueChanged(Property property) {
  if (property != Property::kText) return;
  RemoveAllChildren();
  AddChild(std::make_unique<Run>(GetString(Property::kText)));
}

// Marks the run as foldable, which lets FoldBlanks change it. Runs without the mark keep their
// blanks as written.
void TextBlock::AddContentText(std::string_view text) {
  auto run = std::make_unique<Run>();
  run->set_folds_blanks(true);
  run->SetValue(Property::kText, std::string(text));
  AddChild(std::move(run));
}

// Works in two passes over the runs: forwards to shorten each stretch of blanks to one, then
// backwards to strip the end. The runs "a " and " " become "a " and "", and the second pass passes
// the empty one and leaves "a".
void TextBlock::FoldBlanks() {
  std::vector<Run*> runs;
  CollectRuns(*this, runs);
  bool after_blank = true;  // the block's start counts as a blank: leading blanks go
  for (Run* run : runs) {
    if (run == nullptr) {
      after_blank = false;
      continue;
    }
    const std::string text = run->GetText();
    if (!run->folds_blanks()) {
      // An unfolded run still decides whether a blank at the start of the next run is kept. An
      // empty one changes nothing, so the state of the run before it carries over.
      if (!text.empty()) after_blank = IsBlank(text.back());
      continue;
    }
    std::string folded;
    for (char c : text) {
      if (IsBlank(c)) {
        if (!after_blank) folded += ' ';
        after_blank = true;
      } else {
        folded += c;
        after_blank = false;
      }
    }
    run->SetText(folded);
    // Set again after SetText because the backward pass stops at a run without the mark.
    run->set_folds_blanks(true);
  }
  // Blanks at the end go.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    // A picture at the end protects the blank before it, just as a letter would.
    if (*run == nullptr) break;
    std::string text = (*run)->GetText();
    if (!(*run)->folds_blanks()) break;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    (*run)->SetText(text);
    (*run)->set_folds_blanks(true);
    // Only a run that became empty lets the pass go on to the one before it.
    if (!text.empty()) break;
  }
}

// Walks the children depth first and appends items in reading order. Spans add no item of their
// own, and a collapsed child is left out with everything inside it. Each item keeps its child as
// owner, from which style, hits and inline bounds are found later.
void TextBlock::Flatten(const Element& from, std::vector<TextItem>& items) const {
  for (size_t i = 0; i < from.child_count(); ++i) {
    Element* child = from.child(i);
    if (child->visibility() == Visibility::kCollapsed) continue;
    TextItem item;
    item.owner = child;
    if (dynamic_cast<const LineBreak*>(child) != nullptr) {
      item.kind = TextItem::Kind::kBreak;
      // The break carries a face so that a line holding nothing else still gets a height.
      item.face = &FaceOf(*child);
      items.push_back(std::move(item));
    } else if (dynamic_cast<const Run*>(child) != nullptr) {
      item.text = QString::fromStdString(child->GetText());
      item.face = &FaceOf(*child);
      // A line break in a run's text ends the line, as a LineBreak does.
      const QStringList parts = item.text.split(QLatin1Char('\n'));
      // "a\nb" gives text, break, text. Empty parts add no text, so "\n\n" gives just two breaks,
      // and an empty run gives no item at all.
      for (qsizetype p = 0; p < parts.size(); ++p) {
        if (p > 0) {
          TextItem line_break = item;
          line_break.kind = TextItem::Kind::kBreak;
          items.push_back(std::move(line_break));
        }
        TextItem piece = item;
        piece.text = parts[p];
        if (!piece.text.isEmpty()) items.push_back(std::move(piece));
      }
    } else if (child->IsInline()) {
      Flatten(*child, items);
    } else {
      item.kind = TextItem::Kind::kObject;
      item.object = child;
      items.push_back(std::move(item));
    }
  }
}

// Replaces the lines for the given width. The width and trim flag are kept so that ArrangeOverride
// can tell whether the lines still fit its box.
void TextBlock::Lay(int content_width, bool trim) const {
  std::vector<TextItem> items;
  Flatten(*this, items);
  const bool wrap = GetEnum(Property::kTextWrapping, TextWrapping::kNoWrap) == TextWrapping::kWrap;
  for (TextItem& item : items) {
    // Must come before LayOutLines, which reads the desired size of these elements to place them.
    if (item.kind == TextItem::Kind::kObject) item.object->Measure({content_width, kInfinite});
  }
  layout_->lines = LayOutLines(items, content_width, wrap,
                               trim ? GetEnum(Property::kTextTrimming, TextTrimming::kNone) : TextTrimming::kNone,
                               FaceOf(*this));
  layout_->width = content_width;
  layout_->trimmed = trim;
}

Size TextBlock::MeasureOverride(Size available) {
  const Thickness padding = GetThickness(Property::kPadding);
  // An unlimited width is passed on untouched: taking the padding off would turn it into an
  // ordinary limit.
  const int width = available.width >= kInfinite ? kInfinite : std::max(0, available.width - padding.Horizontal());
  // Measured untrimmed: a text that is cut asks for all the width it may have.
  Lay(width, false);
  double widest = 0;
  int height = 0;
  for (const TextLine& line : layout_->lines) {
    widest = std::max(widest, line.width);
    height += line.height();
  }
  return {std::min(width, Ceil(widest)) + padding.Horizontal(), height + padding.Vertical()};
}

void TextBlock::ArrangeOverride(const Rect& box) {
  const Thickness padding = GetThickness(Property::kPadding);
  const int width = std::max(0, box.Width() - padding.Horizontal());
  const bool wrap = GetEnum(Property::kTextWrapping, TextWrapping::kNoWrap) == TextWrapping::kWrap;
  const bool trims = GetEnum(Property::kTextTrimming, TextTrimming::kNone) != TextTrimming::kNone;
  // Lines that neither wrap nor trim do not depend on the width and are reused. A trimming block
  // is laid out again after each measure, since measuring leaves the lines untrimmed; a wrapping
  // one only when the width differs, say measured for 90 and given 60.
  if ((wrap || trims) && (width != layout_->width || trims != layout_->trimmed)) Lay(width, trims);
  const auto alignment = GetEnum(Property::kTextAlignment, TextAlignment::kLeft);
  layout_->line_tops.clear();
  layout_->line_lefts.clear();
  int top = box.top + padding.top;
  for (const TextLine& line : layout_->lines) {
    int left = box.left + padding.left;
    // Negative when an uncut line is wider than the box. With width 80 and a line of 100, right
    // alignment starts 20 pixels further left, so the right edges still meet.
    const int spare = width - Ceil(line.width);
    if (alignment == TextAlignment::kRight) left += spare;
    if (alignment == TextAlignment::kCenter) left += spare / 2;
    layout_->line_tops.push_back(top);
    layout_->line_lefts.push_back(left);
    // Rounded the same way as in Render, so that pictures and letters of a line share one
    // baseline.
    const int baseline = top + Ceil(line.ascent);
    for (const TextPiece& piece : line.pieces) {
      if (piece.object == nullptr) continue;
      const Size d = piece.object->desired_size();
      // A picture in a line stands on the baseline.
      piece.object->Arrange(Rect::FromSize(left + static_cast<int>(std::lround(piece.x)), baseline - d.height,
                                           d.width, d.height));
    }
    top += line.height();
  }
}

// Paints the text pieces only; elements standing in the line are skipped. Colour and decorations
// are read from the owner at this moment, not from the layout, so changing them needs no new line
// breaking.
void TextBlock::Render(DrawingContext& dc) const {
  Element::Render(dc);
  QPainter& painter = dc.painter();
  painter.save();
  for (size_t i = 0; i < layout_->lines.size() && i < layout_->line_tops.size(); ++i) {
    const TextLine& line = layout_->lines[i];
    const double baseline = layout_->line_tops[i] + std::ceil(line.ascent - 1e-6);
    for (const TextPiece& piece : line.pieces) {
      if (piece.object != nullptr || piece.text.isEmpty()) continue;
      // A copy, because the face is shared by all text in that font and must not take on this
      // piece's decorations.
      QFont font = piece.face->font;
      const int decorations = piece.owner->GetInt(Property::kTextDecorations, 0);
      font.setUnderline((decorations & kUnderline) != 0);
      font.setStrikeOut((decorations & kStrikethrough) != 0);
      font.setOverline((decorations & kOverline) != 0);
      QColor colour = BrushColor(piece.owner->GetBrush(Property::kForeground), Qt::black);
      if (!piece.owner->IsEnabled()) colour = QColor(0x80, 0x80, 0x80);
      painter.setFont(font);
      painter.setPen(colour);
      painter.drawText(QPointF(layout_->line_lefts[i] + piece.x, baseline), piece.text);
    }
  }
  painter.restore();
}

// Asks the block's own non-inline children first, then the pieces line by line, and falls back to
// the block itself. A hit on text returns the run that owns it, not the block.
Element* TextBlock::HitTest(Point p) {
  if (visibility() != Visibility::kVisible) return nullptr;
  for (size_t i = 0; i < child_count(); ++i) {
    Element* c = child(i);
    if (c->IsInline()) continue;
    if (Element* hit = c->HitTest(p)) return hit;
  }
  // Pictures inside spans (a link around an image).
  for (size_t i = 0; i < layout_->lines.size() && i < layout_->line_tops.size(); ++i) {
    const TextLine& line = layout_->lines[i];
    const int top = layout_->line_tops[i];
    // The lower edge belongs to the next line, so a point on the border between two lines hits
    // only one of them.
    if (p.y < top || p.y >= top + line.height()) continue;
    for (const TextPiece& piece : line.pieces) {
      // Rounding outwards can make neighbours overlap by a pixel: if one piece ends and the next
      // starts at 10.4, pixel 10 is in both, and the earlier piece wins.
      const int left = layout_->line_lefts[i] + static_cast<int>(std::floor(piece.x));
      const int right = layout_->line_lefts[i] + Ceil(piece.x + piece.width);
      if (p.x < left || p.x >= right) continue;
      if (piece.object != nullptr) {
        if (Element* hit = piece.object->HitTest(p)) return hit;
        continue;
      }
      return const_cast<Element*>(piece.owner);
    }
  }
  return bounds().Contains(p) ? this : nullptr;
}

size_t TextBlock::line_count() const { return layout_->lines.size(); }

Rect TextBlock::line_bounds(size_t index) const {
  // Also gives an empty box for lines that have not been arranged yet.
  if (index >= layout_->lines.size() || index >= layout_->line_tops.size()) return {};
  const TextLine& line = layout_->lines[index];
  return Rect::FromSize(layout_->line_lefts[index], layout_->line_tops[index], Ceil(line.width), line.height());
}

// Joins the matching pieces of each line into one box of the full line height. With the line at
// 100, pieces from 3.2 to 10.5 and 10.5 to 20.1 give 103 to 121.
std::vector<Rect> TextBlock::InlineBounds(const Element& inline_element) const {
  std::vector<Rect> boxes;
  for (size_t i = 0; i < layout_->lines.size() && i < layout_->line_tops.size(); ++i) {
    const TextLine& line = layout_->lines[i];
    Rect box;
    bool found = false;
    for (const TextPiece& piece : line.pieces) {
      bool inside = false;
      // Climbs from the piece's owner towards the block, so a span matches through any run or
      // picture inside it. The climb stops before the block, which therefore never matches itself.
      for (const Element* e = piece.owner; e != nullptr && e != this; e = e->parent()) {
        if (e == &inline_element) inside = true;
      }
      if (!inside) continue;
      const int left = layout_->line_lefts[i] + static_cast<int>(std::floor(piece.x));
      const int right = layout_->line_lefts[i] + Ceil(piece.x + piece.width);
      box = found ? Rect{std::min(box.left, left), box.top, std::max(box.right, right), box.bottom}
                  : Rect{left, layout_->line_tops[i], right, layout_->line_tops[i] + line.height()};
      found = true;
    }
    if (found) boxes.push_back(box);
  }
  return boxes;
}

}  // namespace ui::markup
