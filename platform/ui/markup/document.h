#pragma once

// A parsed markup text with its layout and pointer state: what a markup window shows, and
// what another control (a report cell, a column header, a status-bar pane) draws into one of
// its rectangles and feeds with the pointer events that fall into it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/markup/property.h"
#include "platform/ui/markup/types.h"
#include "platform/ui/window/geometry.h"

class QPainter;

namespace ui {
class DrawSurface;
}

namespace ui::markup {

class Element;
class MarkupContext;

enum class MouseButton { kLeft, kRight, kMiddle };

// One markup text shown in one area. The document owns its element tree; the context (which
// holds the event handlers and images) is the caller's and must outlive the document; several
// documents may share one context (the rows of a list). In-place changes to the tree mark it
// for a new layout or paint, which happen at the next Paint (or Layout); the invalidate
// callback tells the host to repaint. Event handlers run inside the input calls; they may
// replace the markup or change the tree, and the document stops routing that event then.
// UI thread only. Not copyable.
class MarkupDocument {
 public:
  explicit MarkupDocument(const MarkupContext& context);
  MarkupDocument(const MarkupDocument&) = delete;
  MarkupDocument& operator=(const MarkupDocument&) = delete;
  ~MarkupDocument();

  // Replaces the content with the tree parsed from `markup`. False, and no tree, when the text
  // holds no element (empty, or nothing that parses); the text is kept either way.
  bool SetMarkup(std::string_view markup);
  const std::string& markup() const { return markup_; }
  // The root element, null without a tree.
  Element* root() const { return root_.get(); }
  Element* FindName(std::string_view name) const;
  const MarkupContext& context() const { return context_; }

  // The size the tree wants within `available` (kInfinite for no limit); (0, 0) without a tree.
  // Measuring leaves the last arrangement in place.
  Size Measure(Size available);
  // Lays the tree out into `area` (measured with the area's size, arranged into it), unless it
  // is laid out there already and nothing changed.
  void Layout(const Rect& area);
  // Lays out into `area` when needed and draws the tree there, clipped to it. Draws nothing
  // without a tree (the host paints its own background).
  void Paint(QPainter& painter, const Rect& area);
  // The same on an owner-drawn control's surface.
  void Paint(DrawSurface& surface, const Rect& area);
  // Marks the tree for a new layout (the host's size or fonts changed).
  void InvalidateLayout();
  bool NeedsLayout() const { return layout_dirty_; }
  const Rect& area() const { return area_; }

  // The callback that asks the host to repaint (after a change or a hover).
  void SetInvalidateCallback(std::function<void()> callback);

  // Pointer input, in the coordinates of the area. Each returns whether the markup handled
  // it: a handler ran, or a link, button or scroll bar took it.
  bool MouseMove(Point p);
  bool MouseLeave();
  bool MouseDown(Point p, MouseButton button);
  bool MouseUp(Point p, MouseButton button);
  // `delta` in eighths of a degree as wheels report it (120 for one notch away from the user).
  bool MouseWheel(Point p, int delta);

  // The deepest element at `p`, null when none.
  Element* HitTest(Point p) const;
  // The pointer shape and tool tip of the element under `p` (the nearest that sets one).
  Cursor CursorAt(Point p) const;
  std::string ToolTipAt(Point p) const;

  // For elements: marks the tree for layout or paint.
  void OnTreeChanged(bool needs_layout);
  // Grows with every change that may change a layout; an element measured again within the
  // same count and space keeps what it measured.
  unsigned long layout_changes() const { return layout_changes_; }
  // For elements: a subtree is about to leave the tree; it is kept alive while an event is
  // being routed, so that handlers can change the tree they were called from.
  void OnSubtreeRemoved(const Element& subtree);
  std::unique_ptr<Element> RetireIfRouting(std::unique_ptr<Element> subtree);

 private:
  void SetRoot(std::unique_ptr<Element> root);
  void UpdateHover(Element* hit);
  // Runs the handlers that `property` (MouseLeftButtonDown, MouseLeftButtonUp) names on
  // `from` and its ancestors, nearest first, until one handles the event; whether any ran.
  bool Bubble(Element* from, Property property, Point p);
  bool ClickOn(Element& clickable, Point p);
  void RequestRepaint();
  friend class RouteGuard;

  const MarkupContext& context_;
  std::string markup_;
  std::unique_ptr<Element> root_;
  Rect area_;
  bool layout_dirty_ = true;
  // Elements of the tree the pointer state refers to; cleared when they leave the tree.
  std::vector<Element*> hover_chain_;  // the hovered element and its ancestors
  Element* pressed_ = nullptr;         // the link or button the left button went down on
  Element* dragging_ = nullptr;        // the scroll viewer whose thumb is being dragged
  int routing_depth_ = 0;
  unsigned long generation_ = 0;       // grows with every replacement or removal in the tree
  unsigned long layout_changes_ = 0;
  std::vector<std::unique_ptr<Element>> retired_;
  std::function<void()> invalidate_;
  std::shared_ptr<bool> alive_;
};

// The size that `markup` needs within `width` x `height` (kInfinite for no limit), measured
// as a markup window would lay it out; (0, 0) when it holds no element. Parsed with `context`
// (for its images and fonts) or a plain one.
Size MeasureMarkup(std::string_view markup, int width, int height, const MarkupContext* context = nullptr);

}  // namespace ui::markup
