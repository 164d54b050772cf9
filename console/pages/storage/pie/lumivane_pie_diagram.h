#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/painting/painted_window.h"
#include "platform/ui/painting/painter.h"
#include "platform/ui/window/color.h"
#include "platform/ui/window/geometry.h"

namespace ui {
class Image;
}

// How the pie is painted; any other value paints nothing.
enum PieDiagramStyle : int { kPieRing = 0, kPieFlat = 1, kPie3D = 2 };

// One slice: its value and share, its colours, texts, transparency and explode distance, and
// what the three-dimensional layout found for it. Owned by its diagram; a pointer stays valid
// until the slice is removed or the diagram goes.
struct PieSegment {
  double value = 0;
  float fraction = 0;  // value / total
  float sweep = 0;     // degrees of the flat and ring styles
  float lighten = 120;
  float darken = 10;
  ui::Argb light = 0;
  ui::Argb dark = 0;
  ui::Argb base = 0;
  std::string label;
  std::string name;           // the key of lookups, compared exactly
  float projectedSweep = 0;   // degrees on the tilted ellipse
  uint8_t alpha = 255;        // the three-dimensional style's opacity
  ui::PointF startRim;
  ui::PointF endRim;
  int insertionIndex = 0;
  bool selected = false;
  int explode = 0;            // pixels out from the centre along the middle angle
  std::string extraText;      // after the label in the legend
};

// A child window that shows named positive values as a pie with a title, a legend and
// percentage labels, in a ring, flat or three-dimensional style (the default) with gradient
// shading, exploded slices, per-slice transparency (three-dimensional style) and a highlighted
// selection, and that saves a picture of it by its file name's extension. Keys 0 to n-1 order
// the slices clockwise from the rotation, the legend rows and the labels. Every change repaints
// the whole window. Angles are degrees clockwise from the right. UI thread only.
class LumivanePieDiagram : public ui::PaintedWindow {
 public:
  enum class Area { kPie, kLegend };

  LumivanePieDiagram();
  ~LumivanePieDiagram() override;

  // Creates the window as a visible child of `parent` at `rect` with `id`, with `title` (null:
  // none) and `reservedRight` pixels at the right left free of the pie area.
  virtual bool CreateDiagram(const char* title, const ui::Rect& rect, ui::Window* parent, int reservedRight, int id);

  // The new slice; null for an empty or taken name or a value not above 0.
  PieSegment* AddSegment(const std::string& name, const std::string& label, double value, ui::Argb colour,
                         const std::string& extraText);
  // False for a null slice or a value of exactly 0.
  bool SetSegmentValue(PieSegment* segment, double value);
  bool RemoveSegment(const std::string& name);
  bool RemoveSegment(PieSegment* segment);
  bool RemoveSegmentAt(int key);
  bool RemoveAllSegments();
  // Re-keys by value (ties: the later one first) or by insertion index.
  void SortByValue(bool descending);
  void SortByIndex();

  // Each false for a null slice.
  bool SetSegmentColor(PieSegment* segment, ui::Argb colour);
  bool SetSegmentLabel(PieSegment* segment, const std::string& label);
  bool SetSegmentLighten(PieSegment* segment, float amount);
  bool SetSegmentDarken(PieSegment* segment, float amount);
  bool SetSegmentTransparency(PieSegment* segment, float percent);
  bool SetSegmentExplode(PieSegment* segment, int percent);
  bool SetLighten(float amount);
  bool SetDarken(float amount);
  bool SetTransparency(float percent);
  bool SetExplode(int percent);

  void SetDiagramStyle(int style);
  // 0 to 89 (a NaN gives 89).
  void SetTiltAngle(float degrees);
  // Reduced below 360 (negative values kept, one that is no number 0); also the projected rotation
  // until the next paint.
  void SetRotation(float degrees);
  // The thickness in pixels at the largest tilt; false for a negative one or a pie too low.
  bool SetDepth(float pixels);
  // False when it is the current offset.
  bool SetHorizontalOffset(int pixels);
  // An all-zero rectangle gives back the computed one.
  void SetPieRect(const ui::Rect& rect);
  void SetLegendRect(const ui::Rect& rect);
  void SetBackgroundColor(ui::Color colour);
  void SetBackgroundBaseColor(ui::Argb colour);
  void SetBackgroundLighten(float amount);
  void SetBackgroundDarken(float amount);
  void SetDiagramTitle(const std::string& title);
  // The family of the font; the style goes back to regular.
  void SetTitleFont(const std::string& family);
  void SetLegendFont(const std::string& family);
  void SetLegendFontSize(int points);
  void SetTextColor(ui::Argb colour);
  void SetHighlightColor(ui::Argb colour);
  void SetShowValueLabels(bool show);

