/*
 * Measures, places and paints the clickable controls and carries out the switch of a radio group.
 * A control holds at most one child, and text from SetText, from the Content property or from
 * between the tags is wrapped in a TextBlock that takes that place. Painting reads bounds() and
 * arranging reads the child's desired_size(), so measure, arrange and render must run in that
 * order. Check and radio marks share one painter setup, opened by BeginMark and closed by the
 * restore at the end of each DrawMark.
 */
#include "platform/ui/markup/controls.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

#include "platform/ui/markup/drawing_context.h"
#include "platform/ui/markup/paint_support.h"
#include "platform/ui/markup/text_block.h"
#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

namespace {

constexpr Thickness kButtonFrame{5, 2, 5, 2};  // a 1-pixel frame and the padding inside it

QColor MarkColour(const Element& e) { return e.IsEnabled() ? QColor(0x33, 0x33, 0x33) : QColor(0xA0, 0xA0, 0xA0); }

// Saves the painter and sets it up for the frame of a check mark or radio mark; the area to
// frame, on the pixel centres of `mark`.
QRectF BeginMark(QPainter& painter, const Element& e, const Rect& mark) {
  // The matching restore is the caller's: both DrawMark methods call it once their mark is
  // finished.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(e.IsMouseOver() && e.IsEnabled() ? QColor(0x3C, 0x7F, 0xB1) : QColor(0x70, 0x70, 0x70), 1));
  painter.setBrush(e.IsEnabled() ? QColor(Qt::white) : QColor(0xF4, 0xF4, 0xF4));
  // The half-pixel inset puts a 1-pixel pen on whole pixels: a 13-pixel mark at 0 gives an outline
  // from 0.5 to 12.5, which inks pixels 0 to 12.
  return QRectF(ToQRect(mark)).adjusted(0.5, 0.5, -0.5, -0.5);
}

}  // namespace

void ButtonBase::SetText(std::string_view text) {
  // The old content has to go first, because AcceptsChild refuses a second child and the new block
  // would be dropped.
  RemoveAllChildren();
  auto block = std::make_unique<TextBlock>();
  block->SetText(text);
  AddChild(std::move(block));
}

bool ButtonBase::AcceptsChild(const Element& child) const { return child_count() == 0 && !child.IsInline(); }

void ButtonBase::AddContentText(std::string_view text) {
  // Blanks around the content element are layout of the markup text, not content.
  if (child_count() > 0 || Trim(text).empty()) return;
  // Trim only decides whether there is any text; the block receives it with its blanks.
  auto block = std::make_unique<TextBlock>();
  block->SetText(text);
  AddChild(std::move(block));
}

void ButtonBase::OnValueChanged(Property property) {
  // Setting Content replaces whatever the control held, including an element written as its child.
  if (property == Property::kContent) SetText(GetString(Property::kContent));
}

void ButtonBase::RenderOverlay(DrawingContext& dc) const {
  if (IsKeyboardFocused() && content() != nullptr) DrawFocusVisual(dc);
}

void ButtonBase::DrawFocusVisual(DrawingContext& dc) const { dc.DrawFocusRect(bounds()); }

Size Button::MeasureOverride(Size available) {
  Size inner;
  if (Element* c = content()) {
    // The content is offered what the frame leaves, 10 pixels less in width and 4 less in height.
    c->Measure({Less(available.width, kButtonFrame.Horizontal()), Less(available.height, kButtonFrame.Vertical())});
    inner = c->desired_size();
  }
  return {inner.width + kButtonFrame.Horizontal(), inner.height + kButtonFrame.Vertical()};
}

void Button::ArrangeOverride(const Rect& box) {
  if (Element* c = content()) {
    const Size d = c->desired_size();
    // The content sits in the middle of the button.
    const int inner_width = std::max(0, box.Width() - kButtonFrame.Horizontal());
    const int inner_height = std::max(0, box.Height() - kButtonFrame.Vertical());
    // The content keeps its desired size, cut to the inner area. In a button 100 wide the inner
    // width is 90, so content 40 wide starts at 5 + 25 = 30. Content wider than 90 starts right at
    // the frame's inner edge.
    c->Arrange(Rect::FromSize(box.left + kButtonFrame.left + std::max(0, (inner_width - d.width) / 2),
                              box.top + kButtonFrame.top + std::max(0, (inner_height - d.height) / 2),
                              std::min(d.width, inner_width), std::min(d.height, inner_height)));
  }
}

