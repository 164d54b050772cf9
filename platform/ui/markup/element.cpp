/*
 * Stores property values for a tree of elements and drives their layout, drawing and hit testing.
 * A value is looked up in the element's own settings, then its style, then its class default, and
 * for inherited properties in its ancestors. Measure, Arrange and Draw handle margins, limits,
 * alignment, visibility and opacity and call overridable steps for the rest; Arrange relies on
 * sizes left by Measure. Changes travel up to the document, which the topmost element holds, and
 * do nothing while the tree has none.
 */
#include "platform/ui/markup/element.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/markup/document.h"
#include "platform/ui/markup/drawing_context.h"

namespace ui::markup {

namespace {

// The size limits of an element from Width/Height and their minimums and maximums.
struct Limits {
  int min_width, max_width, min_height, max_height;
};

// The minimum wins over the maximum, and the maximum over the exact size. Width 50 with MaxWidth
// 40 gives 40 for both limits; adding MinWidth 60 gives 60 for both. Without an exact size the
// limits are simply the minimum and maximum. The low limit never exceeds the high one, and neither
// is negative.
Limits LimitsOf(const Element& e) {
  auto axis = [&e](Property exact, Property minimum, Property maximum, int& low, int& high) {
    const double size = e.GetNumber(exact, std::numeric_limits<double>::quiet_NaN());
    const int min_size = std::max(0, e.GetInt(minimum, 0));
    const int max_size = std::max(0, e.GetInt(maximum, kInfinite));
    const bool has_size = !std::isnan(size);
    // Capped before rounding, so that a huge or infinite number still fits an int.
    const int own = has_size ? static_cast<int>(std::lround(std::min<double>(size, kInfinite))) : 0;
    high = std::max(std::min(has_size ? own : kInfinite, max_size), min_size);
    low = std::max(std::min(max_size, has_size ? own : 0), min_size);
  };
  Limits limits{};
  axis(Property::kWidth, Property::kMinWidth, Property::kMaxWidth, limits.min_width, limits.max_width);
  axis(Property::kHeight, Property::kMinHeight, Property::kMaxHeight, limits.min_height, limits.max_height);
  return limits;
}

// The offset turns negative when the element is larger than its slot: 60 in 40 gives -10 centred,
// an equal overhang on both sides, and -20 at the far edge. Any other alignment starts at 0.
int AlignOffset(int slot, int size, int alignment_center, int alignment_far, int alignment) {
  if (alignment == alignment_center) return (slot - size) / 2;
  if (alignment == alignment_far) return slot - size;
  return 0;
}

}  // namespace

Element::Element(std::string type_name) : type_name_(std::move(type_name)) {}

Element::~Element() = default;

std::string Element::name() const { return GetString(Property::kName); }
std::string Element::tag() const { return GetString(Property::kTag); }

Element* Element::FindName(std::string_view wanted) {
  if (wanted.empty()) return nullptr;
  // Searches depth first with the element itself before its children, so of several elements with
  // one name the first in tree order is found.
  if (const PropertyValue* own = OwnValue(Property::kName)) {
    if (const auto* text = std::get_if<std::string>(own); text != nullptr && *text == wanted) return this;
  }
  for (const auto& child : children_) {
    if (Element* found = child->FindName(wanted)) return found;
  }
  return nullptr;
}

bool Element::AttachChild(std::unique_ptr<Element> child) {
  // A refused child is destroyed on return, since the parameter owns it. Attaching alone neither
  // applies styles nor asks for a layout; AddChild does both.
  if (!child || !AcceptsChild(*child)) return false;
  child->parent_ = this;
  children_.push_back(std::move(child));
  return true;
}

bool Element::AddChild(std::unique_ptr<Element> child) {
  // Taken before the move, which empties `child`. It is used only after a successful attach, so it
  // is not null then.
  Element* added = child.get();
  if (!AttachChild(std::move(child))) return false;
  ApplyImplicitStyles(*added);
  InvalidateLayout();
  return true;
}

void Element::RemoveAllChildren() {
  MarkupDocument* doc = document();
  // The children leave the list before the document hears of them, so the tree no longer reaches
  // them while they are being retired.
  std::vector<std::unique_ptr<Element>> gone = std::move(children_);
  children_.clear();
  for (auto& child : gone) {
    if (doc != nullptr) {
      // The document drops its pointers into the child first, while the child surely exists. Then
      // the child is either kept by the document, leaving null here, or handed back and destroyed
      // with `gone`.
      doc->OnSubtreeRemoved(*child);
      child = doc->RetireIfRouting(std::move(child));
    }
  }
  InvalidateLayout();
}

bool Element::SetAttribute(std::string_view attribute, std::string_view text) {
  const std::optional<Property> property = PropertyFromName(attribute);
  if (!property) return false;
  // A text that does not parse leaves the previous value in place.
  std::optional<PropertyValue> value = ParsePropertyValue(*property, text);
  if (!value) return false;
  SetValue(*property, std::move(*value));
  return true;
}

void Element::SetValue(Property property, PropertyValue value) {
  // Each property has at most one local entry; setting it again overwrites that entry.
  auto at = std::find_if(local_.begin(), local_.end(), [property](const auto& entry) { return entry.first == property; });
  if (at != local_.end()) {
    at->second = std::move(value);
  } else {
    local_.emplace_back(property, std::move(value));
  }
  // Runs after the value is stored, because overrides read it back, as ButtonBase does for
  // Content. Setting an equal value still calls it and invalidates.
  OnValueChanged(property);
  if (InfoOf(property).affects_measure) {
    InvalidateLayout();
  } else {
    InvalidateVisual();
  }
}

void Element::ClearValue(Property property) {
  const auto removed = std::erase_if(local_, [property](const auto& entry) { return entry.first == property; });
  // Nothing set locally means nothing changes; a value from the style or class default is not
  // removed by this.
  if (removed == 0) return;
  OnValueChanged(property);
  InvalidateLayout();
}

// The pointer leads into the element's own storage or its style's, so it should not be kept across
// a SetValue or ClearValue.
const PropertyValue* Element::OwnValue(Property property) const {
  for (const auto& [id, value] : local_) {
    if (id == property) return &value;
  }
  if (style_ != nullptr) {
    if (const PropertyValue* styled = style_->Find(property, *this)) return styled;
  }
  return ClassDefault(property);
}

const PropertyValue* Element::GetValue(Property property) const {
  const bool inherited = InfoOf(property).inherited;
  for (const Element* e = this; e != nullptr; e = e->parent_) {
    // The nearest element with any value wins, so even a class default on a close ancestor hides a
    // value set further out.
    if (const PropertyValue* value = e->OwnValue(property)) return value;
    if (!inherited) break;
  }
  return nullptr;
}

double Element::GetNumber(Property property, double fallback) const {
  const PropertyValue* value = GetValue(property);
  if (value == nullptr) return fallback;
  if (const auto* number = std::get_if<double>(value)) return *number;
  if (const auto* whole = std::get_if<int>(value)) return *whole;
  return fallback;
}

int Element::GetInt(Property property, int fallback) const {
  const PropertyValue* value = GetValue(property);
  if (value == nullptr) return fallback;
  if (const auto* whole = std::get_if<int>(value)) return *whole;
  if (const auto* number = std::get_if<double>(value); number != nullptr && !std::isnan(*number)) {
    // The clamp keeps the result within int, and NaN has already gone to the fallback. Halves
    // round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(std::clamp<double>(*number, -kInfinite, kInfinite)));
  }
  return fallback;
}

bool Element::GetBool(Property property, bool fallback) const {
  const PropertyValue* value = GetValue(property);
  if (value == nullptr) return fallback;
  if (const auto* flag = std::get_if<bool>(value)) return *flag;
  return fallback;
}

std::string Element::GetString(Property property) const {
  const PropertyValue* value = GetValue(property);
  if (value == nullptr) return {};
  if (const auto* text = std::get_if<std::string>(value)) return *text;
  return {};
}

Thickness Element::GetThickness(Property property) const {
  const PropertyValue* value = GetValue(property);
  if (value == nullptr) return {};
  if (const auto* thickness = std::get_if<Thickness>(value)) return *thickness;
  return {};
}

Brush Element::GetBrush(Property property) const {
  const PropertyValue* value = GetValue(property);
  if (value == nullptr) return {};
  if (const auto* brush = std::get_if<Brush>(value)) return *brush;
  return {};
}

void Element::SetText(std::string_view) {}

std::string Element::GetText() const {
  std::string text;
  // The parts are joined without a separator: children holding "Save" and "as" give "Saveas".
  for (const auto& child : children_) text += child->GetText();
  return text;
}

void Element::SetVisibility(Visibility visibility) { SetValue(Property::kVisibility, static_cast<int>(visibility)); }

Visibility Element::visibility() const { return GetEnum(Property::kVisibility, Visibility::kVisible); }

void Element::SetBackground(const Brush& brush) { SetValue(Property::kBackground, brush); }

void Element::SetKeyboardFocused(bool focused) {
  if (keyboard_focused_ == focused) return;
  SetState(ElementState::kIsKeyboardFocused, focused);
}

bool Element::IsEnabled() const {
  for (const Element* e = this; e != nullptr; e = e->parent_) {
    // Each level is asked for its own value, since GetValue would stop at the nearest one. A
    // single false on the way up disables the element, and true on a child cannot undo it.
    if (const PropertyValue* own = e->OwnValue(Property::kIsEnabled)) {
      if (const auto* flag = std::get_if<bool>(own); flag != nullptr && !*flag) return false;
    }
  }
  return true;
}

bool Element::IsInState(ElementState state) const {
  switch (state) {
    case ElementState::kIsMouseOver: return mouse_over_;
    case ElementState::kIsPressed: return pressed_;
    case ElementState::kIsChecked: return GetBool(Property::kIsChecked, false);
    case ElementState::kIsEnabled: return IsEnabled();
    case ElementState::kIsKeyboardFocused: return keyboard_focused_;
  }
  return false;
}

void Element::SetState(ElementState state, bool on) {
  bool* flag = nullptr;
  switch (state) {
    case ElementState::kIsMouseOver: flag = &mouse_over_; break;
    case ElementState::kIsPressed: flag = &pressed_; break;
    case ElementState::kIsKeyboardFocused: flag = &keyboard_focused_; break;
    case ElementState::kIsChecked:
    case ElementState::kIsEnabled: return;  // properties, not pointer states
  }
  // `flag` is set here, as the two property states have returned. An unchanged state asks for no
  // repaint.
  if (*flag == on) return;
  *flag = on;
  // A style can tie a size to a state, such as a wider margin on hover, and then a repaint alone
  // would show the old layout.
  if (style_ != nullptr && style_->StateChangesLayout(state)) {
    InvalidateLayout();
  } else {
    InvalidateVisual();
  }
}

// Turns the offered space into unclipped_, the size without margin, and desired_, the size
// reported to the parent. The result is reused only inside a document, because the change count
// that shows it is still current belongs to the document.
void Element::Measure(Size available) {
  const MarkupDocument* doc = document();
  if (doc != nullptr) {
    // Panels measure a child several times for one layout (a grid once per pass).
    if (available == measured_for_ && doc->layout_changes() == measured_at_) return;
    measured_for_ = available;
    measured_at_ = doc->layout_changes();
  }
  if (visibility() == Visibility::kCollapsed) {
    // A collapsed element takes no space at all, not even its margin. A hidden one is still
    // measured.
    desired_ = unclipped_ = {};
    return;
  }
  const Thickness margin = GetThickness(Property::kMargin);
  const Limits limits = LimitsOf(*this);
  Size inner{Less(available.width, margin.Horizontal()), Less(available.height, margin.Vertical())};
  // With Width 50 both limits are 50, so the content is measured for 50 however much space is
  // offered, and the result is held to 50 again below.
  inner.width = std::clamp(inner.width, limits.min_width, std::max(limits.min_width, limits.max_width));
  inner.height = std::clamp(inner.height, limits.min_height, std::max(limits.min_height, limits.max_height));
  Size content = MeasureOverride(inner);
  content.width = std::min(std::max(content.width, limits.min_width), std::max(limits.min_width, limits.max_width));
  content.height = std::min(std::max(content.height, limits.min_height), std::max(limits.min_height, limits.max_height));
  // Kept apart from desired_ for Arrange: with MinWidth 150 and 100 offered, unclipped_ is 150
  // wide while desired_ is cut to 100.
  unclipped_ = content;
  // What the element asks of its parent never exceeds what it was offered.
  desired_ = {std::clamp(content.width + margin.Horizontal(), 0, std::max(0, available.width)),
              std::clamp(content.height + margin.Vertical(), 0, std::max(0, available.height))};
}

void Element::Arrange(const Rect& slot) {
  if (visibility() == Visibility::kCollapsed) {
    // An empty box at the slot's corner replaces the old bounds; the children are not arranged.
    bounds_ = {slot.left, slot.top, slot.left, slot.top};
    return;
  }
  const Thickness margin = GetThickness(Property::kMargin);
  const Limits limits = LimitsOf(*this);
  const int slot_width = std::max(0, slot.Width() - margin.Horizontal());
  const int slot_height = std::max(0, slot.Height() - margin.Vertical());
  const auto horizontal = GetEnum(Property::kHorizontalAlignment, HorizontalAlignment::kStretch);
  const auto vertical = GetEnum(Property::kVerticalAlignment, VerticalAlignment::kStretch);
  // Stretching starts from the whole slot, other alignments from the measured size.
  int width = horizontal == HorizontalAlignment::kStretch ? slot_width : unclipped_.width;
  int height = vertical == VerticalAlignment::kStretch ? slot_height : unclipped_.height;
  // Never smaller than measured (the part outside the slot overhangs), never above the limits.
  width = std::min(std::max(width, unclipped_.width), std::max(unclipped_.width, limits.max_width));
  // A stretched element with Height 50 in a slot of 200 starts from 200 and is cut to 50.
  // AlignOffset then gives 0 for it, so it sits at the top.
  height = std::min(std::max(height, unclipped_.height), std::max(unclipped_.height, limits.max_height));
  const int left = slot.left + margin.left +
                   AlignOffset(slot_width, width, static_cast<int>(HorizontalAlignment::kCenter),
                               static_cast<int>(HorizontalAlignment::kRight), static_cast<int>(horizontal));
  const int top = slot.top + margin.top +
                  AlignOffset(slot_height, height, static_cast<int>(VerticalAlignment::kCenter),
                              static_cast<int>(VerticalAlignment::kBottom), static_cast<int>(vertical));
  bounds_ = Rect::FromSize(left, top, width, height);
  // The box passed on excludes the margin but not any padding or frame, which an override takes
  // off itself.
  ArrangeOverride(bounds_);
}

void Element::Draw(DrawingContext& dc) const {
  if (visibility() != Visibility::kVisible) return;
  const double opacity = std::clamp(GetNumber(Property::kOpacity, 1.0), 0.0, 1.0);
  // A fully transparent element skips its whole subtree.
  if (opacity <= 0) return;
  QPainter& painter = dc.painter();
  const double previous = painter.opacity();
  // Opacity multiplies down the tree: 0.5 inside 0.5 paints at 0.25. The old value is put back at
  // the end, so siblings are unaffected.
  painter.setOpacity(previous * opacity);
  Render(dc);
  DrawChildren(dc);
  // Drawn after the children, so that a focus frame lies on top of the content.
  RenderOverlay(dc);
  painter.setOpacity(previous);
}

Element* Element::HitTest(Point p) {
  if (visibility() != Visibility::kVisible) return nullptr;
  // The reverse of the drawing order, so where children overlap the one painted last is hit.
  // Children are asked before the element's own bounds are tested, which lets a child that
  // overhangs its parent be hit as well.
  for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
    if (Element* hit = (*child)->HitTest(p)) return hit;
  }
  return bounds_.Contains(p) ? this : nullptr;
}

