#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/services/notifications/task_dialog_ex.h"
#include "console/services/notifications/task_dialog_request.h"
#include "foundation/memory/shared_ptr.h"

class CLVResponse;
class ConsoleNotificationPoupControl;
class LocalizationManager;

// The one message the rest of the console's foundation may show without knowing the manager.
class INotificationManager {
 public:
  virtual ~INotificationManager() = default;
  // A warning with an OK button, owned by the main window.
  virtual void ShowWarning(const std::string& title, const std::string& mainText,
                           const std::string& details) = 0;
};

// Every message, question and confirmation the console puts before the user, as task dialogs,
// and the pop-up notifications in the corner of the screen, which stack upwards without
// covering each other. Callers pass texts already translated; the texts this class names by
// message key it translates itself. Pop-up texts are plain texts: they are escaped before they
// enter the pop-up's markup.
//
// The dialog operations return the identifier of the button that closed the dialog: 1 OK,
// 2 Cancel (also Escape and the close box), 4 Retry, 6 Yes, 7 No, 8 Close, 30 to 32 for own
// buttons. A dialog that cannot be shown gives the UI layer's failure result.
//
// UI thread only; the manager takes no lock. Callers on other threads carry their call to the UI
// thread first. Made on first use by GetNotificationManager and destroyed at exit.
class NotificationManager : public INotificationManager {
 public:
  struct Environment {
    // The texts in use when a text is needed (null: none): the console's localisation manager
    // is replaced when it is made anew, so the manager never keeps one of its own.
    std::function<const LocalizationManager*()> texts;
    std::string fontName;  // of the pop-ups' text
  };

  explicit NotificationManager(Environment environment);
  ~NotificationManager() override;
  NotificationManager(const NotificationManager&) = delete;
  NotificationManager& operator=(const NotificationManager&) = delete;

  // The window that owns dialogs without a parent of their own and the pop-ups; may be null.
  void SetMainWindow(ui::Window* mainWindow) { mainWindow_ = mainWindow; }

  // Shows any request; the check box state and the radio selection are written back into it.
  int ShowTaskDialog(TaskDialogRequest& request);

  int ShowMessage(const std::string& title, const std::string& mainText, const std::string& details,
                  int buttons, int icon, ui::Window* parent, const std::string& button1,
                  const std::string& button2, const std::string& button3, bool hyperlinks);
  void ShowWarning(const std::string& title, const std::string& mainText,
                   const std::string& details) override;
  virtual void ShowWarningWithCheckBox(const std::string& title, const std::string& mainText,
                                       const std::string& verificationText, bool& checkBoxState,
                                       ui::Window* parent);
  int ShowError(const std::string& title, const std::string& mainText, ui::Window* parent);
  void ShowErrorEx(const std::string& title, const std::string& mainText, const std::string& details,
                   bool hyperlinks, ui::Window* parent);
  int ShowErrorWithButtons(const std::string& title, const std::string& mainText,
                           const std::string& button1, const std::string& button2, ui::Window* parent);
  void ShowInformation(const std::string& title, const std::string& mainText, ui::Window* parent);
  int ShowWarningWithButtons(const std::string& title, const std::string& mainText,
                             const std::string& details, const std::string& button1,
                             const std::string& button2, const std::string& button3,
                             ui::Window* parent);
  int ShowInformationWithButtons(const std::string& title, const std::string& mainText,
                                 const std::string& details, const std::string& button1,
                                 const std::string& button2, const std::string& button3,
                                 ui::Window* parent);
  int AskYesNo(const std::string& title, const std::string& mainText, ui::Window* parent);
  // A question with up to three own buttons (30, 31, 32; an empty text leaves that one out).
  int AskWithButtons(const std::string& title, const std::string& mainText,
                     const std::string& details, const std::string& button1,
                     const std::string& button2, const std::string& button3, ui::Window* parent);
  int AskYesNoError(const std::string& title, const std::string& mainText, ui::Window* parent);
  int AskYesNoEx(const std::string& title, const std::string& mainText, const std::string& details,
                 ui::Window* parent);
  int AskYesNoWithCheckBox(const std::string& title, const std::string& mainText,
                           const std::string& details, const std::string& verificationText,
                           bool& checkBoxState, ui::Window* parent);
  int AskYesNoErrorWithCheckBox(const std::string& title, const std::string& mainText,
                                const std::string& verificationText, bool& checkBoxState,
                                ui::Window* parent);
  // `unused` is taken and ignored, as callers pass it.
  int AskYesNoWithChoice(const std::string& title, const std::string& mainText, ui::Window* parent,
                         int unused, const std::string& radio1, const std::string& radio2,
                         int& selection);
  int ShowWithRadioButtons(const std::string& title, const std::string& mainText,
                           const std::string& details, int buttons, int icon, ui::Window* parent,
                           const std::string& radio1, const std::string& radio2, int& selection);
  int ShowWithCheckBox(const std::string& title, const std::string& mainText,
                       const std::string& details, int buttons, int icon,
                       const std::string& verificationText, bool& checkBoxState, ui::Window* parent);
  // Yes only, error icon, a footer with its icon.
  int ShowWithVerification(const std::string& title, const std::string& mainText,
                           const std::string& content, const std::string& footer, int footerIcon,
                           const std::string& verificationText, bool& checkBoxState,
                           int verificationButton, ui::Window* parent);
  // As ShowWithVerification with Yes disabled until the box is ticked.
  int ConfirmWithVerification(const std::string& title, const std::string& mainText,
                              const std::string& content, const std::string& footer, int footerIcon,
                              const std::string& verificationText, bool& checkBoxState,
                              ui::Window* parent);
  // As ShowWithVerification with the check box a plain option.
  int ShowWithOption(const std::string& title, const std::string& mainText,
                     const std::string& content, const std::string& footer, int footerIcon,
                     const std::string& verificationText, bool& checkBoxState, ui::Window* parent);
  // Own buttons 30, 31, 32; an empty text takes the translated "Yes", "No", "Cancel".
  int AskYesNoCancelCustom(const std::string& title, const std::string& mainText,
                           const std::string& yesText, const std::string& noText,
                           const std::string& cancelText, ui::Window* parent);
  // 30 remove, 31 detach and keep the devices, 32 cancel.
  int ConfirmDelete(const std::string& title, const std::string& mainText,
                    const std::string& details, ui::Window* parent);
  // 30 cancel, 31 continue.
  int AskContinueCancel(const std::string& title, const std::string& mainText,
                        const std::string& details, ui::Window* parent);
  // Own button 30 (`retryText`, or the translated "Retry") as the default, and Close. With a
  // time-out above 0 button 30 counts the seconds down and presses itself.
  int ShowRetry(const std::string& title, const std::string& mainText, int timeoutSeconds,
                const std::string& retryText, ui::Window* parent);
  // The error of a server command: its status message as the main text, the extended status
  // message and description as details.
  void ShowServerCommandError(const SharedPtr<CLVResponse>& response);