  PieSegment* FindSegment(const std::string& name) const;
  bool HasSegment(const std::string& name) const { return FindSegment(name) != nullptr; }
  double GetSegmentValue(const std::string& name) const;
  int GetSegmentIndex(const std::string& name) const;
  std::string GetSegmentName(const PieSegment& segment) const { return segment.name; }
  PieSegment* GetSelectedSegment() const;
  // The slice at `key`, or null.
  PieSegment* SegmentAt(int key) const;
  int GetSegmentCount() const { return segmentCount_; }
  double total() const { return total_; }

  // Selects the slice under `point` (client pixels) alone; none when none is there.
  void SelectAt(ui::Point point);
  // Marks `file` for the next ExportTo.
  bool RequestExport(const std::string& file);
  // Saves `image` to the marked file in the format its extension names ("image/" and the text
  // after the first dot of its name, not of its folder) and clears the mark; false when none is
  // marked or the save failed.
  bool ExportTo(const ui::Image& image);
  // Paints the diagram as its window shows it into a picture of the window's size.
  ui::Image Render();

  // The pie's or the legend's rectangle for the current client size.
  ui::Rect GetDiagramRect(Area area) const;
  // The pie-area width and the legend's row height, gap and box width, from the client size.
  void RecalcLayout();
  int pieAreaWidth() const { return pieAreaWidth_; }
  int legendRowHeight() const { return legendRowHeight_; }
  int legendRowGap() const { return legendRowGap_; }
  int legendBoxWidth() const { return legendBoxWidth_; }
  float tilt() const { return tilt_; }
  float rotation() const { return rotation_; }
  float projectedRotation() const { return projectedRotation_; }
  int frontKey() const { return frontKey_; }
  int backKey() const { return backKey_; }
  // The font sizes the title and the percentage labels take now.
  int TitlePoints() const;
  int LabelPoints() const;
  // Where the legend's first row starts (its top) for `count` rows.
  int LegendTop(int count) const;

  static ui::Argb LightenColor(ui::Argb colour, float amount);
  static ui::Argb DarkenColor(ui::Argb colour, float amount);

  // Three-dimensional geometry of the pie rectangle `pie`: the top and bottom ellipses.
  struct Ellipses {
    ui::RectF top;
    ui::RectF bottom;
    ui::RectF middle;
    int tiltOffset = 0;
    float thickness = 0;
  };
  Ellipses GetEllipseRects() const;

 protected:
  void OnPaint(ui::Painter& painter) override;
  void OnSize(int width, int height) override;

 private:
  using Segments = std::map<int, std::unique_ptr<PieSegment>>;
  struct Parts3D;

  void Repaint() { Invalidate(); }
  void RecalcAngles();
  void RenumberSegments();
  void SortBy(const std::function<bool(const PieSegment&, const PieSegment&)>& takes);
  ui::Rect ClientRect() const;
  void DrawBackground(ui::Painter& painter) const;
  void DrawLegend(ui::Painter& painter) const;
  void DrawValueLabels(ui::Painter& painter) const;
  void PaintRing(ui::Painter& painter) const;
  void PaintFlat(ui::Painter& painter) const;
  bool HitTestSegments(float x, float y);
  void PaintStyle(ui::Painter& painter);
  // Three-dimensional style.
  void LayoutSlices3D();
  void Paint3D(ui::Painter& painter);
  bool DrawSlice3D(ui::Painter* painter, const PieSegment& segment, float start, int kind, ui::PointF point) const;
  bool HitTest3D(float x, float y);
  ui::PointF LabelAnchor3D(const PieSegment& segment, float start) const;

  int style_ = kPie3D;
  float rotation_ = 0;
  float projectedRotation_ = 0;
  float tilt_ = 0;
  float depth_ = 0.5f;
  double total_ = 0;
  int segmentCount_ = 0;
  ui::Color background_{255, 255, 255};
  ui::Argb backgroundBase_ = 0xFFFFFFFF;
  ui::Argb backgroundLight_ = 0xFFFFFFFF;
  ui::Argb backgroundDark_ = 0xFFFFFFFF;
  float backgroundLighten_ = 200;
  float backgroundDarken_ = 10;
  ui::Argb textColour_ = 0xFF000000;
  ui::Argb highlight_ = 0xFF6BE6FF;
  std::string title_;
  ui::FontSpec titleFont_{"", 0, ui::font_style::kRegular};
  ui::FontSpec legendFont_{"", 0, ui::font_style::kRegular};
  int legendFontSize_ = -1;
  bool showValueLabels_ = true;
  int horizontalOffset_ = 0;
  ui::Rect pieRect_;
  ui::Rect legendRect_;
  int reservedRight_ = 0;
  int pieAreaWidth_ = 200;
  int legendRowHeight_ = 20;
  int legendRowGap_ = 10;
  int legendBoxWidth_ = 50;
  int frontKey_ = -1;
  int backKey_ = -1;
  std::string exportFile_;
  bool exportPending_ = false;
  Segments segments_;
};
