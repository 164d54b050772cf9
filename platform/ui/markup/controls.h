#pragma once

// The controls of markup: Button, CheckBox and RadioButton. Each holds one content element (a
// text written between its tags, or its Content attribute, becomes a TextBlock).

#include "platform/ui/markup/element.h"

namespace ui::markup {

// The base of the clickable controls: pressed and released on it, a control raises
// MarkupEvent::kButtonClick (after its Click attribute's handler) unless it is disabled.
// Contract as Element.
class ButtonBase : public Element {
 public:
  void SetText(std::string_view text) override;

  // What a click changes before the event is raised (a check box toggles); default nothing.
  virtual void OnClick() {}

 protected:
  explicit ButtonBase(std::string type_name) : Element(std::move(type_name)) {}
  bool AcceptsChild(const Element& child) const override;
  void AddContentText(std::string_view text) override;
  void OnValueChanged(Property property) override;
  void RenderOverlay(DrawingContext& dc) const override;
  // Draws the keyboard focus mark while the control has the focus and some content.
  virtual void DrawFocusVisual(DrawingContext& dc) const;
  Element* content() const { return child_count() > 0 ? child(0) : nullptr; }
};

class Button : public ButtonBase {
 public:
  Button() : ButtonBase("Button") {}

 protected:
  Size MeasureOverride(Size available) override;
  void ArrangeOverride(const Rect& box) override;
  void Render(DrawingContext& dc) const override;
  void DrawFocusVisual(DrawingContext& dc) const override;
};

// A check box or radio button: its mark (13 pixels) at the left, vertically centred, and its
// content from 15 pixels on.
class ToggleButton : public ButtonBase {
 public:
  static constexpr int kMarkSize = 13;
  static constexpr int kContentLeft = 15;

  bool IsChecked() const { return GetBool(Property::kIsChecked, false); }
  void SetChecked(bool checked) { SetValue(Property::kIsChecked, checked); }

 protected:
  explicit ToggleButton(std::string type_name) : ButtonBase(std::move(type_name)) {}
  Size MeasureOverride(Size available) override;
  void ArrangeOverride(const Rect& box) override;
  void Render(DrawingContext& dc) const override;
  // The mark itself in `mark` (kMarkSize square).
  virtual void DrawMark(DrawingContext& dc, const Rect& mark) const = 0;
  // The focus mark around the content: left 15, top 0, to the right and bottom edges.
  void DrawFocusVisual(DrawingContext& dc) const override;
};

class CheckBox : public ToggleButton {
 public:
  CheckBox() : ToggleButton("CheckBox") {}
  void OnClick() override { SetChecked(!IsChecked()); }

 protected:
  void DrawMark(DrawingContext& dc, const Rect& mark) const override;
};

// A click checks it and clears the other radio buttons of its group: those with the same
// GroupName, or without one, those with the same parent.
class RadioButton : public ToggleButton {
 public:
  RadioButton() : ToggleButton("RadioButton") {}
  void OnClick() override;

 protected:
  explicit RadioButton(std::string type_name) : ToggleButton(std::move(type_name)) {}
  void DrawMark(DrawingContext& dc, const Rect& mark) const override;
};

}  // namespace ui::markup
