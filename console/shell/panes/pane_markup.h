#pragma once

// The pieces of markup that several panes build alike. Every text that does not come from the
// pane's own templates goes through ui::markup::EscapeText here, so a server name or a
// translated text can show "<" or "&" but never add an element, a link or a style.

#include <string>
#include <string_view>

// "<StackPanel TextBlock.FontFamily='…'>" with the view options' face name.
std::string OpenFontStackPanel();
// The view options' face name, escaped for an attribute.
std::string PaneFontName();
// A colour 0xRRGGBB as the six hexadecimal digits of a markup brush ("B4B4B4").
std::string MarkupColour(unsigned colour);
// `text` escaped, except that each literal "<LineBreak/>" in it stays a line break.
std::string EscapeKeepingLineBreaks(std::string_view text);

// `text` cut at "~" into lines (a run of "~" counts as one break; an empty line ends the text),
// each line escaped, "<LineBreak/>" between two lines.
std::string MarkupLines(std::string_view text);

// The translation of `key` in the current language.
std::string TranslatePaneText(const std::string& key);
