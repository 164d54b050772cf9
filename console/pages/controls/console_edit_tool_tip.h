#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/edit.h"

class ConsoleBalloonToolTip;

// An edit box for names that a server or a file system refuses some characters in: every typed
// character and every paste is checked, a refused one changes nothing and is explained by a
// balloon at the caret (with a beep) that hides after three seconds, on a click, when the box
// loses the focus or when the next accepted key is typed. The same balloon reports a text that
// would pass the maximum length; a paste beyond it is cut to fit. Lengths count UTF-16 units,
// as the box's limit does. UI thread.
class ConsoleEditToolTip : public ui::Edit {
 public:
  // Validation kinds.
  static constexpr int kFolderName = 0;  // none of \ / : * ? " < > | &
  static constexpr int kPrintable = 1;   // with special characters forbidden: none of !@#$%^&*()+}{][
  static constexpr uint32_t kBalloonMilliseconds = 3000;
  static constexpr char32_t kPasteCharacter = static_cast<char32_t>(-1);

  explicit ConsoleEditToolTip(int kind = kFolderName);
  ~ConsoleEditToolTip() override;

  void SetKind(int kind) { kind_ = kind; }
  void SetValidationEnabled(bool enabled) { validation_enabled_ = enabled; }
  void SetSpecialCharsForbidden(bool forbidden) { special_chars_forbidden_ = forbidden; }
  // At most `maximum` characters (0 or less: no limit), explained by `message` when reached.
  void SetMaxLength(int maximum, std::string message);

  // Whether `text` holds a character the box refuses; `typed` is the typed character, or
  // kPasteCharacter for a paste.
  virtual bool IsInvalidText(const std::u16string& text, char32_t typed) const;

  ConsoleBalloonToolTip& balloon() { return *balloon_; }

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  intptr_t OnChar(uint32_t message, uintptr_t wparam, intptr_t lparam);
  intptr_t OnPaste(uint32_t message, uintptr_t wparam, intptr_t lparam);
  void ShowRefusal();
  void ShowLengthMessage();

  std::unique_ptr<ConsoleBalloonToolTip> balloon_;
  int kind_;
  int max_length_ = 0;
  std::string max_length_message_;
  bool validation_enabled_ = true;
  bool special_chars_forbidden_ = false;
};
