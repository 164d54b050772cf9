// The three-dimensional style: the slices projected onto the tilted ellipse, each drawn from its
// faces, outer wall pieces and radial walls back to front, the hit test of the same parts front
// to back, and the anchors of the percentage labels on the top face.
#include <cmath>
#include <vector>

#include "console/pages/storage/pie/lumivane_pie_diagram.h"
#include "console/pages/storage/pie/pie_geometry.h"

using pie_geometry::ExplodeVector;
using pie_geometry::kPi;
using pie_geometry::Radians;
using pie_geometry::RectOf;
using pie_geometry::WithAlpha;

namespace {

// The kinds of a slice in the painting order.
enum SliceKind : int {
  // Screen y grows downwards, so 90 degrees is the point nearest the viewer and 270 the farthest.
  // The first four kinds are drawn whole in a single call; PartsOf recognises them by `kind <=
  // kFront`, so they must keep the lowest numbers.
  kRightHalf = 0,
  kLeftHalf = 1,
  kBack = 2,
  kFront = 3,
  // A slice covering both 270 and 90 degrees reaches behind and in front of the others, so it is
  // drawn twice: a First kind before them and a Last kind after them. Right or Left is the side it
  // starts on, which is also where the others lie: one from 0 to 300 starts on the right and
  // leaves 300 to 360 to them.
  kBothLastRight = 4,
  kBothLastLeft = 5,
  kBothFirstRight = 6,
  kBothFirstLeft = 7,
};

// The direction of (x, y) from the centre of `rect` in degrees, [0, 360).
float AngleOfPoint(float x, float y, const ui::RectF& rect) {
  // Cut to whole pixels to match the integer centre around which LayoutSlices3D builds the rim
  // points.
  const float dx = x - std::trunc(rect.x + rect.width / 2);
  const float dy = y - std::trunc(rect.y + rect.height / 2);
  float angle = std::atan2(dy, dx) * 180.0f / kPi;
  if (angle < 0) angle += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360.0f, which would fall outside the
  // half-open range.
  return angle >= 360.0f ? 0.0f : angle;
}

ui::RectF Shifted(const ui::RectF& rect, ui::PointF by) { return {rect.x + by.x, rect.y + by.y, rect.width, rect.height}; }

ui::PointF Plus(ui::PointF a, ui::PointF b) { return {a.x + b.x, a.y + b.y}; }

// One part of a slice.
struct Part {
  // Walls and radials store only points of the upper rim; DrawSlice3D gets the lower edge by
  // moving them down by the thickness.
  enum Kind { kBottomFace, kTopFace, kWall, kRadial } kind;
  float from = 0;   // wall: start angle
  float sweep = 0;  // wall: sweep
  ui::PointF a;     // wall: rim point at the start; radial: its rim point
  ui::PointF z;     // wall: rim point at the end
};

Part Wall(float from, float sweep, ui::PointF a, ui::PointF z) { return {Part::kWall, from, sweep, a, z}; }
Part Radial(ui::PointF a) { return {Part::kRadial, 0, 0, a, {}}; }
Part Bottom() { return {Part::kBottomFace, 0, 0, {}, {}}; }
Part Top() { return {Part::kTopFace, 0, 0, {}, {}}; }

// The parts of a slice from `s` to `e` of kind `kind`, in the order they are drawn.
std::vector<Part> PartsOf(int kind, float s, float e, ui::PointF ps, ui::PointF pe, ui::PointF p0, ui::PointF p180) {
  // Outer walls are split at 0 and 180 degrees, where the near side (0 to 180) meets the far side,
  // so that each piece can take its own place in the depth order. A slice from 300 to 400 becomes
  // 300 to 360, ending at p0, and 0 to 40, starting there.
  const float p = e - s;
  if (kind <= kFront) {
    std::vector<Part> parts{Bottom()};
    auto add = [&parts](std::initializer_list<Part> more) { parts.insert(parts.end(), more); };
    if (s > 180 && s < 360 && e > 360 && e < 540) {
      if (kind == kBack) {
        add({Wall(s, 360 - s, ps, p0), Radial(pe), Wall(0, e - 360, p0, pe), Radial(ps)});
      } else {
        add({Radial(ps), Wall(s, 360 - s, ps, p0), Radial(pe), Wall(0, e - 360, p0, pe)});
      }
    } else if (s >= 0 && s < 180 && e > 180 && e < 360) {
      if (kind == kBack) {
        add({Wall(180, e - 180, p180, pe), Radial(ps), Wall(s, 180 - s, ps, p180), Radial(pe)});
      } else {
        add({Radial(pe), Wall(180, e - 180, p180, pe), Radial(ps), Wall(s, 180 - s, ps, p180)});
      }
    } else if (s > 0 && s < 180 && e >= 360) {
      // Starts and ends on the near side with the whole far side between: 100 to 400 gives 180 to
      // 360, 100 to 180 and 0 to 40.
      add({Wall(180, 180, p180, p0), Wall(s, 180 - s, ps, p180), Wall(0, e - 360, p0, pe), Radial(ps), Radial(pe)});
    } else if (s >= 180 && s < 360 && e > 540) {
      // Starts and ends on the far side with the whole near side between: 200 to 550 gives 200 to
      // 360, 180 to 190 and 0 to 180, the near wall last.
      add({Radial(ps), Radial(pe), Wall(s, 360 - s, ps, p0), Wall(180, e - 540, p180, pe), Wall(0, 180, p0, p180)});
    } else if (kind == kBack) {
      add({Wall(s, p, ps, pe), Radial(pe), Radial(ps)});
    } else if (kind == kRightHalf) {
      // On the right side angles grow towards the viewer, so the start radial is the farther one
      // and goes first; on the left side the order is reversed.
      add({Radial(ps), Wall(s, p, ps, pe), Radial(pe)});
    } else if (kind == kLeftHalf) {
      add({Radial(pe), Wall(s, p, ps, pe), Radial(ps)});
    } else {
      // The front slice's outer wall faces the viewer and covers both radial walls, so it follows
      // them.
      add({Radial(pe), Radial(ps), Wall(s, p, ps, pe)});
    }
    parts.push_back(Top());
    return parts;
  }
  switch (kind) {
    case kBothFirstRight:
      // Needs a start beyond 270: 300 to 640 ends at 280, so this pass draws 180 to 280 and
      // kBothLastRight adds 300 to 360 and 0 to 180.
      if (e - 360 > 270) return {Bottom(), Wall(180, e - 540, p180, pe), Radial(pe)};
      if (e > 360) return {Bottom(), Wall(180, 180, p180, p0), Wall(0, e - 360, p0, pe), Radial(pe)};
      return {Bottom(), Wall(180, e - 180, p180, pe), Radial(pe)};
    case kBothFirstLeft:
      if (s > 90 && s < 180) return {Bottom(), Wall(180, 180, p180, p0), Wall(s, 180 - s, ps, p180), Radial(ps)};
      if (s > 180) return {Bottom(), Wall(s, 360 - s, ps, p0), Radial(ps)};
      return {};
    case kBothLastRight:
      if (s > 180 && s < 360) return {Radial(ps), Wall(s, 360 - s, ps, p0), Wall(0, 180, p0, p180), Top()};
      // Completes what kBothFirstRight began: for 30 to 300 that pass drew the bottom, 180 to 300
      // and the end radial, and this one adds the start radial, 30 to 180 and the top face.
      if (s >= 0 && s <= 90) return {Radial(ps), Wall(s, 180 - s, ps, p180), Top()};
      return {};
    default:  // kBothLastLeft
      if (e - 360 > 90 && e - 360 < 180) return {Radial(pe), Wall(0, e - 360, p0, pe), Top()};
      // For 260 to 600, which ends at 240, kBothFirstLeft drew 260 to 360; this adds 180 to 240
      // and then the near side.
      if (e - 360 >= 180) return {Radial(pe), Wall(180, e - 540, p180, pe), Wall(0, 180, p0, p180), Top()};
      return {};
  }
}

// The point of the ellipse in `rect` in the direction `degrees` from its centre.
ui::PointF OnEllipse(const ui::RectF& rect, float degrees) {
  const float a = rect.width / 2;
  const float b = rect.height / 2;
  const float c = std::cos(Radians(degrees));
  const float s = std::sin(Radians(degrees));
  // Polar equation of the ellipse, so `degrees` is the true direction seen from the centre and not
  // the ellipse's parameter. It therefore fits the angles AngleOfPoint measures. With a = 150 and
  // b = 50, direction 0 gives r = 150 and direction 90 gives 50.
  const float denominator = std::sqrt(b * c * b * c + a * s * a * s);
  // A rectangle without height or width can make the denominator 0; the centre is returned then
  // instead of a NaN.
  const float r = denominator > 0 ? a * b / denominator : 0;
  return {rect.x + a + r * c, rect.y + b + r * s};
}

}  // namespace

