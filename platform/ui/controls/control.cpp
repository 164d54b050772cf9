/*
 * Creates a control's widget, puts a control in place of a dialog's child, and carries its
 * messages to the parent. Create asks the subclass for the widget and the rectangle to show;
 * SubclassDlgItem gathers the old child's state, destroys it and goes through Create. Both kinds
 * of message call the parent's WindowProc directly, so it has run when the call returns.
 */
#include "platform/ui/controls/control.h"

#include <QWidget>

#include <algorithm>
#include <string>

#include "platform/ui/window/native.h"

namespace ui {

Control::~Control() { Destroy(); }

bool Control::Create(Window* parent, int id, std::string_view text, const Rect& rect, uint32_t style) {
  if (IsCreated() || parent == nullptr || !parent->IsCreated()) return false;
  style_ = style;
  // Stored before CreateWidget, which may read it: a combo box takes the height of its dropped
  // list from here.
  laid_out_ = rect;
  QWidget* widget = CreateWidget(native::ClientOf(*parent), text, style);
  const Rect shown = ShownRect(rect, widget);
  widget->setGeometry(shown.left, shown.top, shown.Width(), shown.Height());
  widget->setEnabled((style & cs::kDisabled) == 0);
  if ((style & cs::kTabStop) != 0) widget->setFocusPolicy(Qt::StrongFocus);
  native::Attach(*this, widget, parent, id, WindowClass());
  widget->setVisible((style & cs::kHidden) == 0);
  return true;
}

bool Control::SubclassDlgItem(int id, Window* parent) {
  if (IsCreated() || parent == nullptr) return false;
  Window* old = parent->GetDlgItem(id);
  if (old == nullptr) return false;
  Rect rect = old->GetRect();
  const std::string text = old->GetText();
  const QWidget* old_widget = native::WidgetOf(*old);
  uint32_t style = 0;
  if (const auto* old_control = dynamic_cast<const Control*>(old)) {
    style = old_control->control_style();
    // Unmoved since it was laid out: take the whole laid-out rectangle, not the part shown.
    if (old_control->ShownRect(old_control->laid_out_rect(), native::WidgetOf(*old)) == rect) {
      // A combo box laid out 120 high but showing 24 passes on 120; with 24 the new box would
      // leave no room for its list.
      rect = old_control->laid_out_rect();
    }
  }
  // The creation-time bits may be out of date, so the old widget's present state replaces them.
  // isHidden stays false for a child that merely waits for its dialog to be shown.
  style &= ~(cs::kHidden | cs::kDisabled);
  if (old_widget != nullptr && old_widget->isHidden()) style |= cs::kHidden;
  if (old_widget != nullptr && !old_widget->isEnabled()) style |= cs::kDisabled;
  auto& siblings = parent->native().children;
  // An index rather than an iterator, because destroying and creating children may change the
  // vector.
  const auto position = std::find(siblings.begin(), siblings.end(), old) - siblings.begin();
  old->Destroy();
  if (!Create(parent, id, text, rect, style)) return false;
  // Keep the place among the siblings: radio groups and tab order follow it.
  std::erase(siblings, this);
  siblings.insert(siblings.begin() + std::min<std::ptrdiff_t>(position, siblings.size()), this);
  return true;
}

Rect Control::ShownRect(const Rect& laid_out, QWidget*) const { return laid_out; }

void Control::NotifyCommand(int code) {
  if (Window* target = parent()) {
    target->WindowProc(msg::kCommand, MakeParam(id(), code), static_cast<intptr_t>(handle()));
  }
}

intptr_t Control::NotifyParent(NotifyHeader& header, int code) {
  header.from = handle();
  header.id_from = id();
  header.code = code;
  intptr_t reflected = 0;
  if (OnReflectedNotify(header, reflected)) return reflected;
  Window* target = parent();
  // The parent receives the address of the caller's header, which need only live until this call
  // returns.
  return target == nullptr ? 0 : target->WindowProc(msg::kNotify, static_cast<uintptr_t>(id()),
                                                    reinterpret_cast<intptr_t>(&header));
}

}  // namespace ui
