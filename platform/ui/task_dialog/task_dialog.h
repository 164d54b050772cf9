#pragma once

// Task dialogs: a main instruction with content, expandable details, a footer with its icon,
// common and custom buttons, radio buttons, a verification check box, hyperlinks, a periodic
// callback and a default button; and the record of what one shows.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QLabel;

namespace ui {

class Window;

// Common buttons as bits, and the result each gives (the platform's numbers).
namespace tdcb {
inline constexpr uint32_t kOk = 0x01;      // result 1
inline constexpr uint32_t kYes = 0x02;     // result 6
inline constexpr uint32_t kNo = 0x04;      // result 7
inline constexpr uint32_t kCancel = 0x08;  // result 2
inline constexpr uint32_t kRetry = 0x10;   // result 4
inline constexpr uint32_t kClose = 0x20;   // result 8
}  // namespace tdcb

enum class TaskDialogIcon { kNone, kError, kWarning, kInformation, kQuestion, kCustom };

// A button or radio button as shown.
struct TaskDialogButton {
  int id = 0;
  std::string text;
  bool enabled = true;
  bool operator==(const TaskDialogButton&) const = default;
};

// What a task dialog shows (or, before it runs, will show): every text, the icons, the buttons
// in their order on screen (custom buttons first, then the common ones), the radio buttons and
// the check box with their states.
struct TaskDialogContents {
  std::string title;
  std::string main_instruction;
  std::string content;
  std::string expanded_information;
  bool expanded = false;
  std::string footer;
  TaskDialogIcon main_icon = TaskDialogIcon::kNone;
  TaskDialogIcon footer_icon = TaskDialogIcon::kNone;
  std::vector<TaskDialogButton> buttons;
  std::vector<TaskDialogButton> radio_buttons;
  int selected_radio = 0;
  int default_button = 0;
  std::string verification_text;
  bool verification_checked = false;
  bool hyperlinks = false;
  bool cancellable = false;
};

// A task dialog. Configure it, then DoModal; while it runs, the handlers below are called on
// the UI thread and the functions marked "while shown" act on it. DoModal may be called from
// any thread: the run is carried to the UI thread and the caller waits for the answer. The
// result is the id of the button that closed the dialog (id::kCancel when cancelled with Esc
// or the close box, which only a cancellable dialog allows). Not copyable.
class TaskDialog {
 public:
  // Every this many milliseconds OnTimer is called while the callback timer is on.
  static constexpr uint32_t kTimerPeriodMs = 200;

  explicit TaskDialog(Window* owner = nullptr);
  TaskDialog(const TaskDialog&) = delete;
  TaskDialog& operator=(const TaskDialog&) = delete;
  virtual ~TaskDialog();

  // Texts set while the dialog is shown change what it shows.
  void SetTitle(std::string_view text);
  void SetMainInstruction(std::string_view text);
  void SetContent(std::string_view text);
  void SetExpandedInformation(std::string_view text);
  void SetExpandedByDefault(bool expanded);
  void SetFooter(std::string_view text);
  void SetMainIcon(TaskDialogIcon icon);
  void SetFooterIcon(TaskDialogIcon icon);
  // An icon of the program's own (PNG, ICO, BMP data); the kind becomes kCustom. False when the
  // data does not decode.
  bool SetMainIconImage(std::span<const uint8_t> data);
  bool SetFooterIconImage(std::span<const uint8_t> data);
  void SetCommonButtons(uint32_t buttons);
  void AddButton(int id, std::string_view text);
  void AddRadioButton(int id, std::string_view text);
  // 0: the first button.
  void SetDefaultButton(int id);
  // 0: no radio button selected at first (then the first one is).
  void SetDefaultRadioButton(int id);
  void SetVerificationText(std::string_view text);
  void SetVerificationChecked(bool checked);
  // Texts may hold <a href="target">text</a>; a click reaches OnHyperlinkClicked.
  void EnableHyperlinks(bool enable);
  void AllowCancellation(bool allow);
  void EnableCallbackTimer(bool enable);

  int DoModal();

  // After the run (or while shown).
  int selected_radio() const;
  bool verification_checked() const;
  // True while the dialog runs and no answer has closed it yet.
  bool IsShown() const;
  // While shown: what the dialog's widgets show (texts, buttons and their states, radio buttons,
  // the check box); otherwise what it will show.
  TaskDialogContents Contents() const;
  // The shown dialog as a window (for screenshots); null when not shown.
  Window* window() const;

  // While shown.
  void ClickButton(int id);
  void ClickRadioButton(int id);
  void ClickVerification(bool checked);
  void ClickHyperlink(std::string_view target);
  void ClickExpando();
  void EnableButton(int id, bool enable);
  void EnableRadioButton(int id, bool enable);
  void SetButtonText(int id, std::string_view text);
  std::string GetButtonText(int id) const;
  bool IsButtonEnabled(int id) const;
  // Closes the dialog with `result` as if that button had been pressed, without OnButtonClicked.
  void Close(int result);

 protected:
  virtual void OnCreated();
  // Returning false keeps the dialog open.
  virtual bool OnButtonClicked(int id);
  virtual void OnRadioButtonClicked(int id);
  virtual void OnVerificationClicked(bool checked);
  // The default opens the target with the desktop's handler.
  virtual void OnHyperlinkClicked(const std::string& target);
  virtual void OnExpandoButtonClicked(bool expanded);
  // `elapsed_ms`: time since the dialog was created or the timer last reset; returning true
  // resets it.
  virtual bool OnTimer(uint32_t elapsed_ms);
  virtual void OnDestroyed();

 private:
  struct State;
  void RefitLabel(QLabel* label, std::string_view text);
  std::unique_ptr<State> state_;
};

// The result a common button gives (1 OK, 6 Yes, 7 No, 2 Cancel, 4 Retry, 8 Close).
int CommonButtonResult(uint32_t button);

}  // namespace ui
