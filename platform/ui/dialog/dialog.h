#pragma once

// Dialogs built from templates: modal or modeless, with their controls found by id, the
// standard OK and Cancel handling, and Enter and Esc routed as commands.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog/dialog_template.h"
#include "platform/ui/dialog/dialog_units.h"
#include "platform/ui/window/color.h"
#include "platform/ui/window/window.h"

namespace ui {

class Control;

// A dialog. It is built from a template of the registry (by id) or from a template given
// directly; its controls are created from the template with pixel geometry converted from
// dialog units in the template's font, and belong to the dialog. After the controls exist the
// dialog gets msg::kInitDialog, whose default handling calls OnInitDialog.
//
// Enter sends the command of the default button (the button styled cs::kDefault, else
// id::kOk), Esc and the close box send id::kCancel; the default command handling calls OnOK
// and OnCancel, which end the dialog with id::kOk and id::kCancel. UI thread, except DoModal,
// which any thread may call (the run is carried to the UI thread and the caller waits for it).
// Not copyable.
class Dialog : public Window {
 public:
  explicit Dialog(int template_id, Window* parent = nullptr);
  Dialog(DialogTemplate indirect, Window* parent);
  ~Dialog() override;

  // Runs the dialog modally and returns the result handed to EndDialog; -1 when the template
  // is missing or names an unknown control type (last_error() tells which). The window is
  // destroyed when the run ends. An exception that work run from the run's loop lets out (a
  // handler, work handed to the UI thread, the idle processing) ends the run and is thrown from
  // here, after the window is gone (LoopExceptionCatch).
  int DoModal();
  // Creates the dialog modeless and shows it (unless the caller hides it); false on failure.
  bool CreateModeless();
  // Creates the dialog as a child inside `parent` at `origin` (the pages of sheets).
  bool CreateAsChild(Window* parent, Point origin);

  // Ends a modal run with `result` (also before the run has started: it then ends at once);
  // a modeless dialog is destroyed.
  void EndDialog(int result);
  bool IsModal() const;
  // Whether the modal run has begun (the dialog made, initialised and shown to the user) and
  // not ended yet; false while DoModal still builds it.
  bool IsModalRunning() const;
  int result() const;
  int template_id() const;
  const std::string& last_error() const;
  // Marks a dialog whose modal run its own work ends, with nothing for a user to answer (a wait
  // dialog that its worker closes): an observer such as a test's script lets it run. Set before
  // DoModal.
  void SetEndsByItself(bool ends);
  bool EndsByItself() const;

  // The template the dialog was built from (after creation).
  const DialogTemplate& dialog_template() const;
  DialogBaseUnits base_units() const;
  Rect MapDialogRect(const DluRect& rect) const;

  // Controls by id. The typed form answers null when the child is missing or of another type.
  template <typename T>
  T* GetControl(int id) const {
    return dynamic_cast<T*>(GetDlgItem(id));
  }
  std::string GetDlgItemText(int id) const;
  bool SetDlgItemText(int id, std::string_view text);
  // The text of the control as a decimal number; `ok` (when given) tells whether it was one.
  int GetDlgItemInt(int id, bool* ok = nullptr) const;
  bool SetDlgItemInt(int id, int value);
  bool CheckDlgButton(int id, int state);
  int IsDlgButtonChecked(int id) const;
  // Checks `id` and clears the other radio buttons with ids in [first, last].
  bool CheckRadioButton(int first, int last, int id);
  // The checked radio button with an id in [first, last], 0 when none.
  int GetCheckedRadioButton(int first, int last) const;
  bool EnableDlgItem(int id, bool enable);
  bool ShowDlgItem(int id, bool show);
  bool GotoDlgCtrl(int id);
  // Gives the focus to the first enabled, shown control with a tab stop, in creation order;
  // false when there is none.
  bool FocusFirstTabStop();
  void SetDefID(int id);
  int GetDefID() const;
  // Clicks the button with this id as a user would; false when there is no enabled, visible
  // button of that id.
  bool PressButton(int id);

  // The colours of a dialog drawn with ds::kThinBorder (frame) and of its ground (any dialog;
  // its texts then draw on it too). Either may be set before or after creation.
  void SetFrameColor(Color color);
  void SetBackgroundColor(Color color);

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  // The controls exist; returning true gives the focus to the first control with cs::kTabStop.
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  bool OnCommand(int id, int code, Window* control) override;
  void OnClose() override;

 private:
  struct State;
  bool Build(Window* parent, bool child);
  std::unique_ptr<State> state_;
};

}  // namespace ui
