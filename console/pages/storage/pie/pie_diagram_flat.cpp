// The diagram's rectangles, its background, title, legend and percentage labels, the ring and
// flat styles and the slice under a point in those styles.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/pages/storage/pie/lumivane_pie_diagram.h"
#include "console/pages/storage/pie/pie_geometry.h"

using pie_geometry::Moved;
using pie_geometry::Radians;
using pie_geometry::RectOf;
using pie_geometry::WithAlpha;

namespace {

// Marks a rectangle that was not chosen, for which GetDiagramRect computes one.
bool IsZero(const ui::Rect& rect) { return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0; }

ui::RectF Inset(const ui::RectF& rect, float by) {
  return {rect.x + by, rect.y + by, rect.width - 2 * by, rect.height - 2 * by};
}

ui::Brush Vertical(const ui::RectF& rect, ui::Argb top, ui::Argb bottom) {
  return ui::Brush::Linear({rect.x, rect.y}, {rect.x, rect.y + rect.height}, top, bottom);
}

ui::PaintPath Pie(const ui::RectF& bounds, float start, float sweep) {
  ui::PaintPath path;
  path.AddPie(bounds, start, sweep);
  return path;
}

}  // namespace

ui::Rect LumivanePieDiagram::ClientRect() const {
  const ui::Size size = GetClientSize();
  return {0, 0, size.width, size.height};
}

ui::Rect LumivanePieDiagram::GetDiagramRect(Area area) const {
  const ui::Rect& chosen = area == Area::kPie ? pieRect_ : legendRect_;
  // A chosen rectangle is returned as it is, without the square shape, the minimum size or the
  // horizontal offset.
  if (!IsZero(chosen)) return chosen;
  ui::Rect r = ClientRect();
  r.top += 100;
  r.left += 30;
  r.bottom -= 30;
  if (area == Area::kPie) r.right = pieAreaWidth_ - 10;
  // Makes the area a square of at least 150 pixels. Too tall, it is centred vertically: 360 wide
  // and from 100 to 770 becomes 255 to 615. Otherwise the height decides and the left edge stays:
  // 360 by 270 becomes 270 by 270.
  if (r.bottom - r.top > r.right - r.left) {
    r.right = std::max(r.right, r.left + 150);
    const int side = r.right - r.left;
    r.top = (r.top + r.bottom) / 2 - side / 2;
    r.bottom = r.top + side;
  } else {
    r.bottom = std::max(r.bottom, r.top + 150);
    r.right = r.left + (r.bottom - r.top);
  }
  // An even side lets the integer halves used for the centre and radii come out exact.
  if (area == Area::kPie && (r.right - r.left) % 2 != 0) {
    ++r.bottom;
    ++r.right;
  }
  // Applied last, so the offset moves the square without changing its size.
  r.left += horizontalOffset_;
  r.right += horizontalOffset_;
  return r;
}

void LumivanePieDiagram::RecalcLayout() {
  const ui::Rect client = ClientRect();
  // Two thirds of the width left after the reserved strip, so 600 with nothing reserved gives 400.
  // The computed pie rectangle depends on this value, so it has to be refreshed when the client
  // size changes.
  pieAreaWidth_ = std::max(2 * (client.right - reservedRight_) / 3, 180);
  const ui::Rect legend = GetDiagramRect(Area::kLegend);
  const int height = legend.bottom - legend.top;
  // Row height, box width and gap follow the legend rectangle up to fixed limits: a square of 270
  // gives 18, 33 and 13.
  legendRowHeight_ = std::min(height / 15, 25);
  legendBoxWidth_ = std::min(legend.right - legend.left, 375) / 8;
  legendRowGap_ = std::min(height / 20, 18);
}

int LumivanePieDiagram::TitlePoints() const {
  const ui::Rect client = ClientRect();
  // One tenth of the client height, held between 15 and 20 points.
  return std::min(std::max(client.bottom, 150) / 10, 20);
}

int LumivanePieDiagram::LabelPoints() const {
  const ui::Rect pie = GetDiagramRect(Area::kPie);
  // A pie 270 high gives 10 points; small and large pies stop at 7 and 11.
  return std::clamp((pie.bottom - pie.top) / 25, 7, 11);
}

int LumivanePieDiagram::LegendTop(int count) const {
  const ui::Rect legend = GetDiagramRect(Area::kLegend);
  const int centre = (legend.top + legend.bottom) / 2;
  // Centres the block but never starts above the rectangle. For 100 to 370 with height 18 and gap
  // 13, 5 rows start at 235 - 77 = 158, while 12 would start at 49 and are held at 100.
  return std::max(legend.top, centre - (legendRowHeight_ + legendRowGap_) * count / 2);
}

