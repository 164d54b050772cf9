#pragma once

// The base of the standard controls: a child window that carries an id and reports to its
// parent by notification codes.

#include <cstdint>
#include <string_view>

#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/window/window.h"

class QWidget;

namespace ui {

// A standard control. Create makes it a child of a window; SubclassDlgItem puts it in place of
// a dialog's placeholder child. Commands (msg::kCommand with the control's id and a code) and
// notifications (msg::kNotify) go to the parent window synchronously, on the UI thread. All
// calls on the UI thread, except Send and Post. Not copyable.
class Control : public Window {
 public:
  ~Control() override;

  // Creates the control at `rect` (parent client pixels) with the style bits of cs. False when
  // it exists already or `parent` has no window.
  bool Create(Window* parent, int id, std::string_view text, const Rect& rect, uint32_t style = 0);

  // Takes the place of `parent`'s child with this id (as laid out by a dialog template): the
  // same rectangle, id, text, visibility and enabled state; the old child is destroyed. False
  // when there is no such child or this control exists already.
  bool SubclassDlgItem(int id, Window* parent);

  uint32_t control_style() const { return style_; }
  // The rectangle the control was created with (a template's layout), which a control may
  // show smaller (a combo box shows one line and drops its list down over the rest).
  const Rect& laid_out_rect() const { return laid_out_; }

 protected:
  Control() = default;

  // Makes the control's widget as a child of `parent` (the subclass knows its kind).
  virtual QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) = 0;
  // The class name that Find and templates know the control by ("Button", "Edit", ...).
  virtual const char* WindowClass() const = 0;
  // The rectangle the control shows of its laid-out one; the default shows all of it.
  virtual Rect ShownRect(const Rect& laid_out, QWidget* widget) const;

  // msg::kCommand to the parent with this control's id and `code`.
  void NotifyCommand(int code);
  // msg::kNotify to the parent; fills the header's sender fields and returns the result. The
  // control itself is offered the notification first (OnReflectedNotify), as the platform
  // reflects a control's notifications back to it.
  intptr_t NotifyParent(NotifyHeader& header, int code);
  // A notification this control is about to send its parent; true when the control took it,
  // with `result` as the answer, and the parent is not told. By default the parent is told.
  virtual bool OnReflectedNotify(NotifyHeader& header, intptr_t& result) {
    (void)header;
    (void)result;
    return false;
  }

 private:
  uint32_t style_ = 0;
  Rect laid_out_;
};

}  // namespace ui
