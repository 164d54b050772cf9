/*
 * Keeps the slices of a pie diagram, derives their angles and colours, and paints them in one of
 * three styles. Slices are stored under keys running from 0, which give their places, while
 * segmentCount_ is both their number and the next free key. Adding, removing or changing a value
 * must also adjust total_ and then recompute the angles, because each slice's share is its value
 * over that total. Setters store their value and ask for a repaint; painting to the window and to
 * an image goes through the same style switch.
 */
#include "console/pages/storage/pie/lumivane_pie_diagram.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/images/image.h"

namespace {

// Packs an opaque colour. The parts are not masked, so each must lie in 0 to 255: a green of 256
// would set the lowest bit of red.
ui::Argb Channels(int red, int green, int blue) {
  return 0xFF000000u | static_cast<ui::Argb>(red) << 16 | static_cast<ui::Argb>(green) << 8 | static_cast<ui::Argb>(blue);
}

int Channel(ui::Argb colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// Transparency in percent to alpha: 0 gives 255, 50 gives 127 and 100 gives 0. The clamp lets a
// NaN through, which is why the callers turn it into 0 first.
uint8_t AlphaOf(float percent) {
  const float clamped = std::clamp(percent, 0.0f, 100.0f);
  return static_cast<uint8_t>((1.0f - clamped / 100.0f) * 255.0f);
}

}  // namespace

LumivanePieDiagram::LumivanePieDiagram() = default;

LumivanePieDiagram::~LumivanePieDiagram() { Destroy(); }

bool LumivanePieDiagram::CreateDiagram(const char* title, const ui::Rect& rect, ui::Window* parent, int reservedRight,
                                       int id) {
  // A null title becomes an empty one, as a std::string must not be assigned from null. Title and
  // margin are stored before the window exists, so a layout during its creation finds them.
  title_ = title != nullptr ? title : "";
  reservedRight_ = reservedRight;
  if (!Create(parent, id, "", rect)) return false;
  Show(true);
  RecalcLayout();
  return true;
}

// Moves each channel towards 255 by amount/255 of the distance left: with an amount of 51 a
// channel of 100 becomes 100 + 51 * 155 / 255 = 131. The result is opaque whatever alpha came in.
ui::Argb LumivanePieDiagram::LightenColor(ui::Argb colour, float amount) {
  auto lighten = [amount](int v) {
    const float value = static_cast<float>(v) + amount * static_cast<float>(255 - v) / 255.0f;
    return static_cast<int>(std::min(value, 255.0f));
  };
  return Channels(lighten(Channel(colour, 16)), lighten(Channel(colour, 8)), lighten(Channel(colour, 0)));
}

// The counterpart towards 0: with an amount of 51 a channel of 100 becomes 100 - 51 * 100 / 255 =
// 80.
ui::Argb LumivanePieDiagram::DarkenColor(ui::Argb colour, float amount) {
  auto darken = [amount](int v) {
    const float value = static_cast<float>(v) - amount * static_cast<float>(v) / 255.0f;
    return value <= 0 ? 0 : static_cast<int>(value);
  };
  return Channels(darken(Channel(colour, 16)), darken(Channel(colour, 8)), darken(Channel(colour, 0)));
}

// The diagram owns the slice; the pointer returned stays good until the slice is removed, as
// sorting and renumbering move the owning pointer and not the slice.
PieSegment* LumivanePieDiagram::AddSegment(const std::string& name, const std::string& label, double value,
                                           ui::Argb colour, const std::string& extraText) {
  // Names must be unique since slices are looked up by them. The negated comparison turns away a
  // NaN as well as zero and negative values.
  if (name.empty() || HasSegment(name) || !(value > 0)) return nullptr;
  auto segment = std::make_unique<PieSegment>();
  segment->value = value;
  segment->insertionIndex = segmentCount_;
  segment->name = name;
  segment->label = label;
  segment->extraText = extraText;
  segment->base = colour;
  segment->light = LightenColor(colour, segment->lighten);
  segment->dark = DarkenColor(colour, segment->darken);
  // Taken before the move below, which leaves segment empty.
  PieSegment* added = segment.get();
  segments_[segmentCount_++] = std::move(segment);
  total_ += value;
  RecalcAngles();
  Repaint();
  return added;
}

// Values of 30 and 10 make a total of 40, so fractions of 0.75 and 0.25 and sweeps of 270 and 90
// degrees. Without a positive total the old angles stay, which avoids a division by zero.
void LumivanePieDiagram::RecalcAngles() {
  if (!(total_ > 0)) return;
  for (auto& [key, segment] : segments_) {
    segment->fraction = static_cast<float>(segment->value / total_);
    segment->sweep = segment->fraction * 360.0f;
    segment->projectedSweep = segment->sweep;
  }
}

// Zero is refused. The slice must be one of this diagram's, since its old value is taken out of
// total_ before the new one goes in.
bool LumivanePieDiagram::SetSegmentValue(PieSegment* segment, double value) {
  if (segment == nullptr || value == 0) return false;
  total_ -= segment->value;
  segment->value = value;
  total_ += value;
  RecalcAngles();
  Repaint();
  return true;
}

bool LumivanePieDiagram::RemoveSegmentAt(int key) {
  const auto found = segments_.find(key);
  if (found == segments_.end()) return false;
  // The value is read before the erase, which destroys the slice.
  total_ -= found->second->value;
  segments_.erase(found);
  --segmentCount_;
  // Closes the gap: removing key 1 of 0, 1, 2 leaves 0 and 2 with a count of 2, and the next
  // AddSegment would overwrite the slice at key 2.
  RenumberSegments();
  RecalcAngles();
  Repaint();
  return true;
}

bool LumivanePieDiagram::RemoveSegment(const std::string& name) {
  for (const auto& [key, segment] : segments_) {
    // Has to leave the loop at once, because the call erases from the container being walked. That
    // also matters for the overload below, whose name belongs to the slice being destroyed.
    if (segment->name == name) return RemoveSegmentAt(key);
  }
  return false;
}

bool LumivanePieDiagram::RemoveSegment(PieSegment* segment) { return segment != nullptr && RemoveSegment(segment->name); }

bool LumivanePieDiagram::RemoveAllSegments() {
  segments_.clear();
  // Set outright instead of subtracting value by value, so no rounding remainder is left.
  total_ = 0;
  segmentCount_ = 0;
  Repaint();
  return true;
}

// Hands out keys from 0 in the order the container is walked.
void LumivanePieDiagram::RenumberSegments() {
  Segments renumbered;
  int key = 0;
  for (auto& [old, segment] : segments_) renumbered[key++] = std::move(segment);
  segments_ = std::move(renumbered);
}

// Changes the places alone: shares depend on value and total, so the angles need no new
// calculation.
void LumivanePieDiagram::SortBy(const std::function<bool(const PieSegment&, const PieSegment&)>& takes) {
  // A selection sort: a later slice that ties with the candidate takes its place.
  std::vector<std::unique_ptr<PieSegment>> pool;
  for (auto& [key, segment] : segments_) pool.push_back(std::move(segment));
  segments_.clear();
  int key = 0;
  while (!pool.empty()) {
    std::size_t candidate = 0;
    for (std::size_t i = 0; i < pool.size(); ++i) {
      // The candidate is compared with itself too, which changes nothing. Two slices A and B of
      // equal value come out as B, A.
      if (takes(*pool[i], *pool[candidate])) candidate = i;
    }
    segments_[key++] = std::move(pool[candidate]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(candidate));
  }
  Repaint();
}

void LumivanePieDiagram::SortByValue(bool descending) {
  SortBy([descending](const PieSegment& segment, const PieSegment& candidate) {
    return descending ? segment.value >= candidate.value : segment.value <= candidate.value;
  });
}

// Brings back the order of insertion after a sort by value, using the index each slice got in
// AddSegment.
void LumivanePieDiagram::SortByIndex() {
  SortBy([](const PieSegment& segment, const PieSegment& candidate) {
    return segment.insertionIndex <= candidate.insertionIndex;
  });
}

bool LumivanePieDiagram::SetSegmentColor(PieSegment* segment, ui::Argb colour) {
  if (segment == nullptr) return false;
  segment->base = colour;
  // Both shades are worked out from the new base with the slice's own amounts, which stay as they
  // were.
  segment->dark = DarkenColor(colour, segment->darken);
  segment->light = LightenColor(colour, segment->lighten);
  Repaint();
  return true;
}

bool LumivanePieDiagram::SetSegmentLabel(PieSegment* segment, const std::string& label) {
  if (segment == nullptr) return false;
  segment->label = label;
  Repaint();
  return true;
}

bool LumivanePieDiagram::SetSegmentLighten(PieSegment* segment, float amount) {
  if (segment == nullptr) return false;
  segment->lighten = amount;
  // Starts from the base colour, not from the present light shade, so setting the same amount
  // twice gives the same result.
  segment->light = LightenColor(segment->base, amount);
  Repaint();
  return true;
}

bool LumivanePieDiagram::SetSegmentDarken(PieSegment* segment, float amount) {
  if (segment == nullptr) return false;
  segment->darken = amount;
  segment->dark = DarkenColor(segment->base, amount);
  Repaint();
  return true;
}

bool LumivanePieDiagram::SetSegmentTransparency(PieSegment* segment, float percent) {
  if (segment == nullptr) return false;
  // A NaN counts as 0 percent, which is opaque.
  segment->alpha = AlphaOf(std::isnan(percent) ? 0.0f : percent);
  Repaint();
  return true;
}

bool LumivanePieDiagram::SetSegmentExplode(PieSegment* segment, int percent) {
  if (segment == nullptr) return false;
  const ui::Rect pie = GetDiagramRect(Area::kPie);
  // Stored in pixels, measured on the pie's width at the time of the call: 10 percent of a width
  // of 200 is 20.
  segment->explode = percent * (pie.right - pie.left) / 100;
  Repaint();
  return true;
}

// Reaches the slices present now; one added later starts with PieSegment's own amount. SetDarken,
// SetTransparency and SetExplode work the same way.
bool LumivanePieDiagram::SetLighten(float amount) {
  for (auto& [key, segment] : segments_) {
    segment->lighten = amount;
    segment->light = LightenColor(segment->base, amount);
  }
  Repaint();
  return true;
}

bool LumivanePieDiagram::SetDarken(float amount) {
  for (auto& [key, segment] : segments_) {
    segment->darken = amount;
    segment->dark = DarkenColor(segment->base, amount);
  }
  Repaint();
  return true;
}

bool LumivanePieDiagram::SetTransparency(float percent) {
  for (auto& [key, segment] : segments_) segment->alpha = AlphaOf(std::isnan(percent) ? 0.0f : percent);
  Repaint();
  return true;
}

bool LumivanePieDiagram::SetExplode(int percent) {
  const ui::Rect pie = GetDiagramRect(Area::kPie);
  for (auto& [key, segment] : segments_) segment->explode = percent * (pie.right - pie.left) / 100;
  Repaint();
  return true;
}

void LumivanePieDiagram::SetDiagramStyle(int style) {
  style_ = style;
  Repaint();
}

void LumivanePieDiagram::SetTiltAngle(float degrees) {
  // Keeps the tilt within 0 to 89 degrees; written as a negation, the test sends a NaN to 89.
  if (!(degrees < 89)) degrees = 89;
  if (degrees <= 0) degrees = 0;
  tilt_ = degrees;
  Repaint();
}

void LumivanePieDiagram::SetRotation(float degrees) {
  // A remainder, not a loop of subtractions: from about 1e10 on, taking 360 away no longer
  // changes a float, and the loop never ended. A rotation that is no number turns nothing.
  if (!std::isfinite(degrees)) degrees = 0;
  // 725 degrees become 5; a negative angle is kept as given.
  if (degrees >= 360) degrees = std::fmod(degrees, 360.0f);
  rotation_ = projectedRotation_ = degrees;
  Repaint();
}

bool LumivanePieDiagram::SetDepth(float pixels) {
  const ui::Rect pie = GetDiagramRect(Area::kPie);
  // The depth is stored as a share of this number, not in pixels: a pie 180 high gives 89, so 44.5
  // pixels are stored as 0.5. Integer division makes it 0 for heights below 3.
  const int divisor = (pie.bottom - pie.top) * 89 / 180;
  // A pie too low for any thickness has no depth to set (the divisor would be 0).
  if (pixels < 0 || divisor <= 0) return false;
  depth_ = pixels / static_cast<float>(divisor);
  Repaint();
  return true;
}

bool LumivanePieDiagram::SetHorizontalOffset(int pixels) {
  // False here means that nothing changed, not that the call failed.
  if (pixels == horizontalOffset_) return false;
  horizontalOffset_ = pixels;
  Repaint();
  return true;
}

void LumivanePieDiagram::SetPieRect(const ui::Rect& rect) {
  pieRect_ = rect;
  Repaint();
}

void LumivanePieDiagram::SetLegendRect(const ui::Rect& rect) {
  legendRect_ = rect;
  RecalcLayout();
  Repaint();
}

void LumivanePieDiagram::SetBackgroundColor(ui::Color colour) {
  background_ = colour;
  Repaint();
}

void LumivanePieDiagram::SetBackgroundBaseColor(ui::Argb colour) {
  backgroundBase_ = colour;
  // Uses the amounts set earlier, so the base colour and the two amounts can be set in any order.
  backgroundDark_ = DarkenColor(colour, backgroundDarken_);
  backgroundLight_ = LightenColor(colour, backgroundLighten_);
  Repaint();
}

void LumivanePieDiagram::SetBackgroundLighten(float amount) {
  backgroundLighten_ = amount;
  backgroundLight_ = LightenColor(backgroundBase_, amount);
  Repaint();
}

void LumivanePieDiagram::SetBackgroundDarken(float amount) {
  backgroundDarken_ = amount;
  backgroundDark_ = DarkenColor(backgroundBase_, amount);
  Repaint();
}

void LumivanePieDiagram::SetDiagramTitle(const std::string& title) {
  title_ = title;
  Repaint();
}

void LumivanePieDiagram::SetTitleFont(const std::string& family) {
  titleFont_.family = family;
  titleFont_.style = ui::font_style::kRegular;
  Repaint();
}

void LumivanePieDiagram::SetLegendFont(const std::string& family) {
  legendFont_.family = family;
  legendFont_.style = ui::font_style::kRegular;
  Repaint();
}

void LumivanePieDiagram::SetLegendFontSize(int points) {
  legendFontSize_ = points;
  Repaint();
}

void LumivanePieDiagram::SetTextColor(ui::Argb colour) {
  textColour_ = colour;
  Repaint();
}

void LumivanePieDiagram::SetHighlightColor(ui::Argb colour) {
  highlight_ = colour;
  Repaint();
}

void LumivanePieDiagram::SetShowValueLabels(bool show) {
  showValueLabels_ = show;
  Repaint();
}

PieSegment* LumivanePieDiagram::FindSegment(const std::string& name) const {
  for (const auto& [key, segment] : segments_) {
    if (segment->name == name) return segment.get();
  }
  return nullptr;
}

// Zero stands for an unknown name, as neither AddSegment nor SetSegmentValue accepts that value.
double LumivanePieDiagram::GetSegmentValue(const std::string& name) const {
  const PieSegment* segment = FindSegment(name);
  return segment != nullptr ? segment->value : 0;
}

// The index given at insertion, not the present place, which a sort may have changed; -1 for an
// unknown name.
int LumivanePieDiagram::GetSegmentIndex(const std::string& name) const {
  const PieSegment* segment = FindSegment(name);
  return segment != nullptr ? segment->insertionIndex : -1;
}

PieSegment* LumivanePieDiagram::GetSelectedSegment() const {
  for (const auto& [key, segment] : segments_) {
    if (segment->selected) return segment.get();
  }
  return nullptr;
}

// Here the key is the present place, so after a sort the same key may give another slice.
PieSegment* LumivanePieDiagram::SegmentAt(int key) const {
  const auto found = segments_.find(key);
  return found != segments_.end() ? found->second.get() : nullptr;
}

void LumivanePieDiagram::SelectAt(ui::Point point) {
  // Cleared before the hit test, so that a click beside the pie leaves no slice selected.
  for (auto& [key, segment] : segments_) segment->selected = false;
  HitTestSegments(static_cast<float>(point.x), static_cast<float>(point.y));
  Repaint();
}

// Notes the file and asks for a repaint; the writing is done by ExportTo once it is handed an
// image. True therefore says that the request was taken, and a second request before that replaces
// the first.
bool LumivanePieDiagram::RequestExport(const std::string& file) {
  exportFile_ = file;
  exportPending_ = true;
  Repaint();
  return true;
}

bool LumivanePieDiagram::ExportTo(const ui::Image& image) {
  if (!exportPending_) return false;
  // Cleared before the saving, so a failed save is not tried again with the next image.
  exportPending_ = false;
  // The first dot of the file's name, not of a folder on its path.
  const std::size_t slash = exportFile_.rfind('/');
  const std::size_t dot = exportFile_.find('.', slash == std::string::npos ? 0 : slash + 1);
  // For "v1.2/pie.png" the search starts after the slash, which gives "png" and the type
  // "image/png".
  const std::string extension = dot == std::string::npos ? exportFile_ : exportFile_.substr(dot + 1);
  return ui::SaveImageFile(image, exportFile_, "image/" + extension);
}

// Paints off the screen at the window's client size, on the background colour made opaque.
ui::Image LumivanePieDiagram::Render() {
  const ui::Size size = GetClientSize();
  ui::ImagePainter painter(size.width, size.height, 0xFF000000u | static_cast<ui::Argb>(background_.red) << 16 |
                                                        static_cast<ui::Argb>(background_.green) << 8 | background_.blue);
  PaintStyle(painter);
  return painter.Finish();
}

void LumivanePieDiagram::OnPaint(ui::Painter& painter) { PaintStyle(painter); }

// A style outside the three known ones draws nothing.
void LumivanePieDiagram::PaintStyle(ui::Painter& painter) {
  switch (style_) {
    case kPieRing: PaintRing(painter); break;
    case kPieFlat: PaintFlat(painter); break;
    case kPie3D: Paint3D(painter); break;
    default: break;
  }
}

void LumivanePieDiagram::OnSize(int width, int height) {
  // The base class handles the new size first, then the layout is worked out for it.
  ui::PaintedWindow::OnSize(width, height);
  RecalcLayout();
}
