/*
 * Keeps one element tree laid out and painted in an area and turns pointer input into hover,
 * press, click and scroll actions on it. Changes only mark the layout as stale and ask the host to
 * repaint; the next Paint or Layout does the work. Handlers can replace or destroy what an event
 * is passing through, so input calls hold a RouteGuard and test it after running handlers, before
 * touching the tree again. Removed subtrees wait in retired_ until the outermost route ends.
 */
#include "platform/ui/markup/document.h"

#include <QPainter>

#include <algorithm>

#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/controls.h"
#include "platform/ui/markup/drawing_context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/markup/inlines.h"
#include "platform/ui/markup/paint_support.h"
#include "platform/ui/markup/scroll_viewer.h"

namespace ui::markup {

namespace {

int Bounded(int size) { return std::clamp(size, 0, kInfinite); }

// An element lies within itself, and null lies within nothing, so callers may pass an empty
// pressed or hit pointer.
bool Within(const Element* e, const Element& subtree) {
  for (; e != nullptr; e = e->parent()) {
    if (e == &subtree) return true;
  }
  return false;
}

// The nearest element from `e` up that reacts to a click of its own.
Element* ClickableFrom(Element* e) {
  // The nearest match wins: a press on the text of a button finds the button, and a link inside a
  // button is found before the button.
  for (; e != nullptr; e = e->parent()) {
    if (dynamic_cast<Hyperlink*>(e) != nullptr || dynamic_cast<ButtonBase*>(e) != nullptr) return e;
  }
  return nullptr;
}

}  // namespace

// Held while an event is routed: counts the depth (so that subtrees leaving the tree are kept
// alive) and tells whether the tree and the document are still the ones the route began in.
class RouteGuard {
 public:
  // The guard shares ownership of the alive flag, so it can still be read after a handler has
  // destroyed the document.
  explicit RouteGuard(MarkupDocument& document)
      : document_(document), alive_(document.alive_), generation_(document.generation_) {
    ++document_.routing_depth_;
  }
  ~RouteGuard() {
    // The flag must be tested first: once the document is gone, document_ refers to nothing.
    if (!*alive_) return;
    // Input calls nest guards, for example MouseUp around ClickOn. Only the last one out frees the
    // retired elements, since outer calls may still hold pointers to them.
    if (--document_.routing_depth_ == 0) document_.retired_.clear();
  }
  bool DocumentAlive() const { return *alive_; }
  bool Valid() const { return *alive_ && document_.generation_ == generation_; }

