/*
 * Finds the picture a Source value stands for, sizes the element from it and draws it.
 * MeasureOverride and Render both ask Picture() with the same RequestedSize, so the box is
 * measured from the lookup that is later painted. No picture is kept here: enabled and hover state
 * are read at each call, so a state change needs only a repaint to show. A source that leads
 * nowhere gives a null image, which measures as nothing and draws no picture.
 */
#include "platform/ui/markup/image_element.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/images/named_pictures.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/drawing_context.h"
#include "platform/ui/markup/paint_support.h"
#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

namespace {

// Takes decimal digits alone, without sign or blanks. Ten digits at most keep the sum within 64
// bits, so the range test can come last: "4294967295" is accepted, "4294967296" is not.
std::optional<uint32_t> ParseNumberSource(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The size the element's Width or Height asks for, 0 when neither is set.
int RequestedSize(const Element& e) {
  // NaN stands for "not set". Width wins when both are set; 15.5 rounds to 16.
  const double width = e.GetNumber(Property::kWidth, std::numeric_limits<double>::quiet_NaN());
  const double height = e.GetNumber(Property::kHeight, std::numeric_limits<double>::quiet_NaN());
  if (!std::isnan(width)) return static_cast<int>(std::lround(width));
  if (!std::isnan(height)) return static_cast<int>(std::lround(height));
  return 0;
}

}  // namespace

::ui::Image ImageElement::Picture(int size) const {
  const std::string source(Trim(GetString(Property::kSource)));
  ImageState state = ImageState::kNormal;
  // Disabled comes before hover. The hot look needs a sign that the image takes clicks, either a
  // press handler or the hand cursor.
  if (!IsEnabled()) {
    state = ImageState::kDisabled;
  } else if (IsMouseOver() && (!GetString(Property::kMouseLeftButtonDown).empty() ||
                               GetEnum(Property::kCursor, Cursor::kDefault) == Cursor::kHand)) {
    state = ImageState::kHot;
  }
  constexpr std::string_view kResource = "res://";
  if (source.starts_with(kResource)) {
    std::string_view rest = Trim(std::string_view(source).substr(kResource.size()));
    if (!rest.empty() && rest.front() == '#') {
      const std::optional<uint32_t> number = ParseNumberSource(rest.substr(1));
      return number ? ResourceIcons().Get(*number, size, state) : ::ui::Image();
    }
    const ::ui::Image picture = NamedPicture(rest);
    if (picture.IsNull() || size <= 0) return picture;
    // The size is the new width and the height follows the shape: 64 x 32 at size 16 becomes 16 x
    // 8. The outer max keeps a flat picture one pixel high, as 100 x 3 at 16 would come to 0.
    return picture.Scaled(size, std::max(1, picture.size().height * size / std::max(1, picture.size().width)));
  }
  const std::optional<uint32_t> number = ParseNumberSource(source);
  if (!number) return ::ui::Image();
  if (const MarkupContext* owner = context(); owner != nullptr && owner->image_manager() != nullptr) {
    const ::ui::Image own = owner->image_manager()->Get(*number, size, state);
    if (!own.IsNull()) return own;
  }
  // Pop-ups and other hosts without images of their own find the program's icon of that number.
  return ResourceIcons().Get(*number, size, state);
}

Size ImageElement::MeasureOverride(Size available) {
  const ::ui::Image picture = Picture(RequestedSize(*this));
  if (picture.IsNull()) return {};
  Size size = picture.size();
  const auto stretch = GetEnum(Property::kStretch, Stretch::kUniform);
  // Scales down only, by the tighter side: 200 x 100 within 50 x 80 gives min(0.25, 0.8) and so 50
  // x 25. Fractions are cut off, so the result stays within the available space.
  if (stretch != Stretch::kNone && (size.width > available.width || size.height > available.height)) {
    const double scale = std::min(static_cast<double>(available.width) / std::max(1, size.width),
                                  static_cast<double>(available.height) / std::max(1, size.height));
    size = {static_cast<int>(size.width * scale), static_cast<int>(size.height * scale)};
  }
  return size;
}

void ImageElement::Render(DrawingContext& dc) const {
  // The base class draws first, so the picture lies on top of what it paints.
  Element::Render(dc);
  if (bounds().IsEmpty()) return;
  const ::ui::Image picture = Picture(RequestedSize(*this));
  if (picture.IsNull()) return;
  QPainter& painter = dc.painter();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The picture is scaled to fill the bounds, hence the smooth hint above; save and restore keep
  // that hint from the elements drawn later.
  painter.drawImage(ToQRect(bounds()), native::PixelsOf(picture));
  painter.restore();
}

// Returns pointers to statics, as the caller gets an address that must outlive the call; null
// means no default of its own for that property.
const PropertyValue* ImageElement::ClassDefault(Property property) const {
  // Icons stay at the top left of the space they get, as the panes draw them.
  static const PropertyValue kLeft(static_cast<int>(HorizontalAlignment::kLeft));
  static const PropertyValue kTop(static_cast<int>(VerticalAlignment::kTop));
  if (property == Property::kHorizontalAlignment) return &kLeft;
  if (property == Property::kVerticalAlignment) return &kTop;
  return nullptr;
}

}  // namespace ui::markup