MarkupDocument* Element::document() const {
  // The walk goes to the top on each call, so a subtree gains or loses its document just by where
  // it hangs.
  const Element* e = this;
  while (e->parent_ != nullptr) e = e->parent_;
  return e->document_;
}

const MarkupContext* Element::context() const {
  const MarkupDocument* doc = document();
  return doc != nullptr ? &doc->context() : nullptr;
}

ResourceDictionary& Element::resources() {
  // Created on first use, so even a call that only looks something up allocates the dictionary.
  if (!resources_) resources_ = std::make_unique<ResourceDictionary>();
  return *resources_;
}

// Children are laid over each other, so each axis takes the largest: 30 by 10 and 20 by 40 give 30
// by 40.
Size Element::MeasureOverride(Size available) {
  Size size;
  for (const auto& child : children_) {
    child->Measure(available);
    size.width = std::max(size.width, child->desired_size().width);
    size.height = std::max(size.height, child->desired_size().height);
  }
  return size;
}

void Element::ArrangeOverride(const Rect& box) {
  for (const auto& child : children_) child->Arrange(box);
}

void Element::Render(DrawingContext& dc) const { dc.FillRect(bounds_, GetBrush(Property::kBackground)); }

void Element::RenderOverlay(DrawingContext&) const {}

void Element::DrawChildren(DrawingContext& dc) const {
  for (const auto& child : children_) child->Draw(dc);
}

// Elements hold no children unless their class overrides this; AddChild then returns false.
bool Element::AcceptsChild(const Element&) const { return false; }

const PropertyValue* Element::ClassDefault(Property) const { return nullptr; }

// Text between the tags is dropped unless a class overrides this.
void Element::AddContentText(std::string_view) {}

void Element::OnValueChanged(Property) {}

// Const because it alters the document and not the element, so const methods can call it too.
void Element::InvalidateLayout() const {
  if (MarkupDocument* doc = document()) doc->OnTreeChanged(true);
}

void Element::InvalidateVisual() const {
  if (MarkupDocument* doc = document()) doc->OnTreeChanged(false);
}

}  // namespace ui::markup