void LumivanePieDiagram::DrawBackground(ui::Painter& painter) const {
  const ui::Rect client = ClientRect();
  // The alpha byte is forced to opaque, so the fill replaces whatever was painted before.
  const ui::Argb solid = 0xFF000000u | static_cast<ui::Argb>(background_.red) << 16 |
                         static_cast<ui::Argb>(background_.green) << 8 | background_.blue;
  painter.FillRect(RectOf(client), ui::Brush::Solid(solid));
  ui::Rect box = client;
  // The title is centred in a box at least 300 wide, so in narrower windows its centre stays at x
  // = 150.
  box.right = std::max(box.right, 300);
  box.bottom = std::max(box.bottom, 150);
  ui::FontSpec font = titleFont_;
  font.points = static_cast<float>(TitlePoints());
  const ui::SizeF size = painter.MeasureText(title_, font);
  painter.DrawText(title_, font, {static_cast<float>((box.left + box.right) / 2) - size.width / 2, static_cast<float>(box.top + 30)},
                   textColour_);
}

void LumivanePieDiagram::DrawLegend(ui::Painter& painter) const {
  ui::FontSpec font = legendFont_;
  // A size of 0 or below, such as the initial -1, means the default of 10 points.
  font.points = legendFontSize_ > 0 ? static_cast<float>(legendFontSize_) : 10.0f;
  const ui::Rect legend = GetDiagramRect(Area::kLegend);
  // The column starts at the legend rectangle's left.
  const auto x0 = static_cast<float>(legend.left);
  auto y = static_cast<float>(LegendTop(segmentCount_));
  for (const auto& [key, segment] : segments_) {
    const std::string text = segment->extraText.empty() ? segment->label : segment->label + " " + segment->extraText;
    const ui::SizeF size = painter.MeasureText(text, font);
    painter.DrawText(text, font, {x0 + 20, y + (static_cast<float>(legendRowHeight_) - size.height) / 2}, textColour_);
    painter.FillRect({x0, y, static_cast<float>(legendBoxWidth_ - 30), static_cast<float>(legendRowHeight_ - 10)},
                     ui::Brush::Solid(segment->base));
    y += 20;
  }
}

void LumivanePieDiagram::DrawValueLabels(ui::Painter& painter) const {
  const ui::Rect pie = GetDiagramRect(Area::kPie);
  const int cx = (pie.left + pie.right) / 2;
  const int cy = (pie.top + pie.bottom) / 2;
  ui::FontSpec font = legendFont_;
  font.points = static_cast<float>(LabelPoints());
  // The start has to match the sweeps added below: projected ones in the three-dimensional style,
  // flat ones otherwise. Paint3D calls this after its layout for that reason.
  float s = style_ == kPie3D ? projectedRotation_ : rotation_;
  for (const auto& [key, segment] : segments_) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f%%", static_cast<double>(segment->fraction) * 100.0);
    ui::PointF anchor;
    if (style_ == kPie3D) {
      anchor = LabelAnchor3D(*segment, s);
      s += segment->projectedSweep;
    } else {
      // Places the label at about four fifths of the radius and moves it out with the slice: width
      // 300 gives 120, and an explode distance of 20 gives 140. The integer halving drops an odd
      // pixel.
      const float r = static_cast<float>(2 * ((pie.right - pie.left) / 5 + segment->explode / 2));
      const float middle = Radians(s + segment->sweep / 2);
      anchor = {static_cast<float>(cx) + std::cos(middle) * r, static_cast<float>(cy) + std::sin(middle) * r};
      s += segment->sweep;
    }
    const ui::SizeF size = painter.MeasureText(text, font);
    // The anchor is the middle of the text, so half its measured size is taken off.
    painter.DrawText(text, font, {anchor.x - size.width / 2, anchor.y - size.height / 2}, textColour_);
  }
}

