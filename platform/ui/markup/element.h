#pragma once

// The element tree of a markup text: every element has a type (its tag), properties, children
// and, after layout, a box. Elements are found by Name and changed in place; a change marks
// the document for a new layout (or only a new paint) without parsing the text again.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/markup/property.h"
#include "platform/ui/markup/style.h"
#include "platform/ui/markup/types.h"
#include "platform/ui/window/geometry.h"

namespace ui::markup {

class DrawingContext;
class MarkupContext;
class MarkupDocument;

// One element. The tree owns its elements: a parent owns its children, the document (or
// whoever parsed the text) owns the root. Elements live on the UI thread. Layout works in
// whole pixels; boxes are in the coordinates of the area the document was laid out into.
//
// Layout follows the usual two passes: Measure asks an element how large it wants to be within
// an available size (margins, Width/Height and their limits applied around MeasureOverride),
// Arrange gives it a slot, in which it takes its size and place by its alignments and then
// places its children (ArrangeOverride). Subclasses (custom elements among them) override the
// *Override functions and Render. Not copyable.
class Element {
 public:
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  // The tag the element was made from ("TextBlock", or a custom tag such as "RadioButtonEx").
  const std::string& type_name() const { return type_name_; }
  Element* parent() const { return parent_; }
  size_t child_count() const { return children_.size(); }
  Element* child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }

  // The Name and Tag attributes ("" when not set).
  std::string name() const;
  std::string tag() const;
  // The first element of this subtree (itself included, depth first) with that Name; null
  // when there is none.
  Element* FindName(std::string_view name);

  // Adds a child at the end; false (and the child is dropped) when this element takes no
  // child of that kind.
  bool AddChild(std::unique_ptr<Element> child);
  void RemoveAllChildren();

  // Sets a property from its markup text, as an attribute of the markup would; false when the
  // name is no property or the text is no value of it (nothing changes then).
  bool SetAttribute(std::string_view name, std::string_view value);
  // Local values: they win over styles, triggers and inheritance.
  void SetValue(Property property, PropertyValue value);
  void ClearValue(Property property);
  // The value in force: local, else from a trigger or setter of the element's style, else the
  // element type's own default, else (for inherited properties) the parent's; null when none.
  const PropertyValue* GetValue(Property property) const;

  double GetNumber(Property property, double fallback) const;
  int GetInt(Property property, int fallback) const;
  bool GetBool(Property property, bool fallback) const;
  std::string GetString(Property property) const;
  Thickness GetThickness(Property property) const;
  Brush GetBrush(Property property) const;
  template <typename Enum>
  Enum GetEnum(Property property, Enum fallback) const {
    return static_cast<Enum>(GetInt(property, static_cast<int>(fallback)));
  }

  // In-place changes the console makes to a laid-out tree.
  // The text of an element that shows one (TextBlock, Run, Hyperlink, controls with text
  // content); other elements ignore it.
  virtual void SetText(std::string_view text);
  // The text the element shows (its inlines' texts joined), "" for elements without text.
  virtual std::string GetText() const;
  void SetVisibility(Visibility visibility);
  Visibility visibility() const;
  void SetBackground(const Brush& brush);
  void SetKeyboardFocused(bool focused);
  bool IsKeyboardFocused() const { return keyboard_focused_; }
  // Enabled itself and all its ancestors.
  bool IsEnabled() const;
  // True while the pointer is over this element or one of its descendants.
  bool IsMouseOver() const { return mouse_over_; }
  // True while the left button went down on this element and has not come up.
  bool IsPressed() const { return pressed_; }
  bool IsInState(ElementState state) const;

  // After layout: the size Measure settled on (margins included) and the arranged box
  // (margins excluded). Inline elements of a text have no box of their own.
  Size desired_size() const { return desired_; }
  const Rect& bounds() const { return bounds_; }

  // The layout passes, the drawing and the hit test that the document runs.
  void Measure(Size available);
  void Arrange(const Rect& slot);
  void Draw(DrawingContext& dc) const;
  // The deepest element under `p`, or null when `p` is outside this element's box.
  virtual Element* HitTest(Point p);

  // Inline elements (runs, spans, line breaks) are laid out by their text block.
  virtual bool IsInline() const { return false; }

  // The document the tree is shown by (null while it belongs to none), and its context.
  MarkupDocument* document() const;
  const MarkupContext* context() const;

  // The style the element takes (set by the tree builder, or when it is added to a tree).
  const Style* style() const { return style_; }
  void SetStyle(const Style* style) { style_ = style; }
  ResourceDictionary& resources();
  const ResourceDictionary* resources_if_any() const { return resources_.get(); }

 protected:
  explicit Element(std::string type_name);

  // Default: the largest desired size of the children, each measured with `available`.
  virtual Size MeasureOverride(Size available);
  // Default: every child in the whole box.
  virtual void ArrangeOverride(const Rect& box);
  // The element's own look, drawn before its children; default: the Background over the box.
  virtual void Render(DrawingContext& dc) const;
  // Drawn after the children (focus marks); default: nothing.
  virtual void RenderOverlay(DrawingContext& dc) const;
  // Draws the children; a scroll viewer clips them. Default: each child in order.
  virtual void DrawChildren(DrawingContext& dc) const;
  // Whether `child` may be added; default: no children.
  virtual bool AcceptsChild(const Element& child) const;
  // The type's own default of a property (a hyperlink's colour); null for none.
  virtual const PropertyValue* ClassDefault(Property property) const;
  // Content text between the element's tags; default: blanks are dropped, other text is
  // ignored.
  virtual void AddContentText(std::string_view text);
  // Called after a local value changed.
  virtual void OnValueChanged(Property property);

  // Marks the document for a new layout, or only a new paint.
  void InvalidateLayout() const;
  void InvalidateVisual() const;

  const std::vector<std::unique_ptr<Element>>& children() const { return children_; }

 private:
  friend class TreeBuilder;
  friend class MarkupDocument;
  const PropertyValue* OwnValue(Property property) const;
  // Adds a child without looking up styles or marking the layout (the tree builder styles
  // the finished tree once).
  bool AttachChild(std::unique_ptr<Element> child);
  void SetDocument(MarkupDocument* document) { document_ = document; }
  void SetTypeName(std::string type_name) { type_name_ = std::move(type_name); }
  void SetState(ElementState state, bool on);

  std::string type_name_;
  Element* parent_ = nullptr;
  MarkupDocument* document_ = nullptr;  // set on the root only
  std::vector<std::unique_ptr<Element>> children_;
  std::vector<std::pair<Property, PropertyValue>> local_;
  const Style* style_ = nullptr;
  std::unique_ptr<ResourceDictionary> resources_;
  Size desired_;
  Size unclipped_;  // the measured size without margins, before it was cut to the space
  // What the last measure was made for: the space and the document's count of changes.
  Size measured_for_{-1, -1};
  unsigned long measured_at_ = 0;
  Rect bounds_;
  bool mouse_over_ = false;
  bool pressed_ = false;
  bool keyboard_focused_ = false;
};

}  // namespace ui::markup
