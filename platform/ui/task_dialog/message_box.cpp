/*
 * Turns a message box type word into a configured task dialog, runs it modally and returns the
 * pressed button's id. ShowMessageBox reads three masked fields of the type, for buttons, icon and
 * default button, and sets up one MessageBoxDialog on the stack from them. Abort, Retry and Ignore
 * go in as added buttons because the common set has no Abort or Ignore; the other layouts use
 * common bits alone.
 */
#include "platform/ui/task_dialog/message_box.h"

#include <vector>

#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/window/messages.h"

namespace ui {

namespace {

// A message box answers Esc with OK when OK is all it offers.
class MessageBoxDialog : public TaskDialog {
 public:
  MessageBoxDialog(Window* owner, bool ok_only) : TaskDialog(owner), ok_only_(ok_only) {}
  int Run() {
    const int result = DoModal();
    // The OK box is cancellable, so Esc closes it with id::kCancel; that result becomes id::kOk
    // because the caller offered no Cancel.
    return ok_only_ && result == id::kCancel ? id::kOk : result;
  }

 private:
  bool ok_only_;
};

}  // namespace

int ShowMessageBox(Window* owner, std::string_view text, std::string_view caption, uint32_t type) {
  struct Layout {
    uint32_t common;
    std::vector<std::pair<int, const char*>> own;
    bool cancellable;
  };
  Layout layout;
  switch (type & mb::kButtonsMask) {
    case mb::kOkCancel: layout = {tdcb::kOk | tdcb::kCancel, {}, true}; break;
    case mb::kAbortRetryIgnore:
      layout = {0, {{id::kAbort, "Abort"}, {id::kRetry, "Retry"}, {id::kIgnore, "Ignore"}}, false};
      break;
    case mb::kYesNoCancel: layout = {tdcb::kYes | tdcb::kNo | tdcb::kCancel, {}, true}; break;
    case mb::kYesNo: layout = {tdcb::kYes | tdcb::kNo, {}, false}; break;
    case mb::kRetryCancel: layout = {tdcb::kRetry | tdcb::kCancel, {}, true}; break;
    default: layout = {tdcb::kOk, {}, true}; break;
  }
  const bool ok_only = (type & mb::kButtonsMask) == mb::kOk;
  MessageBoxDialog box(owner, ok_only);
  box.SetTitle(caption.empty() ? std::string_view("Error") : caption);
  box.SetContent(text);
  switch (type & mb::kIconMask) {
    case mb::kIconError: box.SetMainIcon(TaskDialogIcon::kError); break;
    case mb::kIconQuestion: box.SetMainIcon(TaskDialogIcon::kQuestion); break;
    case mb::kIconWarning: box.SetMainIcon(TaskDialogIcon::kWarning); break;
    case mb::kIconInformation: box.SetMainIcon(TaskDialogIcon::kInformation); break;
    default: break;
  }
  for (const auto& [button_id, text_of_button] : layout.own) box.AddButton(button_id, text_of_button);
  box.SetCommonButtons(layout.common);
  box.AllowCancellation(layout.cancellable);
  // The n-th button of the box is its default when asked for.
  std::vector<int> order;
  for (const auto& own : layout.own) order.push_back(own.first);
  // The ids run in the order the dialog lays out its common buttons, so index n is the n-th button
  // on screen. For kYesNoCancel with kDefaultButton2 the order is Yes, No, Cancel and wanted is 1,
  // which makes No the default.
  for (int result : {id::kOk, id::kYes, id::kNo, id::kRetry, id::kCancel}) {
    const uint32_t bits[] = {tdcb::kOk, tdcb::kYes, tdcb::kNo, tdcb::kRetry, tdcb::kCancel};
    for (uint32_t bit : bits) {
      if (CommonButtonResult(bit) == result && (layout.common & bit) != 0) order.push_back(result);
    }
  }
  const size_t wanted = (type & mb::kDefaultMask) == mb::kDefaultButton3 ? 2 : (type & mb::kDefaultMask) == mb::kDefaultButton2 ? 1 : 0;
  // Asking for the third button of a two-button box sets nothing, and DoModal then takes the first
  // button.
  if (wanted < order.size()) box.SetDefaultButton(order[wanted]);
  return box.Run();
}

}  // namespace ui