void LumivanePieDiagram::PaintRing(ui::Painter& painter) const {
  DrawBackground(painter);
  DrawLegend(painter);
  const ui::RectF pie = RectOf(GetDiagramRect(Area::kPie));
  // Unit of the ring's proportions: a pie 300 wide gives 20, a rim of 20 and a hole inset of 90,
  // which leaves the hole 120 across.
  const auto g = static_cast<float>(static_cast<int>(pie.width) / 15);
  const ui::Rect client = ClientRect();
  const ui::Brush backgroundGradient = ui::Brush::Linear(
      {0, 0}, {static_cast<float>(client.right), static_cast<float>(client.bottom)}, backgroundLight_, backgroundDark_);
  float s = rotation_;
  for (const auto& [key, segment] : segments_) {
    const ui::RectF r = Moved(pie, s + segment->sweep / 2, segment->explode, true);
    painter.FillPath(Pie(r, s, segment->sweep), Vertical(r, segment->light, segment->dark));
    // The same gradient reversed on a smaller sector makes the rim stand out from the face. Both
    // span the full rectangle `r`, so their shades stay aligned.
    painter.FillPath(Pie(Inset(r, g), s, segment->sweep), Vertical(r, segment->dark, segment->light));
    painter.DrawPath(Pie(r, s, segment->sweep), ui::Pen{ui::Brush::Solid(LightenColor(segment->base, 160)), 1});
    if (segment->selected) {
      painter.FillPath(Pie(r, s, segment->sweep), ui::Brush::Solid(WithAlpha(highlight_, 100)));
      painter.DrawPath(Pie(r, s, segment->sweep), ui::Pen{ui::Brush::Solid(highlight_), 1});
    }
    // The hole is painted over the slice and not cut out, so it must follow the fills and the
    // highlight. Being derived from `r`, it moves with an exploded slice, and its wide pen covers
    // the edges left inside.
    const ui::PaintPath hole = Pie(Inset(r, 4.5f * g), s, segment->sweep);
    painter.FillPath(hole, backgroundGradient);
    painter.DrawPath(hole, ui::Pen{backgroundGradient, 5});
    s += segment->sweep;
  }
  // After the loop, so that no later slice covers a label.
  if (showValueLabels_) DrawValueLabels(painter);
}

void LumivanePieDiagram::PaintFlat(ui::Painter& painter) const {
  // The flat style leaves the title out; its background is the solid colour.
  const ui::Rect client = ClientRect();
  painter.FillRect(RectOf(client), ui::Brush::Solid(0xFF000000u | static_cast<ui::Argb>(background_.red) << 16 |
                                                    static_cast<ui::Argb>(background_.green) << 8 | background_.blue));
  DrawLegend(painter);
  const ui::RectF pie = RectOf(GetDiagramRect(Area::kPie));
  // Rim width of the flat style, 12 for a pie 300 wide; the inner sector drawn over it leaves that
  // much of the darker one visible.
  const auto g = static_cast<float>(static_cast<int>(pie.width) / 25);
  float s = rotation_;
  for (const auto& [key, segment] : segments_) {
    const ui::RectF r = Moved(pie, s + segment->sweep / 2, segment->explode, true);
    painter.FillPath(Pie(r, s, segment->sweep), Vertical(r, segment->dark, segment->base));
    painter.FillPath(Pie(Inset(r, g), s, segment->sweep), Vertical(r, segment->base, segment->light));
    if (segment->selected) {
      painter.FillPath(Pie(r, s, segment->sweep), ui::Brush::Solid(WithAlpha(highlight_, 100)));
      painter.DrawPath(Pie(r, s, segment->sweep), ui::Pen{ui::Brush::Solid(highlight_), 1});
    }
    s += segment->sweep;
  }
  if (showValueLabels_) DrawValueLabels(painter);
}

bool LumivanePieDiagram::HitTestSegments(float x, float y) {
  if (style_ == kPie3D) return HitTest3D(x, y);
  const ui::RectF pie = RectOf(GetDiagramRect(Area::kPie));
  float s = rotation_;
  for (auto& [key, segment] : segments_) {
    // Repeats the painters' angles and explode shift, so the tested sector lies where the slice is
    // drawn.
    const ui::RectF r = Moved(pie, s + segment->sweep / 2, segment->explode, true);
    ui::PaintPath region = Pie(r, s, segment->sweep);
    if (style_ == kPieRing) {
      // Half the hole's width, matching PaintRing: a pie 300 wide gives 60, the same 120 across
      // that its inset leaves. The centre comes from the shifted rectangle, so the hole follows an
      // exploded slice.
      const float half = 3.0f * pie.width / 15.0f;
      const float centreX = r.x + r.width / 2;
      const float centreY = r.y + r.height / 2;
      region.AddPath(Pie({centreX - half, centreY - half, 2 * half, 2 * half}, s, segment->sweep));
    }
    if (region.Contains({x, y})) {
      // Stops at the first match in key order; flags set earlier on other slices are not cleared
      // here.
      segment->selected = true;
      return true;
    }
    s += segment->sweep;
  }
  return false;
}
