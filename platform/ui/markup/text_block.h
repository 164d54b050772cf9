#pragma once

// TextBlock: text in lines, from its Text attribute or its inline content (runs, spans, line
// breaks, links, and pictures or other elements standing in the line), with wrapping,
// trimming, alignment and padding.

#include <memory>

#include "platform/ui/markup/element.h"

namespace ui::markup {

struct TextItem;

// Contract as Element. SetText replaces the whole content with one run.
class TextBlock : public Element {
 public:
  TextBlock();
  ~TextBlock() override;

  void SetText(std::string_view text) override;
  std::string GetText() const override;
  Element* HitTest(Point p) override;

  // After layout: the number of lines and the box of line `index` (empty past the last).
  size_t line_count() const;
  Rect line_bounds(size_t index) const;
  // After layout: the boxes the text of `inline_element` (a run, span or hyperlink of this
  // block) covers, one per line it appears on.
  std::vector<Rect> InlineBounds(const Element& inline_element) const;

  // Folds the blanks of text written between tags, as markup reads it: a run of blanks is
  // one, blanks at the start and end of the block go, and a blank after a blank in the
  // previous run goes. The tree builder calls it once the block is built.
  void FoldBlanks();

 protected:
  Size MeasureOverride(Size available) override;
  void ArrangeOverride(const Rect& box) override;
  void Render(DrawingContext& dc) const override;
  bool AcceptsChild(const Element&) const override { return true; }
  void AddContentText(std::string_view text) override;
  void OnValueChanged(Property property) override;

 private:
  struct Layout;
  void Lay(int content_width, bool trim) const;
  void Flatten(const Element& from, std::vector<TextItem>& items) const;
  std::unique_ptr<Layout> layout_;
};

}  // namespace ui::markup