LumivanePieDiagram::Ellipses LumivanePieDiagram::GetEllipseRects() const {
  const ui::RectF pie = RectOf(GetDiagramRect(Area::kPie));
  Ellipses ellipses;
  // The tilt squeezes the ellipse by this much at the top and at the bottom: height 200 at 45
  // degrees gives 50 and a middle ellipse 100 high. Below 90 degrees some height remains.
  ellipses.tiltOffset = static_cast<int>(pie.height * tilt_ / 180.0f);
  const auto t = static_cast<float>(ellipses.tiltOffset);
  ellipses.middle = {pie.x, pie.y + t, pie.width, pie.height - 2 * t};
  // Half the thickness, cut to whole pixels; top and bottom move apart by it in opposite
  // directions. An offset of 50 with depth_ 0.5 gives 12, so a thickness of 24. Without tilt it is
  // 0 and both faces coincide.
  const auto d = static_cast<float>(static_cast<int>(t * depth_ / 2));
  ellipses.top = {pie.x, ellipses.middle.y - d, pie.width, ellipses.middle.height};
  ellipses.bottom = {pie.x, ellipses.middle.y + d, pie.width, ellipses.middle.height};
  ellipses.thickness = 2 * d;
  return ellipses;
}

void LumivanePieDiagram::LayoutSlices3D() {
  if (segments_.empty()) return;
  const ui::Rect pie = GetDiagramRect(Area::kPie);
  const Ellipses ellipses = GetEllipseRects();
  const auto t = static_cast<float>(ellipses.tiltOffset);
  const auto halfWidth = static_cast<float>((pie.right - pie.left) / 2);
  const auto halfHeight = static_cast<float>((pie.bottom - pie.top) / 2);
  const auto cx = static_cast<float>((pie.left + pie.right) / 2);
  const auto cy = static_cast<float>((pie.top + pie.bottom) / 2);
  float a = rotation_;
  for (auto& [key, segment] : segments_) {
    // First the end points on the untilted ellipse, from the flat sweeps. The second loop squeezes
    // them, measures their angles and raises them to the top face.
    segment->endRim = {std::cos(Radians(a + segment->sweep)) * halfWidth + cx,
                       std::sin(Radians(a + segment->sweep)) * halfHeight + cy};
    a += segment->sweep;
  }
  const float x0 = std::cos(Radians(rotation_)) * halfWidth + cx;
  const float y0 = std::sin(Radians(rotation_)) * halfHeight + cy - std::trunc(std::sin(Radians(rotation_)) * t);
  // The rotation goes through the same projection as the rim points, because painting, labels and
  // the hit test all add projected sweeps to it.
  projectedRotation_ = AngleOfPoint(x0, y0, ellipses.middle);
  float q = projectedRotation_;
  a = rotation_;
  const PieSegment* previous = nullptr;
  for (auto& [key, segment] : segments_) {
    // Turns the half height into halfHeight - t, which is the middle ellipse. With both halves 100
    // and t = 50, the point at 45 degrees moves from (70.7, 70.7) to (70.7, 35.4) and is then seen
    // at about 26.6 degrees.
    segment->endRim.y -= std::sin(Radians(a + segment->sweep)) * t;
    const float e = AngleOfPoint(segment->endRim.x, segment->endRim.y, ellipses.middle);
    // A full circle ends where it starts and would measure 0, hence the special case. The last
    // branch handles passing 0: q = 350 and e = 20 give 30. It also holds once q has grown past
    // 360, as q = 370 and e = 50 give 40.
    segment->projectedSweep = segment->sweep == 360.0f ? 360.0f : (q <= e ? e - q : 360.0f - q + e);
    // Only after the angle is measured against the middle ellipse may the point rise to the top
    // face; doing it earlier would distort the sweep.
    segment->endRim.y -= t * depth_ / 2;
    if (previous != nullptr) segment->startRim = previous->endRim;
    q += segment->projectedSweep;
    a += segment->sweep;
    previous = segment.get();
  }
  // The first slice had no predecessor in the loop; the circle closes at the last slice's end.
  segments_.begin()->second->startRim = segments_.rbegin()->second->endRim;
}

