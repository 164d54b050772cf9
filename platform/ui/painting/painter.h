#pragma once

// Two-dimensional drawing: paths made of pies, arcs, lines and closed figures; solid and linear
// gradient brushes of ARGB colours; pens with width; fonts by family, size in points and style
// bits; text measure and drawing. Angles are degrees that grow clockwise on the screen, 0
// pointing right (y grows downwards), as pie and arc angles are given to this layer; on an
// ellipse an angle names the point in that direction from the centre.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/images/image.h"

namespace ui {

using Argb = uint32_t;  // alpha in bits 24-31, then red, green, blue

struct PointF {
  float x = 0;
  float y = 0;
};

struct RectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct SizeF {
  float width = 0;
  float height = 0;
};

// Style bits of a font.
namespace font_style {
inline constexpr int kRegular = 0;
inline constexpr int kBold = 1;
inline constexpr int kItalic = 2;
inline constexpr int kUnderline = 4;
inline constexpr int kStrikeout = 8;
}  // namespace font_style

// A font: an empty family is the desktop's default family.
struct FontSpec {
  std::string family;
  float points = 10;
  int style = font_style::kRegular;
};

struct GradientStop {
  float position = 0;  // 0 at `from`, 1 at `to`
  Argb colour = 0;
};

// A solid colour, or a linear gradient from `from` to `to` through its stops (padded beyond).
struct Brush {
  static Brush Solid(Argb colour);
  static Brush Linear(PointF from, PointF to, Argb start, Argb end);

  bool gradient = false;
  Argb colour = 0;
  PointF from;
  PointF to;
  std::vector<GradientStop> stops;
};

struct Pen {
  Brush brush;
  float width = 1;
};

// A path: figures of lines and arcs. A plain value (copies are independent). Point tests use the
// odd-even rule: a point inside two overlapping figures lies outside the path. Any thread.
class PaintPath {
 public:
  PaintPath();
  PaintPath(const PaintPath& other);
  PaintPath& operator=(const PaintPath& other);
  ~PaintPath();

  // A closed figure: the centre of the ellipse in `bounds`, the arc from `start` over `sweep`
  // and back to the centre.
  void AddPie(const RectF& bounds, float startDegrees, float sweepDegrees);
  // The arc of the ellipse in `bounds`, joined to the figure's last point when it has one.
  void AddArc(const RectF& bounds, float startDegrees, float sweepDegrees);
  // A line from `from` (joined to the figure's last point when it has one) to `to`.
  void AddLine(PointF from, PointF to);
  // Closes the current figure; the next part starts a new one.
  void CloseFigure();
  // Adds `other`'s figures as figures of their own.
  void AddPath(const PaintPath& other);
  // Whether `point` lies inside under the odd-even rule.
  bool Contains(PointF point) const;
  // The end of the last part; (0, 0) for an empty path.
  PointF LastPoint() const;
  bool IsEmpty() const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// A drawing surface for one painting: an image (ImagePainter) or a window's paint
// (PaintedWindow::OnPaint). Smooth edges throughout. UI thread for a window's paint; any one
// thread for an image. Not copyable.
class Painter {
 public:
  virtual ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void FillPath(const PaintPath& path, const Brush& brush);
  void DrawPath(const PaintPath& path, const Pen& pen);
  void FillRect(const RectF& rect, const Brush& brush);
  // The size `text` takes on one line in `font`.
  SizeF MeasureText(std::string_view text, const FontSpec& font);
  // `text` on one line with its top left at (x, y).
  void DrawText(std::string_view text, const FontSpec& font, PointF at, Argb colour);

  struct Impl;

 protected:
  explicit Painter(std::unique_ptr<Impl> impl);
  // Draws through `impl` from now on.
  void Rebind(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// A painter over a new picture of `width` x `height` filled with `background`.
class ImagePainter : public Painter {
 public:
  ImagePainter(int width, int height, Argb background);
  ~ImagePainter() override;
  // Ends the painting and gives the picture; the painter draws nothing more.
  Image Finish();

 private:
  struct Canvas;
  std::unique_ptr<Canvas> canvas_;
};

// Writes `image` to `path` in the format of `mimeType` ("image/png", "image/bmp" or
// "image/jpeg"); false for another type, a null picture or a file that cannot be written.
bool SaveImageFile(const Image& image, const std::string& path, std::string_view mimeType);

}  // namespace ui
