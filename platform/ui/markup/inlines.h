#pragma once

// The inline content of a text block: Run (a piece of text), the spans Span, Bold, Italic,
// Underline and Hyperlink (inlines, texts and inline pictures within them), and LineBreak.
// Their fonts, colours and decorations pass down to what they hold.

#include "platform/ui/markup/element.h"

namespace ui::markup {

// Inlines have no box of their own: their text block lays their text out in lines and hit
// tests it. Contract as Element.
class Inline : public Element {
 public:
  bool IsInline() const override { return true; }
  Element* HitTest(Point) override { return nullptr; }

 protected:
  explicit Inline(std::string type_name) : Element(std::move(type_name)) {}
};

// A piece of text in one style: its Text attribute or the text between its tags.
class Run : public Inline {
 public:
  Run() : Inline("Run") {}
  explicit Run(std::string_view text) : Run() { SetText(text); }

  void SetText(std::string_view text) override;
  std::string GetText() const override;
  // Blanks in text written between tags fold into one; the text block does that when it is
  // built (true for such text, false for a Text attribute or SetText).
  bool folds_blanks() const { return folds_blanks_; }
  void set_folds_blanks(bool folds) { folds_blanks_ = folds; }

 protected:
  void AddContentText(std::string_view text) override;

 private:
  bool folds_blanks_ = false;
};

// A span of inlines in one style. Text between its tags becomes runs; other elements in it
// (an Image, a nested TextBlock) stand in the line like a letter.
class Span : public Inline {
 public:
  Span() : Inline("Span") {}

  // Replaces the content with one run of `text`.
  void SetText(std::string_view text) override;

 protected:
  explicit Span(std::string type_name) : Inline(std::move(type_name)) {}
  bool AcceptsChild(const Element& child) const override;
  void AddContentText(std::string_view text) override;
};

class Bold : public Span {
 public:
  Bold() : Span("Bold") {}

 protected:
  const PropertyValue* ClassDefault(Property property) const override;
};

class Italic : public Span {
 public:
  Italic() : Span("Italic") {}

 protected:
  const PropertyValue* ClassDefault(Property property) const override;
};

class Underline : public Span {
 public:
  Underline() : Span("Underline") {}

 protected:
  const PropertyValue* ClassDefault(Property property) const override;
};

// A link: blue, underlined and with the hand pointer unless told otherwise. A click raises
// MarkupEvent::kHyperlinkClick (and its Click attribute's handler); when no handler takes it
// and it has a NavigateUri, the address is opened, but only an http, https or mailto one.
class Hyperlink : public Span {
 public:
  Hyperlink() : Span("Hyperlink") {}

 protected:
  const PropertyValue* ClassDefault(Property property) const override;
};

class LineBreak : public Inline {
 public:
  LineBreak() : Inline("LineBreak") {}
  std::string GetText() const override { return "\n"; }
};

}  // namespace ui::markup
