#pragma once

// An edit box, single-line or (cs::kMultiline) multi-line, with an optional input mask, an
// optional regular-expression pattern and a length limit. Typing and pasting pass through the
// window procedure, so a subclass can refuse characters as the platform's subclassed edits do.

#include <string>
#include <utility>

#include "platform/ui/controls/control.h"

class QString;

namespace ui {

// Contract as Control. Every typed character arrives as msg::kChar (wparam: the character as
// a Unicode code point, 8 for backspace) and every paste as msg::kPaste; the default handling
// of both inserts the text (respecting cs::kNumber, the mask and the limit), so an override
// that returns without calling Edit::WindowProc refuses the input. Text changes, by the user or
// by SetText, report cmd::kEditChange; losing and gaining focus report cmd::kEditKillFocus and
// cmd::kEditSetFocus (after msg::kKillFocus / msg::kSetFocus reached the window procedure).
class Edit : public Control {
 public:
  Edit() = default;

  std::string GetText() const override;
  void SetText(std::string_view text) override;

  void SetReadOnly(bool read_only);
  bool IsReadOnly() const;
  // At most `max_chars` characters (0: no limit); typing beyond reports cmd::kEditMaxText.
  void SetLimitText(int max_chars);
  int GetLimitText() const;

  // Selection as character positions [start, end).
  void SetSel(int start, int end);
  std::pair<int, int> GetSel() const;
  void ReplaceSel(std::string_view text);
  // The caret's position in the edit's client pixels.
  Point GetCaretPos() const;

  // An input mask: '0' a digit, '9' a digit or blank, '#' a digit, sign or blank, 'L' a letter,
  // '?' a letter or blank, 'A' a letter or digit, 'a' a letter, digit or blank, 'C' and '&' any
  // character, 'c' any character or blank, 'H' a hexadecimal digit, 'h' a hexadecimal digit or
  // blank; every other character stands as it is. Blank positions show `prompt`, also in
  // GetText: an empty box with the mask "00:00" shows and reads "__:__". An empty mask removes
  // it. Single-line edits only.
  void SetMask(std::string_view mask, char prompt = '_');

  // A regular expression (ECMAScript-like syntax of the toolkit) the whole text must match;
  // it does not restrict typing, validators ask MatchesPattern. Empty: no pattern.
  void SetPattern(std::string_view pattern);
  const std::string& pattern() const { return pattern_; }
  // True without a pattern, otherwise when the pattern matches the whole text.
  bool MatchesPattern() const;

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Edit"; }

 private:
  void InsertTyped(char32_t character);
  void InsertPasted();
  bool MultiLine() const;
  // `text` upper-cased when the style asks for it (cs::kUpperCase).
  QString Cased(QString text) const;
  int limit_ = 0;
  std::string pattern_;
};

// The toolkit input mask for an edit mask of the syntax above (for tests of the mapping).
std::string ToolkitInputMask(std::string_view mask, char prompt);

}  // namespace ui