bool LumivanePieDiagram::DrawSlice3D(ui::Painter* painter, const PieSegment& segment, float start, int kind,
                                     ui::PointF point) const {
  // Shared by painting and hit testing so that both use identical outlines; a null painter only
  // tests `point`. LayoutSlices3D must have filled the rim points and projected sweeps, and the
  // caller supplies `start`, which no slice stores.
  const Ellipses ellipses = GetEllipseRects();
  const float p = segment.projectedSweep;
  const float end = start + p;
  const ui::PointF v = ExplodeVector(start + p / 2, segment.explode, false);
  const ui::PointF vt{std::trunc(v.x), std::trunc(v.y)};
  const ui::RectF topFace = Shifted(ellipses.top, vt);
  const ui::RectF bottomFace = Shifted(ellipses.bottom, vt);
  const ui::RectF topWall = Shifted(ellipses.top, v);
  const ui::RectF bottomWall = Shifted(ellipses.bottom, v);
  const ui::PointF ps = Plus(segment.startRim, v);
  const ui::PointF pe = Plus(segment.endRim, v);
  const ui::PointF centre{topFace.x + topFace.width / 2, topFace.y + topFace.height / 2};
  const ui::PointF p0{topFace.x + topFace.width, centre.y};
  const ui::PointF p180{topFace.x, centre.y};
  const ui::PointF down{0, ellipses.thickness};
  const ui::Pen outline{ui::Brush::Solid(segment.base), 0.8f};
  bool hit = false;
  for (const Part& part : PartsOf(kind, start, end, ps, pe, p0, p180)) {
    ui::PaintPath path;
    ui::Brush fill;
    switch (part.kind) {
      case Part::kBottomFace:
      case Part::kTopFace: {
        const ui::RectF& face = part.kind == Part::kTopFace ? topFace : bottomFace;
        path.AddPie(face, start, p);
        fill = ui::Brush::Linear({face.x, face.y}, {face.x, face.y + face.height}, WithAlpha(segment.dark, segment.alpha),
                                 WithAlpha(segment.light, segment.alpha));
        break;
      }
      case Part::kWall:
        // Down at the start, forward along the lower arc, up at the end and back along the upper
        // arc with a negative sweep, so the outline encloses a band without crossing itself.
        path.AddLine(part.a, Plus(part.a, down));
        path.AddArc(bottomWall, part.from, part.sweep);
        path.AddLine(Plus(part.z, down), part.z);
        path.AddArc(topWall, part.from + part.sweep, -part.sweep);
        path.CloseFigure();
        fill = ui::Brush::Linear({topWall.x, topWall.y}, {topWall.x, bottomWall.y + bottomWall.height},
                                 WithAlpha(segment.light, segment.alpha), WithAlpha(segment.dark, segment.alpha));
        break;
      case Part::kRadial:
        path.AddLine(part.a, Plus(part.a, down));
        path.AddLine(Plus(part.a, down), Plus(centre, down));
        path.AddLine(Plus(centre, down), centre);
        path.CloseFigure();
        fill = ui::Brush::Solid(WithAlpha(LightenColor(segment.base, 120), segment.alpha));
        break;
    }
    if (painter != nullptr) {
      painter->FillPath(path, fill);
      painter->DrawPath(path, outline);
      if (segment.selected) {
        // Tints each part as it is drawn, so nearer parts still cover the highlight of those
        // behind them.
        painter->FillPath(path, ui::Brush::Solid(WithAlpha(highlight_, 100)));
        painter->DrawPath(path, ui::Pen{ui::Brush::Solid(highlight_), 1});
      }
    }
    hit = hit || path.Contains(point);
  }
  return hit;
}

