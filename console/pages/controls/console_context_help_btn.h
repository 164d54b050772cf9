#pragma once

namespace ui {
class Dialog;
}

// The part of the console's dialogs and property sheets that puts the question-mark help
// button into the caption in place of the dialog's own Help button: a click on it sends the
// help command as the hidden Help button would. It is switched off, and the dialog keeps its
// Help button, when it is asked to depend on the modern style and the common controls are
// older than 6.1 or the wizard option "aeroStyleAllowed" is off. Wizard sheets show their own
// caption button, which only Aero sheets have (a classic sheet keeps its Help button); any
// other dialog gets the UI layer's. Installed at most once per dialog, from its
// initialisation. UI thread.
class ConsoleContextHelpBtn {
 public:
  // `help_button_id`: the dialog's own Help button (sheets pass ui::id::kHelpCommand).
  ConsoleContextHelpBtn(int help_button_id, bool only_with_modern_style);
  ConsoleContextHelpBtn(const ConsoleContextHelpBtn&) = delete;
  ConsoleContextHelpBtn& operator=(const ConsoleContextHelpBtn&) = delete;

  // Puts the caption button on `dialog` and hides its Help button; nothing when installed
  // before, switched off, or when the dialog cannot show a caption button.
  void Install(ui::Dialog& dialog);

  bool IsDisabled() const { return state_ == State::kDisabled; }
  bool IsInstalled() const { return state_ == State::kInstalled; }
  int help_button_id() const { return help_button_id_; }

 private:
  enum class State { kReady, kInstalled, kDisabled };
  int help_button_id_;
  State state_ = State::kReady;
};