 private:
  MarkupDocument& document_;
  std::shared_ptr<bool> alive_;
  unsigned long generation_;
};

MarkupDocument::MarkupDocument(const MarkupContext& context)
    : context_(context), alive_(std::make_shared<bool>(true)) {}

MarkupDocument::~MarkupDocument() {
  *alive_ = false;
  // Cuts the tree's link to the document before the members are destroyed, so document() finds
  // null from any element.
  if (root_) root_->SetDocument(nullptr);
}

bool MarkupDocument::SetMarkup(std::string_view markup) {
  markup_ = std::string(markup);
  SetRoot(context_.Parse(markup));
  return root_ != nullptr;
}

void MarkupDocument::SetRoot(std::unique_ptr<Element> root) {
  // These are plain pointers into the old tree and have to be dropped before it can be destroyed.
  hover_chain_.clear();
  pressed_ = nullptr;
  dragging_ = nullptr;
  // Tells every route in progress that its elements no longer belong to the current tree.
  ++generation_;
  if (root_) {
    root_->SetDocument(nullptr);
    // The handler now running may have been called from an element of this tree, so the tree
    // outlives the route. Outside a route, the assignment below destroys it.
    if (routing_depth_ > 0) retired_.push_back(std::move(root_));
  }
  root_ = std::move(root);
  if (root_) root_->SetDocument(this);
  layout_dirty_ = true;
  ++layout_changes_;
  RequestRepaint();
}

Element* MarkupDocument::FindName(std::string_view name) const { return root_ ? root_->FindName(name) : nullptr; }

Size MarkupDocument::Measure(Size available) {
  if (!root_) return {};
  root_->Measure({Bounded(available.width), Bounded(available.height)});
  // The tree was measured for another space than its area: lay it out again before painting.
  layout_dirty_ = true;
  return root_->desired_size();
}

void MarkupDocument::Layout(const Rect& area) {
  if (!layout_dirty_ && area == area_) return;
  area_ = area;
  // Cleared before the layout runs, so a change reported while measuring or arranging leaves the
  // tree marked for another pass.
  layout_dirty_ = false;
  if (!root_) return;
  root_->Measure({Bounded(area.Width()), Bounded(area.Height())});
  root_->Arrange(area);
}

void MarkupDocument::Paint(DrawSurface& surface, const Rect& area) { Paint(surface.painter(), area); }

void MarkupDocument::Paint(QPainter& painter, const Rect& area) {
  Layout(area);
  if (!root_) return;
  painter.save();
  // Intersecting keeps any clip the host has already set.
  painter.setClipRect(ToQRect(area), Qt::IntersectClip);
  DrawingContext dc(painter);
  root_->Draw(dc);
  painter.restore();
}

void MarkupDocument::InvalidateLayout() {
  layout_dirty_ = true;
  // The count must grow too: elements compare it with the count of their last measuring and would
  // otherwise keep their old sizes.
  ++layout_changes_;
  RequestRepaint();
}

void MarkupDocument::SetInvalidateCallback(std::function<void()> callback) { invalidate_ = std::move(callback); }

void MarkupDocument::RequestRepaint() {
  if (invalidate_) invalidate_();
}

void MarkupDocument::OnTreeChanged(bool needs_layout) {
  if (needs_layout) {
    layout_dirty_ = true;
    ++layout_changes_;
  }
  RequestRepaint();
}

void MarkupDocument::OnSubtreeRemoved(const Element& subtree) {
  ++generation_;
  // Only pointers into the leaving subtree are dropped; hovered ancestors outside it stay in the
  // chain. The subtree's parent links must still be intact for this test.
  std::erase_if(hover_chain_, [&subtree](Element* e) { return Within(e, subtree); });
  if (Within(pressed_, subtree)) pressed_ = nullptr;
  if (Within(dragging_, subtree)) dragging_ = nullptr;
  layout_dirty_ = true;
  ++layout_changes_;
}

std::unique_ptr<Element> MarkupDocument::RetireIfRouting(std::unique_ptr<Element> subtree) {
  // Outside a route the subtree goes straight back to the caller, who then destroys it. During one
  // the document takes ownership and the caller gets null.
  if (routing_depth_ == 0) return subtree;
  retired_.push_back(std::move(subtree));
  return nullptr;
}

Element* MarkupDocument::HitTest(Point p) const { return root_ ? root_->HitTest(p) : nullptr; }

void MarkupDocument::UpdateHover(Element* hit) {
  std::vector<Element*> chain;
  for (Element* e = hit; e != nullptr; e = e->parent()) chain.push_back(e);
  // Moving within the same element changes nothing and runs no handlers.
  if (chain == hover_chain_) return;
  const std::vector<Element*> old = std::move(hover_chain_);
  // The new chain is stored before any handler runs, so a handler that causes another hover update
  // compares against the current state.
  hover_chain_ = chain;
  RouteGuard route(*this);
  EventArgs args{hit, {}, false};
  for (Element* e : old) {
    // Elements in both chains get no event. Moving from button A to button B in one panel leaves A
    // and enters B, while the panel and the root stay hovered.
    if (std::find(chain.begin(), chain.end(), e) != chain.end()) continue;
    e->SetState(ElementState::kIsMouseOver, false);
    if (const std::string name = e->GetString(Property::kMouseLeave); !name.empty()) {
      context_.InvokeNamed(name, *e, args);
      // Once the tree has changed, the local chains may name elements that have left it, so the
      // walk ends here.
      if (!route.Valid()) return;
    }
  }
  for (Element* e : chain) {
    if (std::find(old.begin(), old.end(), e) != old.end()) continue;
    e->SetState(ElementState::kIsMouseOver, true);
    if (const std::string name = e->GetString(Property::kMouseEnter); !name.empty()) {
      context_.InvokeNamed(name, *e, args);
      if (!route.Valid()) return;
    }
  }
}

bool MarkupDocument::Bubble(Element* from, Property property, Point p) {
  RouteGuard route(*this);
  // One args object goes to every handler on the way up, which is how a handled mark set by an
  // inner one stops the outer ones.
  EventArgs args{from, p, false};
  bool ran = false;
  for (Element* e = from; e != nullptr; e = e->parent()) {
    const std::string name = e->GetString(property);
    if (name.empty()) continue;
    if (context_.InvokeNamed(name, *e, args)) ran = true;
    if (!route.Valid() || args.handled) break;
  }
  return ran;
}

bool MarkupDocument::ClickOn(Element& clickable, Point p) {
  RouteGuard route(*this);
  EventArgs args{&clickable, p, false};
  const bool is_link = dynamic_cast<Hyperlink*>(&clickable) != nullptr;
  // The control changes its own state first, so a check box's handlers already see the new
  // IsChecked().
  if (auto* button = dynamic_cast<ButtonBase*>(&clickable)) button->OnClick();
  if (const std::string name = clickable.GetString(Property::kClick); !name.empty()) {
    context_.InvokeNamed(name, clickable, args);
    // A handled click stops before the context's event is raised, and for a link before its
    // address is opened.
    if (!route.Valid() || args.handled) return true;
  }
  context_.Raise(is_link ? MarkupEvent::kHyperlinkClick : MarkupEvent::kButtonClick, clickable, args);
  if (!route.Valid() || args.handled || !is_link) return true;
  // A link nobody handled opens its address, when that is a web or mail address.
  const std::string target = clickable.GetString(Property::kNavigateUri);
  if (IsSafeLinkTarget(target)) OpenWithDesktop(target);
  return true;
}

bool MarkupDocument::MouseMove(Point p) {
  // During a drag the viewer gets all movement and the hover stays frozen.
  if (auto* viewer = dynamic_cast<ScrollViewer*>(dragging_)) return viewer->DragTo(p);
  UpdateHover(HitTest(p));
  return false;
}

bool MarkupDocument::MouseLeave() {
  UpdateHover(nullptr);
  return false;
}

bool MarkupDocument::MouseDown(Point p, MouseButton button) {
  if (button != MouseButton::kLeft || !root_) return false;
  // The guard must exist before the hover update, whose handlers may already remove the element
  // that was hit.
  RouteGuard route(*this);
  Element* hit = HitTest(p);
  UpdateHover(hit);
  if (!route.Valid()) return true;
  // A press on the bar starts a drag and runs no button-down handlers.
  if (auto* viewer = dynamic_cast<ScrollViewer*>(hit); viewer != nullptr && viewer->PressBar(p)) {
    dragging_ = viewer;
    return true;
  }
  bool handled = Bubble(hit, Property::kMouseLeftButtonDown, p);
  if (!route.Valid()) return true;
  // The search ends at the nearest link or button even if it is disabled, so the press does not
  // pass to an enabled one around it.
  if (Element* clickable = ClickableFrom(hit); clickable != nullptr && clickable->IsEnabled()) {
    pressed_ = clickable;
    clickable->SetState(ElementState::kIsPressed, true);
    handled = true;
  }
  return handled;
}

bool MarkupDocument::MouseUp(Point p, MouseButton button) {
  if (button != MouseButton::kLeft) return false;
  if (auto* viewer = dynamic_cast<ScrollViewer*>(dragging_)) {
    viewer->EndDrag();
    dragging_ = nullptr;
    RequestRepaint();
    return true;
  }
  Element* target = pressed_;
  // Cleared before any handler runs, so one press can lead to one click at most.
  pressed_ = nullptr;
  if (target != nullptr) target->SetState(ElementState::kIsPressed, false);
  if (!root_) return target != nullptr;
  RouteGuard route(*this);
  Element* hit = HitTest(p);
  UpdateHover(hit);
  if (!route.Valid()) return true;
  bool handled = Bubble(hit, Property::kMouseLeftButtonUp, p);
  if (!route.Valid()) return true;
  // A click: released over the same link or button it was pressed on.
  if (target != nullptr && Within(hit, *target)) handled = ClickOn(*target, p) || handled;
  // The end of a press counts as handled even when the button was released elsewhere and no click
  // followed.
  return handled || target != nullptr;
}

bool MarkupDocument::MouseWheel(Point p, int delta) {
  for (Element* e = HitTest(p); e != nullptr; e = e->parent()) {
    // A viewer whose Wheel returns false leaves the movement to the next viewer outward.
    if (auto* viewer = dynamic_cast<ScrollViewer*>(e); viewer != nullptr && viewer->Wheel(delta)) {
      // What is under the pointer has moved.
      UpdateHover(HitTest(p));
      return true;
    }
  }
  return false;
}

Cursor MarkupDocument::CursorAt(Point p) const {
  for (const Element* e = HitTest(p); e != nullptr; e = e->parent()) {
    const Cursor cursor = e->GetEnum(Property::kCursor, Cursor::kDefault);
    if (cursor != Cursor::kDefault) return cursor;
    // An element that says Cursor='' keeps the default for itself and what it holds.
    if (e->GetValue(Property::kCursor) != nullptr) return Cursor::kDefault;
  }
  return Cursor::kDefault;
}

std::string MarkupDocument::ToolTipAt(Point p) const {
  for (const Element* e = HitTest(p); e != nullptr; e = e->parent()) {
    const std::string tip = e->GetString(Property::kToolTip);
    // An empty tip does not end the search, so the tip of an outer element shows through.
    if (!tip.empty()) return tip;
  }
  return {};
}

Size MeasureMarkup(std::string_view markup, int width, int height, const MarkupContext* context) {
  // Never deleted, so it satisfies the rule that a context outlives its documents, whenever the
  // last call comes.
  static const MarkupContext* plain = new MarkupContext();
  MarkupDocument document(context != nullptr ? *context : *plain);
  if (!document.SetMarkup(markup)) return {};
  return document.Measure({width, height});
}

}  // namespace ui::markup