void LumivanePieDiagram::Paint3D(ui::Painter& painter) {
  DrawBackground(painter);
  DrawLegend(painter);
  // Must precede the search below, which reads projectedRotation_ and the projected sweeps.
  LayoutSlices3D();
  // Cleared first, so an early return leaves no keys from a previous paint for HitTest3D.
  frontKey_ = backKey_ = -1;
  if (segments_.empty()) return;
  float s = projectedRotation_;
  float backStart = 0;
  for (const auto& [key, segment] : segments_) {
    if (s >= 360) s -= 360;
    const float p = segment->projectedSweep;
    // Finds the slice over 90 degrees, the second test being for one that passes 0: from 350 with
    // sweep 120 it ends at 110. A slice ending exactly at 90 does not count; the next one does.
    if ((s <= 90 && s + p > 90) || (s >= 90 && s + p - 360 > 90)) frontKey_ = key;
    if ((s <= 270 && s + p > 270) || (s >= 270 && s + p - 360 > 270)) {
      backKey_ = key;
      backStart = s;
    }
    s += p;
  }
  // Without both keys the lookups by at() below would throw.
  if (frontKey_ < 0 || backKey_ < 0) return;
  const PieSegment& back = *segments_.at(backKey_);
  const PieSegment& front = *segments_.at(frontKey_);
  const bool single = frontKey_ == backKey_;
  const bool right = !single || backStart <= 90 || backStart > 270;
  const bool left = !single || (backStart > 90 && backStart < 270);
  const int count = segmentCount_;
  const float backEnd = backStart + back.projectedSweep;

  if (single && right) {
    DrawSlice3D(&painter, back, backStart, kBothFirstRight, {});
  } else if (single && left) {
    DrawSlice3D(&painter, back, backStart, kBothFirstLeft, {});
  } else {
    DrawSlice3D(&painter, back, backStart, kBack, {});
  }
  if (left) {
    float start = backStart;
    // Walks anticlockwise from the back slice towards the viewer. Adding count - 1 keeps the
    // modulo from going negative, and the keys must run without gaps from 0. Starts fall from at
    // most 270 and stay above 90, so they need no wrapping.
    for (int key = (backKey_ + count - 1) % count; key != frontKey_; key = (key + count - 1) % count) {
      const PieSegment& segment = *segments_.at(key);
      start -= segment.projectedSweep;
      DrawSlice3D(&painter, segment, start, kLeftHalf, {});
    }
  }
  float r = backEnd;
  if (right) {
    for (int key = (backKey_ + 1) % count; key != frontKey_; key = (key + 1) % count) {
      const PieSegment& segment = *segments_.at(key);
      if (r >= 360) r -= 360;
      DrawSlice3D(&painter, segment, r, kRightHalf, {});
      r += segment.projectedSweep;
    }
  }
  if (single && !right) {
    // No right-hand walk took place, so r is still the slice's own end and subtracting its sweep
    // restores its start.
    DrawSlice3D(&painter, front, r - front.projectedSweep, kBothLastLeft, {});
  } else {
    // The front slice comes next in the walk, which keeps its starts below 360.
    if (r >= 360) r -= 360;
    DrawSlice3D(&painter, front, r, single ? kBothLastRight : kFront, {});
  }
  if (showValueLabels_) DrawValueLabels(painter);
}

