/*
 * Draws paths, rectangles and text through Qt, on a picture or on a QPainter lent by a window.
 * Colours, angles, fonts and brushes are turned into Qt's types on the way. Drawing goes through
 * the Impl, whose QPainter pointer is borrowed; while it is null the drawing calls do nothing.
 * ImagePainter owns both its picture and its QPainter, and Finish ends the painting before it
 * hands the picture over.
 */
#include "platform/ui/painting/painter.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <cmath>
#include <utility>

#include "platform/ui/images/native.h"
#include "platform/ui/painting/painter_native.h"

namespace ui {

namespace {

// fromRgba keeps the alpha bits; a QColor built straight from the number would be opaque.
QColor ColourOf(Argb argb) { return QColor::fromRgba(argb); }

QRectF RectOf(const RectF& rect) { return QRectF(rect.x, rect.y, rect.width, rect.height); }

// Qt's angles grow counter-clockwise: this layer's clockwise angles are negated.
qreal QtAngle(double degrees) { return -degrees; }

// Qt places an angle on an ellipse as on the circle it was squeezed from; this layer's angles
// are those of the point's direction from the centre. `degrees` as Qt's angle on `rect`, whole
// turns kept so that sweeps keep their length and direction.
double ParametricAngle(const QRectF& rect, double degrees) {
  // floor keeps the rest within one turn for negative angles too: -90 is -1 turn plus 270.
  const double turns = std::floor(degrees / 360.0);
  const double within = degrees - 360.0 * turns;
  const double radians = within * M_PI / 180.0;
  // Weighs the direction by the sides: on a 200 x 100 rect, 45 degrees becomes atan2(200, 100),
  // about 63.4.
  double parametric = std::atan2(rect.width() * std::sin(radians), rect.height() * std::cos(radians)) * 180.0 / M_PI;
  // atan2 answers from -180 to 180, so on a circle 270 comes out as -90 and is lifted back to 270.
  if (parametric < 0) parametric += 360.0;
  return 360.0 * turns + parametric;
}

// The start and sweep of an arc of `rect` in Qt's angles.
std::pair<qreal, qreal> QtArc(const QRectF& rect, float startDegrees, float sweepDegrees) {
  const double start = ParametricAngle(rect, startDegrees);
  // The end is converted from its own angle because the stretch is uneven: on a 200 x 100 rect, 0
  // to 45 sweeps about 63.4 and 45 to 90 only 26.6. A full 360 stays 360.
  const double end = ParametricAngle(rect, static_cast<double>(startDegrees) + sweepDegrees);
  return {QtAngle(start), QtAngle(end - start)};
}

QFont FontOf(const FontSpec& spec) {
  QFont font;
  if (!spec.family.empty()) font.setFamily(QString::fromStdString(spec.family));
  // A size of 0 or less leaves Qt's default size.
  if (spec.points > 0) font.setPointSizeF(spec.points);
  font.setBold((spec.style & font_style::kBold) != 0);
  font.setItalic((spec.style & font_style::kItalic) != 0);
  font.setUnderline((spec.style & font_style::kUnderline) != 0);
  font.setStrikeOut((spec.style & font_style::kStrikeout) != 0);
  return font;
}

}  // namespace

Brush Brush::Solid(Argb colour) {
  Brush brush;
  brush.colour = colour;
  return brush;
}

Brush Brush::Linear(PointF from, PointF to, Argb start, Argb end) {
  Brush brush;
  brush.gradient = true;
  brush.from = from;
  brush.to = to;
  brush.stops = {{0, start}, {1, end}};
  brush.colour = start;
  return brush;
}

struct PaintPath::Impl {
  QPainterPath path{};
  bool open = false;  // the current figure takes more parts
};

PaintPath::PaintPath() : impl_(new Impl) { impl_->path.setFillRule(Qt::OddEvenFill); }
// Copies open too, so the copy carries on the same unfinished figure. Declaring the copy
// operations leaves the class without moves, so impl_ is never null.
PaintPath::PaintPath(const PaintPath& other) : impl_(new Impl(*other.impl_)) {}
PaintPath& PaintPath::operator=(const PaintPath& other) {
  *impl_ = *other.impl_;
  return *this;
}
PaintPath::~PaintPath() = default;

void PaintPath::AddPie(const RectF& bounds, float startDegrees, float sweepDegrees) {
  const QRectF rect = RectOf(bounds);
  const auto [start, sweep] = QtArc(rect, startDegrees, sweepDegrees);
  // Starts at the centre even when a figure is open; arcTo then draws the first straight edge and
  // closeSubpath the second.
  impl_->path.moveTo(rect.center());
  impl_->path.arcTo(rect, start, sweep);
  impl_->path.closeSubpath();
  impl_->open = false;
}

void PaintPath::AddArc(const RectF& bounds, float startDegrees, float sweepDegrees) {
  const QRectF rect = RectOf(bounds);
  const auto [start, sweep] = QtArc(rect, startDegrees, sweepDegrees);
  // arcTo begins with a line from the current point, so a new figure first has to jump to the
  // arc's start.
  if (!impl_->open) impl_->path.arcMoveTo(rect, start);
  impl_->path.arcTo(rect, start, sweep);
  impl_->open = true;
}

void PaintPath::AddLine(PointF from, PointF to) {
  if (impl_->open) {
    impl_->path.lineTo(from.x, from.y);
  } else {
    impl_->path.moveTo(from.x, from.y);
  }
  impl_->path.lineTo(to.x, to.y);
  impl_->open = true;
}

void PaintPath::CloseFigure() {
  impl_->path.closeSubpath();
  impl_->open = false;
}

void PaintPath::AddPath(const PaintPath& other) {
  impl_->path.addPath(other.impl_->path);
  impl_->path.setFillRule(Qt::OddEvenFill);
  // The next part starts a figure of its own instead of joining the last one added.
  impl_->open = false;
}

bool PaintPath::Contains(PointF point) const { return impl_->path.contains(QPointF(point.x, point.y)); }

PointF PaintPath::LastPoint() const {
  const QPointF last = impl_->path.currentPosition();
  return {static_cast<float>(last.x()), static_cast<float>(last.y())};
}

bool PaintPath::IsEmpty() const { return impl_->path.isEmpty(); }

namespace native {

QBrush BrushOf(const Brush& brush) {
  if (!brush.gradient) return QBrush(ColourOf(brush.colour));
  // The end points are in the painter's coordinates, not relative to the shape being filled.
  QLinearGradient gradient(brush.from.x, brush.from.y, brush.to.x, brush.to.y);
  for (const GradientStop& stop : brush.stops) gradient.setColorAt(stop.position, ColourOf(stop.colour));
  return QBrush(gradient);
}

std::unique_ptr<Painter> PainterOver(QPainter& painter) {
  struct Over : Painter {
    explicit Over(std::unique_ptr<Impl> impl) : Painter(std::move(impl)) {}
  };
  auto impl = std::make_unique<Painter::Impl>();
  impl->painter = &painter;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  return std::make_unique<Over>(std::move(impl));
}

}  // namespace native

Painter::Painter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Painter::~Painter() = default;

void Painter::FillPath(const PaintPath& path, const Brush& brush) {
  if (impl_->painter == nullptr) return;
  impl_->painter->fillPath(path.impl().path, native::BrushOf(brush));
}

void Painter::DrawPath(const PaintPath& path, const Pen& pen) {
  if (impl_->painter == nullptr) return;
  // The stroke is centred on the path: a width of 4 reaches 2 to each side.
  QPen qpen(native::BrushOf(pen.brush), pen.width);
  impl_->painter->strokePath(path.impl().path, qpen);
}

void Painter::FillRect(const RectF& rect, const Brush& brush) {
  if (impl_->painter == nullptr) return;
  impl_->painter->fillRect(RectOf(rect), native::BrushOf(brush));
}

SizeF Painter::MeasureText(std::string_view text, const FontSpec& font) {
  // Needs no QPainter, so measuring still works after Finish.
  const QSizeF size = QFontMetricsF(FontOf(font)).size(Qt::TextSingleLine, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return {static_cast<float>(size.width()), static_cast<float>(size.height())};
}

void Painter::DrawText(std::string_view text, const FontSpec& font, PointF at, Argb colour) {
  if (impl_->painter == nullptr) return;
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QFont qfont = FontOf(font);
  impl_->painter->setFont(qfont);
  impl_->painter->setPen(ColourOf(colour));
  // Qt places text by its baseline, so the ascent is added: a top of 10 with an ascent of 12 draws
  // at 22.
  impl_->painter->drawText(QPointF(at.x, at.y + QFontMetricsF(qfont).ascent()), shown);
}

// The member order matters: painter is destroyed before the pixels it draws on.
struct ImagePainter::Canvas {
  QImage pixels;
  QPainter painter;
};

// The base is built before canvas_ exists, so it gets an empty Impl first and Rebind supplies the
// real one.
ImagePainter::ImagePainter(int width, int height, Argb background)
    : Painter(std::make_unique<Impl>()), canvas_(new Canvas) {
  // At least 1 x 1, since Qt cannot paint on a null image.
  canvas_->pixels = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
  canvas_->pixels.fill(ColourOf(background));
  canvas_->painter.begin(&canvas_->pixels);
  canvas_->painter.setRenderHint(QPainter::Antialiasing, true);
  canvas_->painter.setRenderHint(QPainter::TextAntialiasing, true);
  auto impl = std::make_unique<Impl>();
  impl->painter = &canvas_->painter;
  Rebind(std::move(impl));
}

ImagePainter::~ImagePainter() {
  if (canvas_->painter.isActive()) canvas_->painter.end();
}

Image ImagePainter::Finish() {
  if (canvas_->painter.isActive()) canvas_->painter.end();
  // Drops the pointer to the ended QPainter. A second Finish gives the same picture again.
  Rebind(std::make_unique<Impl>());
  return native::ImageFrom(canvas_->pixels);
}

void Painter::Rebind(std::unique_ptr<Impl> impl) { impl_ = std::move(impl); }

bool SaveImageFile(const Image& image, const std::string& path, std::string_view mimeType) {
  const char* format = mimeType == "image/png"    ? "PNG"
                       : mimeType == "image/bmp"  ? "BMP"
                       : mimeType == "image/jpeg" ? "JPEG"
                                                  : nullptr;
  // Types are compared exactly, and a refusal comes before the file is touched. The type alone
  // sets the format, whatever the path's extension.
  if (format == nullptr || image.IsNull()) return false;
  QImageWriter writer(QString::fromStdString(path), format);
  return writer.write(native::PixelsOf(image));
}

}  // namespace ui