void Button::Render(DrawingContext& dc) const {
  const Rect& box = bounds();
  if (box.IsEmpty()) return;
  Brush face = GetBrush(Property::kBackground);
  QColor frame(0x70, 0x70, 0x70);
  // The state colours apply only when no background is set. With one, the face and the grey frame
  // stay the same in every state.
  if (face.IsNone()) {
    face.kind = Brush::Kind::kLinearGradient;
    face.start_x = face.end_x = 0;
    face.start_y = 0;
    face.end_y = 1;
    // The order of the tests sets the priority: disabled wins over pressed, and pressed over
    // hovered.
    if (!IsEnabled()) {
      face.stops = {{Color32::Opaque(0xF4, 0xF4, 0xF4), 0}, {Color32::Opaque(0xF4, 0xF4, 0xF4), 1}};
      frame = QColor(0xAD, 0xB2, 0xB5);
    } else if (IsPressed()) {
      face.stops = {{Color32::Opaque(0xC4, 0xE5, 0xF6), 0}, {Color32::Opaque(0x98, 0xD1, 0xEF), 1}};
      frame = QColor(0x2C, 0x62, 0x8B);
    } else if (IsMouseOver()) {
      face.stops = {{Color32::Opaque(0xEA, 0xF6, 0xFD), 0}, {Color32::Opaque(0xBE, 0xE6, 0xFD), 1}};
      frame = QColor(0x3C, 0x7F, 0xB1);
    } else {
      face.stops = {{Color32::Opaque(0xF2, 0xF2, 0xF2), 0}, {Color32::Opaque(0xD5, 0xD5, 0xD5), 1}};
    }
  }
  QPainter& painter = dc.painter();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(ToQRect(box)).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(frame, 1));
  painter.setBrush(ToQBrush(face, ToQRect(box)));
  painter.drawRoundedRect(area, 2, 2);
  painter.restore();
}

void Button::DrawFocusVisual(DrawingContext& dc) const {
  const Rect& box = bounds();
  dc.DrawFocusRect(Rect{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3});
}

Size ToggleButton::MeasureOverride(Size available) {
  Size inner;
  if (Element* c = content()) {
    c->Measure({Less(available.width, kContentLeft), available.height});
    inner = c->desired_size();
  }
  // The mark's space is kept even without content, so the smallest size is 15 by 13.
  return {inner.width + kContentLeft, std::max(kMarkSize, inner.height)};
}

void ToggleButton::ArrangeOverride(const Rect& box) {
  // The right edge never falls left of the content's start: a box 10 wide gives the content zero
  // width at 15, not a negative one.
  if (Element* c = content()) c->Arrange(Rect{box.left + kContentLeft, box.top, std::max(box.left + kContentLeft, box.right), box.bottom});
}

void ToggleButton::Render(DrawingContext& dc) const {
  Element::Render(dc);
  const Rect& box = bounds();
  // In a box 20 high the mark starts (20 - 13) / 2 = 3 pixels down.
  const Rect mark = Rect::FromSize(box.left, box.top + (box.Height() - kMarkSize) / 2, kMarkSize, kMarkSize);
  DrawMark(dc, mark);
}

void ToggleButton::DrawFocusVisual(DrawingContext& dc) const {
  const Rect& box = bounds();
  dc.DrawFocusRect(Rect{box.left + kContentLeft, box.top, box.right, box.bottom});
}

void CheckBox::DrawMark(DrawingContext& dc, const Rect& mark) const {
  QPainter& painter = dc.painter();
  // BeginMark is evaluated before drawRect runs, so the pen and brush it sets are already in force
  // for the outline.
  painter.drawRect(BeginMark(painter, *this, mark));
  if (IsChecked()) {
    QPainterPath tick;
    tick.moveTo(mark.left + 3, mark.top + 6.5);
    tick.lineTo(mark.left + 5.5, mark.top + 9);
    tick.lineTo(mark.left + 10, mark.top + 3.5);
    painter.setPen(QPen(MarkColour(*this), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
  }
  painter.restore();
}

// Walks the scope with an explicit stack and unchecks the others before checking this one. Without
// a parent there is no group to search, and the button just checks itself.
void RadioButton::OnClick() {
  if (Element* owner = parent()) {
    const std::string group = GetString(Property::kGroupName);
    // The group: radio buttons beside this one (or, with a group name, anywhere in the tree).
    Element* scope = owner;
    if (!group.empty()) {
      while (scope->parent() != nullptr) scope = scope->parent();
    }
    std::vector<Element*> pending = {scope};
    while (!pending.empty()) {
      Element* e = pending.back();
      pending.pop_back();
      for (size_t i = 0; i < e->child_count(); ++i) {
        Element* c = e->child(i);
        auto* other = dynamic_cast<RadioButton*>(c);
        // Names must be equal in both cases, so an unnamed button never clears a named one that
        // sits beside it.
        if (other != nullptr && other != this && other->GetString(Property::kGroupName) == group &&
            (!group.empty() || other->parent() == owner)) {
          other->SetChecked(false);
        }
        // Only a named group is searched below the scope's direct children; an unnamed one ends
        // after the owner's own children.
        if (!group.empty()) pending.push_back(c);
      }
    }
  }
  SetChecked(true);
}

void RadioButton::DrawMark(DrawingContext& dc, const Rect& mark) const {
  QPainter& painter = dc.painter();
  painter.drawEllipse(BeginMark(painter, *this, mark));
  if (IsChecked()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(MarkColour(*this));
    // An inset of 3.5 on each side leaves a dot 6 pixels across in the 13-pixel mark.
    painter.drawEllipse(QRectF(ToQRect(mark)).adjusted(3.5, 3.5, -3.5, -3.5));
  }
  painter.restore();
}

}  // namespace ui::markup