bool LumivanePieDiagram::HitTest3D(float x, float y) {
  // The keys of the last paint; a slice removed since then leaves nothing to test until the next.
  if (SegmentAt(frontKey_) == nullptr || SegmentAt(backKey_) == nullptr) return false;
  const ui::PointF point{x, y};
  float frontStart = projectedRotation_;
  // Rebuilds the start from the last layout, since Paint3D does not keep it.
  for (int key = 0; key < frontKey_; ++key) frontStart += segments_.at(key)->projectedSweep;
  // Within one turn, as the painting draws the front slice.
  while (frontStart >= 360) frontStart -= 360;
  PieSegment& front = *segments_.at(frontKey_);
  PieSegment& back = *segments_.at(backKey_);
  const float frontEnd = frontStart + front.projectedSweep;
  const bool single = frontKey_ == backKey_;
  const bool right = !single || frontStart <= 90 || frontStart > 270;
  const bool left = !single || (frontStart > 90 && frontStart < 270);
  const int count = segmentCount_;
  auto select = [](PieSegment& segment) {
    segment.selected = true;
    return true;
  };
  // Tests in the reverse of the painting order, so the first hit is the part seen on top. A match
  // only sets its own flag and leaves those of other slices alone.
  const int frontKind = single && right ? kBothLastRight : (!single || !left) ? kFront : kBothLastLeft;
  if (DrawSlice3D(nullptr, front, frontStart, frontKind, point)) return select(front);
  float leftStart = frontEnd;
  if (left) {
    // Clockwise from the front slice leads through 180 degrees, the left side, to the back.
    for (int key = (frontKey_ + 1) % count; key != backKey_; key = (key + 1) % count) {
      PieSegment& segment = *segments_.at(key);
      if (leftStart >= 360) leftStart -= 360;
      if (DrawSlice3D(nullptr, segment, leftStart, kLeftHalf, point)) return select(segment);
      leftStart += segment.projectedSweep;
    }
  }
  float rightStart = frontStart;
  if (right) {
    for (int key = (frontKey_ + count - 1) % count; key != backKey_; key = (key + count - 1) % count) {
      PieSegment& segment = *segments_.at(key);
      if (rightStart < 0) rightStart += 360;
      rightStart -= segment.projectedSweep;
      if (DrawSlice3D(nullptr, segment, rightStart, kRightHalf, point)) return select(segment);
    }
  }
  int backKind = kBack;
  float backStart = leftStart;
  if (single && right) {
    backKind = kBothFirstRight;
    // The left walk was skipped, so leftStart is the slice's end and this gives its start again.
    backStart = leftStart - front.projectedSweep;
  } else if (single && left) {
    backKind = kBothFirstLeft;
    backStart = rightStart;
  }
  if (DrawSlice3D(nullptr, back, backStart, backKind, point)) return select(back);
  return false;
}

ui::PointF LumivanePieDiagram::LabelAnchor3D(const PieSegment& segment, float start) const {
  const Ellipses ellipses = GetEllipseRects();
  const float p = segment.projectedSweep;
  // The label moves out with its exploded slice.
  const ui::PointF v = ExplodeVector(std::trunc(p / 2) + start, segment.explode, true);
  ui::RectF face = Shifted(ellipses.top, v);
  const auto insetX = static_cast<float>(static_cast<int>(face.width) / 10);
  const auto insetY = static_cast<float>(static_cast<int>(face.height) / 10);
  // A tenth off each side leaves an ellipse four fifths as large: a face 300 wide becomes 240, and
  // the label centre sits on that outline in the slice's middle direction.
  face = {face.x + insetX, face.y + insetY, face.width - 2 * insetX, face.height - 2 * insetY};
  return OnEllipse(face, start + p / 2);
}
