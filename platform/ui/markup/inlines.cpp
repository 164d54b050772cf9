/*
 * Stores the text of inline elements as properties or child runs, and gives each styled span its
 * defaults through ClassDefault, which returns the address of a static value or null.
 */
#include "platform/ui/markup/inlines.h"

namespace ui::markup {

void Run::SetText(std::string_view text) { SetValue(Property::kText, std::string(text)); }

std::string Run::GetText() const { return GetString(Property::kText); }

// Adds to the text already there, so content that arrives in pieces joins up in order.
void Run::AddContentText(std::string_view text) {
  folds_blanks_ = true;
  SetValue(Property::kText, GetString(Property::kText) + std::string(text));
}

// The old children go first, so the new run is the only content left.
void Span::SetText(std::string_view text) {
  RemoveAllChildren();
  AddChild(std::make_unique<Run>(text));
}

bool Span::AcceptsChild(const Element&) const { return true; }

void Span::AddContentText(std::string_view text) {
  auto run = std::make_unique<Run>();
  // Run::AddContentText is protected and out of reach here, so the flag and the text are set one
  // by one.
  run->set_folds_blanks(true);
  run->SetValue(Property::kText, std::string(text));
  AddChild(std::move(run));
}

const PropertyValue* Bold::ClassDefault(Property property) const {
  static const PropertyValue kBold(700);
  return property == Property::kFontWeight ? &kBold : nullptr;
}

const PropertyValue* Italic::ClassDefault(Property property) const {
  static const PropertyValue kItalic(static_cast<int>(FontStyle::kItalic));
  return property == Property::kFontStyle ? &kItalic : nullptr;
}

const PropertyValue* Underline::ClassDefault(Property property) const {
  static const PropertyValue kLine(static_cast<int>(kUnderline));
  return property == Property::kTextDecorations ? &kLine : nullptr;
}

const PropertyValue* Hyperlink::ClassDefault(Property property) const {
  static const PropertyValue kColour(Brush::Solid(Color32::Opaque(0x00, 0x66, 0xCC)));
  // Hyperlink derives from Span, not Underline, and so needs its own underline value.
  static const PropertyValue kLine(static_cast<int>(kUnderline));
  static const PropertyValue kHand(static_cast<int>(Cursor::kHand));
  switch (property) {
    case Property::kForeground: return &kColour;
    case Property::kTextDecorations: return &kLine;
    case Property::kCursor: return &kHand;
    default: return nullptr;
  }
}

}  // namespace ui::markup