  // Shows a pop-up of `type` (0 error, 1 warning, 2 information; 4, 5, 6 the same for server
  // events) for `displayMs`; `text` is plain text. Returns its place in the list of open pop-ups.
  int ShowPopup(const std::string& text, int type, int displayMs);
  int ShowErrorPopup(const std::string& text, int displayMs) { return ShowPopup(text, 0, displayMs); }
  int ShowInformationPopup(const std::string& text, int displayMs) { return ShowPopup(text, 2, displayMs); }
  int ShowErrorEventPopup(const std::string& text, int displayMs) { return ShowPopup(text, 4, displayMs); }
  int ShowWarningEventPopup(const std::string& text, int displayMs) { return ShowPopup(text, 5, displayMs); }
  int ShowInformationEventPopup(const std::string& text, int displayMs) { return ShowPopup(text, 6, displayMs); }
  // Where the bottom-right corner of later pop-ups goes (-1, -1: the screen's corner).
  void SetPopupAnchor(int x, int y);
  // Drops a closed pop-up from the list; nothing when it is not there.
  void RemovePopup(ConsoleNotificationPoupControl* popup);
  const std::vector<ConsoleNotificationPoupControl*>& GetOpenPopups() const { return popups_; }
  // The dialog being shown, empty when none.
  SharedPtr<CTaskDialogEx> GetCurrentDialog() const { return currentDialog_; }

 private:
  const LocalizationManager* Texts() const { return environment_.texts ? environment_.texts() : nullptr; }
  std::string Text(const char* key) const;
  // Shows `request` with a check box of `verificationText` in `checkBoxState`, which receives
  // the box's final state.
  int ShowWithCheckBoxState(TaskDialogRequest& request, const std::string& verificationText,
                            bool& checkBoxState);
  // The main icon of a kind as the dialog shows it.
  void SetMainIcon(CTaskDialogEx& dialog, int kind) const;
  std::string LocalisedStatus(const std::string& key, const std::string& fallback) const;
  void BuildPopupContent(ConsoleNotificationPoupControl& popup, const std::string& text, int type);

  Environment environment_;
  ui::Window* mainWindow_ = nullptr;
  SharedPtr<CTaskDialogEx> currentDialog_;
  int anchorX_ = -1;
  int anchorY_ = -1;
  std::vector<ConsoleNotificationPoupControl*> popups_;
};

// The console's manager, made on first use over the console's texts and view options.
NotificationManager& GetNotificationManager();
// Destroys the console's manager at exit (closing its open pop-ups).
void DestroyNotificationManager();
