#pragma once

// The pieces of markup that several panes build alike. Every text that does not come from the
// pane's own templates goes through ui::markup::EscapeText here, so a server name or a
// translated text can show "<" or "&" but never add an element, a link or a style.

#include <string>
#include <string_view>

// "<StackPanel TextBlock.FontFamily='…'>" with the view options' face name.
std::string OpenFontStackPanel();

// `text` cut at "~" into lines (a run of "~" counts as one break; an empty line ends the text),
// each line escaped, "<LineBreak/>" between two lines.
std::string MarkupLines(std::string_view text);

// The translation of `key` in the current language.
std::string TranslatePaneText(const std::string& key);
