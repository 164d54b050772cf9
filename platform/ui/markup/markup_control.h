#pragma once

// The markup window: a static control that shows one markup text, paints it without flicker
// over the window colour, and routes the pointer into it so that its links, buttons, named
// handlers, hover styles and scroll viewers react.

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/controls/control.h"

namespace ui::markup {
class Element;
class MarkupContext;
class MarkupDocument;
}  // namespace ui::markup

namespace ui {

// The keys a markup window lets its subclass act on first.
enum class MarkupKey { kUp, kDown, kLeft, kRight, kEnter, kSpace };

// A Control of class "Static" that is its own markup context: handlers and images registered
// on context() serve the markup it shows. A left press always takes the keyboard focus (also
// when the markup handles the press); the control is a tab stop. A pointer press, release or
// move that the markup handles ends there; one it does not handle reaches WindowProc as
// msg::kLButtonDown, kLButtonUp, kRButtonDown, kRButtonUp or kMouseMove (so the message map's
// routes see only what the markup left alone). Contract as Control; the
// markup calls may be made before the window exists (the text and tree are kept and shown once
// it is created and visible).
class MarkupControl : public Control {
 public:
  MarkupControl();
  ~MarkupControl() override;

  // Replaces the content with the tree parsed from `markup` (no tree when nothing parses). When
  // the window exists the tree is laid out in it before the call returns, and painted the next
  // time the UI thread serves its events (never from inside the call, which may come while
  // another window paints).
  void SetMarkupText(std::string_view markup);
  const std::string& GetMarkupText() const;
  // The root element (null without a tree), for finding named elements and changing them in
  // place; the window repaints (and lays out again where needed) by itself after a change.
  markup::Element* GetMarkupElement() const;
  // The size the tree needs within `width` x `height` (a value of kInfinite or above, or
  // 2147483647, for no limit); (0, 0) without a tree.
  Size MeasureContent(int width, int height);
  // Lays the current tree out again and has it painted as SetMarkupText does, without parsing
  // the text again.
  void Refresh();
  // With `transparent` the markup is drawn over the parent window's background instead of the
  // window colour (lists that sit on a page of their own colour). Off by default.
  void SetTransparent(bool transparent);
  bool transparent() const { return transparent_; }

  markup::MarkupContext& context();
  markup::MarkupDocument& document();
  // Drops every handler registered on the context (a page whose window is going away).
  void RemoveMarkupHandlers();

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Static"; }
  // A key pressed while the window has the focus (a list of choices moves its selection);
  // true when the key was used. The default uses none.
  virtual bool OnMarkupKey(MarkupKey key);
  // Sees every pointer press (msg::kLButtonDown, kRButtonDown), move (kMouseMove) and the
  // pointer leaving the window (kMouseLeave, at (0, 0)) before the markup does, whether or not
  // the markup then handles it: a window that reacts to the whole of itself (a tile that is
  // selected by any press on it, lit while the pointer is over it). The default does nothing.
  virtual void BeforeMarkupPointer(uint32_t message, Point position);

 private:
  friend class MarkupControlWidget;
  // Lays the tree out in the window's size and asks for a paint; nothing without a window.
  void LayOutAndUpdate();

  std::unique_ptr<markup::MarkupContext> context_;
  std::unique_ptr<markup::MarkupDocument> document_;
  bool transparent_ = false;
};

}  // namespace ui
