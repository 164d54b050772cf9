#include "console/services/notifications/notification_manager.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/console_notification_popup.h"
#include "console/services/notifications/popup_layout.h"
#include "console/services/notifications/task_dialog_ex.h"
#include "console/services/options/options_view.h"
#include "control_client/response.h"
#include "platform/os/resources.h"
#include "platform/ui/images/icon_resources.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/popup_renderer.h"
#include "platform/ui/markup/types.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace {

// The two-character sequences "\n" and "\r" of a text written in a language file or a
// description, as the line breaks they stand for.
std::string WithLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
      out += text[i + 1] == 'n' ? '\n' : '\r';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The bytes of one of the console's icon resources; empty when it carries none.
std::span<const uint8_t> IconBytes(unsigned icon) {
  const std::optional<std::string_view> bytes = os::FindOwnResource(ui::kPngResourceType, icon);
  if (!bytes) return {};
  return {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()};
}

// The result a verification button stands for: a common-button bit, or an identifier as it is.
int VerificationButtonResult(int button) {
  switch (button) {
    case 1: case 2: case 4: case 8: case 16:
      return ui::CommonButtonResult(static_cast<uint32_t>(button));
    default:
      return button;
  }
}

ui::TaskDialogIcon FooterIcon(int kind) {
  switch (kind) {
    case notification_kind::kError:
    case notification_kind::kErrorAlternate:
      return ui::TaskDialogIcon::kError;
    case notification_kind::kWarning:
      return ui::TaskDialogIcon::kWarning;
    case notification_kind::kInformation:
      return ui::TaskDialogIcon::kInformation;
    default:
      return ui::TaskDialogIcon::kNone;
  }
}

// The window that has the keyboard focus, searched from the top-level windows down.
ui::WindowHandle FocusedWindow(const std::vector<ui::Window*>& windows) {
  for (ui::Window* window : windows) {
    if (window->HasFocus()) return window->handle();
    if (const ui::WindowHandle child = FocusedWindow(window->Children()); child != 0) return child;
  }
  return 0;
}

constexpr int kOptionLinkItem = -2;

TaskDialogRequest MakeRequest(const std::string& title, const std::string& mainText,
                              const std::string& details, int buttons, int icon, ui::Window* parent) {
  TaskDialogRequest request;
  request.title = title;
  request.mainText = mainText;
  request.details = details;
  request.commonButtons = buttons;
  request.mainIcon = icon;
  request.parent = parent;
  return request;
}

}  // namespace

NotificationManager::NotificationManager(Environment environment)
    : environment_(std::move(environment)) {}

NotificationManager::~NotificationManager() {
  // A pop-up deletes itself once closed; close the ones still open so none outlives the manager.
  const std::vector<ConsoleNotificationPoupControl*> open = std::move(popups_);
  popups_.clear();
  for (ConsoleNotificationPoupControl* popup : open) {
    popup->SetClosedHandler(nullptr);
    if (popup->IsCreated()) {
      popup->Send(ui::msg::kClose);
    } else {
      delete popup;
    }
  }
}

std::string NotificationManager::Text(const char* key) const {
  const LocalizationManager* texts = Texts();
  return texts != nullptr ? texts->GetText(key) : std::string(" * ") + key;
}

void NotificationManager::SetMainIcon(CTaskDialogEx& dialog, int kind) const {
  const unsigned icon = MainIconResource(kind);
  if (icon == 0) return;
  const std::span<const uint8_t> bytes = IconBytes(icon);
  if (!bytes.empty()) dialog.SetMainIconImage(bytes);
}

int NotificationManager::ShowTaskDialog(TaskDialogRequest& request) {
  const ui::WindowHandle focus = FocusedWindow(ui::Window::TopLevelWindows());
  SharedPtr<CTaskDialogEx> dialog(new CTaskDialogEx(request.parent != nullptr ? request.parent : mainWindow_));
  SetMainIcon(*dialog, request.mainIcon);
  dialog->SetTitle(request.title.empty() ? Text("IDS_APP_TITLE") : request.title);
  dialog->SetCommonButtons(request.commonButtons != -1 ? static_cast<uint32_t>(request.commonButtons) : 0);

  const bool radio = request.radioSelection >= 1;
  for (int i = 0; i < 3; ++i) {
    const std::string& text = request.buttonTexts[i];
    if (text.empty()) continue;
    if (radio) {
      dialog->AddRadioButton(kFirstOwnButton + i, text);
    } else {
      dialog->AddButton(kFirstOwnButton + i, text);
    }
  }
  if (radio) dialog->SetDefaultRadioButton(request.radioSelection);

  const std::string mainText = WithLineBreaks(request.mainText);
  if (!request.content.empty()) dialog->SetContent(request.content);
  if (!mainText.empty()) {
    if (!request.content.empty()) {
      dialog->SetMainInstruction(mainText);
    } else {
      dialog->SetContent(mainText);
    }
  }
  dialog->SetExpandedInformation(WithLineBreaks(request.details));
  if (!request.footer.empty()) {
    dialog->SetFooter(request.footer);
    const std::span<const uint8_t> questionIcon =
        request.footerIcon == notification_kind::kQuestion ? IconBytes(MainIconResource(request.footerIcon))
                                                           : std::span<const uint8_t>();
    if (!questionIcon.empty()) {
      dialog->SetFooterIconImage(questionIcon);
    } else {
      dialog->SetFooterIcon(FooterIcon(request.footerIcon));
    }
  }
  dialog->EnableHyperlinks(request.hyperlinks);

  const bool checkBox = !request.verificationText.empty();
  if (checkBox) {
    dialog->SetVerificationText(request.verificationText);
    dialog->SetVerificationChecked(request.checkBoxState);
  }
  if (request.verificationButton != -1) {
    dialog->SetVerificationButton(VerificationButtonResult(request.verificationButton));
  }
  dialog->SetDefaultButton(request.defaultButton);
  dialog->SetCountdown(request.timeout, request.defaultButton);

  currentDialog_ = dialog;
  const int result = dialog->DoModal();
  currentDialog_ = SharedPtr<CTaskDialogEx>();

  if (checkBox) request.checkBoxState = dialog->verification_checked();
  if (radio) request.radioSelection = dialog->selected_radio();
  if (focus != 0 && ui::Window::IsWindow(focus)) {
    if (ui::Window* window = ui::Window::FromHandle(focus)) window->SetFocus();
  }
  return result;
}

int NotificationManager::ShowMessage(const std::string& title, const std::string& mainText,
                                     const std::string& details, int buttons, int icon,
                                     ui::Window* parent, const std::string& button1,
                                     const std::string& button2, const std::string& button3,
                                     bool hyperlinks) {
  TaskDialogRequest request = MakeRequest(title, mainText, details, buttons, icon, parent);
  request.buttonTexts = {button1, button2, button3};
  request.hyperlinks = hyperlinks;
  return ShowTaskDialog(request);
}

void NotificationManager::ShowWarning(const std::string& title, const std::string& mainText,
                                      const std::string& details) {
  ShowMessage(title, mainText, details, 1, notification_kind::kWarning, nullptr, "", "", "", false);
}

void NotificationManager::ShowWarningWithCheckBox(const std::string& title, const std::string& mainText,
                                                  const std::string& verificationText,
                                                  bool& checkBoxState, ui::Window* parent) {
  ShowWithCheckBox(title, mainText, "", 1, notification_kind::kWarning, verificationText,
                   checkBoxState, parent);
}

int NotificationManager::ShowError(const std::string& title, const std::string& mainText,
                                   ui::Window* parent) {
  return ShowMessage(title, mainText, "", 1, notification_kind::kError, parent, "", "", "", false);
}

void NotificationManager::ShowErrorEx(const std::string& title, const std::string& mainText,
                                      const std::string& details, bool hyperlinks, ui::Window* parent) {
  ShowMessage(title, mainText, details, 1, notification_kind::kError, parent, "", "", "", hyperlinks);
}

int NotificationManager::ShowErrorWithButtons(const std::string& title, const std::string& mainText,
                                              const std::string& button1, const std::string& button2,
                                              ui::Window* parent) {
  return ShowMessage(title, mainText, "", -1, notification_kind::kError, parent, button1, button2,
                     "", false);
}

void NotificationManager::ShowInformation(const std::string& title, const std::string& mainText,
                                          ui::Window* parent) {
  ShowMessage(title, mainText, "", 1, notification_kind::kInformation, parent, "", "", "", false);
}

int NotificationManager::ShowWarningWithButtons(const std::string& title, const std::string& mainText,
                                                const std::string& details, const std::string& button1,
                                                const std::string& button2, const std::string& button3,
                                                ui::Window* parent) {
  return ShowMessage(title, mainText, details, -1, notification_kind::kWarning, parent, button1,
                     button2, button3, false);
}

int NotificationManager::ShowInformationWithButtons(const std::string& title,
                                                    const std::string& mainText,
                                                    const std::string& details,
                                                    const std::string& button1,
                                                    const std::string& button2,
                                                    const std::string& button3, ui::Window* parent) {
  return ShowMessage(title, mainText, details, -1, notification_kind::kInformation, parent, button1,
                     button2, button3, false);
}

int NotificationManager::AskWithButtons(const std::string& title, const std::string& mainText,
                                        const std::string& details, const std::string& button1,
                                        const std::string& button2, const std::string& button3,
                                        ui::Window* parent) {
  return ShowMessage(title, mainText, details, -1, notification_kind::kQuestion, parent, button1,
                     button2, button3, false);
}

int NotificationManager::AskYesNo(const std::string& title, const std::string& mainText,
                                  ui::Window* parent) {
  return ShowMessage(title, mainText, "", 2 | 4, notification_kind::kQuestion, parent, "", "", "", false);
}

int NotificationManager::AskYesNoError(const std::string& title, const std::string& mainText,
                                       ui::Window* parent) {
  return ShowMessage(title, mainText, "", 2 | 4, notification_kind::kError, parent, "", "", "", false);
}

int NotificationManager::AskYesNoEx(const std::string& title, const std::string& mainText,
                                    const std::string& details, ui::Window* parent) {
  return ShowMessage(title, mainText, details, 2 | 4, notification_kind::kInformation, parent, "",
                     "", "", false);
}

int NotificationManager::AskYesNoWithCheckBox(const std::string& title, const std::string& mainText,
                                              const std::string& details,
                                              const std::string& verificationText,
                                              bool& checkBoxState, ui::Window* parent) {
  return ShowWithCheckBox(title, mainText, details, 2 | 4, notification_kind::kWarning,
                          verificationText, checkBoxState, parent);
}

int NotificationManager::AskYesNoErrorWithCheckBox(const std::string& title,
                                                   const std::string& mainText,
                                                   const std::string& verificationText,
                                                   bool& checkBoxState, ui::Window* parent) {
  return ShowWithCheckBox(title, mainText, "", 2 | 4, notification_kind::kError, verificationText,
                          checkBoxState, parent);
}

int NotificationManager::AskYesNoWithChoice(const std::string& title, const std::string& mainText,
                                            ui::Window* parent, int /*unused*/,
                                            const std::string& radio1, const std::string& radio2,
                                            int& selection) {
  return ShowWithRadioButtons(title, mainText, "", 2 | 4, notification_kind::kQuestion, parent,
                              radio1, radio2, selection);
}

int NotificationManager::ShowWithRadioButtons(const std::string& title, const std::string& mainText,
                                              const std::string& details, int buttons, int icon,
                                              ui::Window* parent, const std::string& radio1,
                                              const std::string& radio2, int& selection) {
  TaskDialogRequest request = MakeRequest(title, mainText, details, buttons, icon, parent);
  request.buttonTexts = {radio1, radio2, ""};
  // Radio buttons are on whenever a selection is asked for; none selected reads as the first.
  request.radioSelection = selection >= 1 ? selection : kFirstOwnButton;
  const int result = ShowTaskDialog(request);
  selection = request.radioSelection;
  return result;
}

int NotificationManager::ShowWithCheckBox(const std::string& title, const std::string& mainText,
                                          const std::string& details, int buttons, int icon,
                                          const std::string& verificationText, bool& checkBoxState,
                                          ui::Window* parent) {
  TaskDialogRequest request = MakeRequest(title, mainText, details, buttons, icon, parent);
  return ShowWithCheckBoxState(request, verificationText, checkBoxState);
}

int NotificationManager::ShowWithCheckBoxState(TaskDialogRequest& request,
                                               const std::string& verificationText,
                                               bool& checkBoxState) {
  request.verificationText = verificationText;
  request.checkBoxState = checkBoxState;
  const int result = ShowTaskDialog(request);
  checkBoxState = request.checkBoxState;
  return result;
}

int NotificationManager::ShowWithVerification(const std::string& title, const std::string& mainText,
                                              const std::string& content, const std::string& footer,
                                              int footerIcon, const std::string& verificationText,
                                              bool& checkBoxState, int verificationButton,
                                              ui::Window* parent) {
  // Yes is the request's default set of common buttons.
  TaskDialogRequest request = MakeRequest(title, mainText, "", TaskDialogRequest().commonButtons,
                                          notification_kind::kError, parent);
  request.content = content;
  request.footer = footer;
  request.footerIcon = footerIcon;
  request.verificationButton = verificationButton;
  return ShowWithCheckBoxState(request, verificationText, checkBoxState);
}

int NotificationManager::ConfirmWithVerification(const std::string& title, const std::string& mainText,
                                                 const std::string& content, const std::string& footer,
                                                 int footerIcon, const std::string& verificationText,
                                                 bool& checkBoxState, ui::Window* parent) {
  return ShowWithVerification(title, mainText, content, footer, footerIcon, verificationText,
                              checkBoxState, 2, parent);
}

int NotificationManager::ShowWithOption(const std::string& title, const std::string& mainText,
                                        const std::string& content, const std::string& footer,
                                        int footerIcon, const std::string& verificationText,
                                        bool& checkBoxState, ui::Window* parent) {
  return ShowWithVerification(title, mainText, content, footer, footerIcon, verificationText,
                              checkBoxState, -1, parent);
}

int NotificationManager::AskYesNoCancelCustom(const std::string& title, const std::string& mainText,
                                              const std::string& yesText, const std::string& noText,
                                              const std::string& cancelText, ui::Window* parent) {
  return ShowMessage(title, mainText, "", -1, notification_kind::kQuestion, parent,
                     yesText.empty() ? Text("IDS_DLG_BUTTON_YES") : yesText,
                     noText.empty() ? Text("IDS_DLG_BUTTON_NO") : noText,
                     cancelText.empty() ? Text("IDS_DLG_BUTTON_CANCEL") : cancelText, false);
}

int NotificationManager::ConfirmDelete(const std::string& title, const std::string& mainText,
                                       const std::string& details, ui::Window* parent) {
  return ShowMessage(title, mainText, details, -1, notification_kind::kQuestion, parent,
                     Text("IDS_DLG_BUTTON_DELETE"), Text("IDS_DLG_EDIT_REMOVE_DIALOG_NO"),
                     Text("IDS_DLG_BUTTON_CANCEL"), false);
}

int NotificationManager::AskContinueCancel(const std::string& title, const std::string& mainText,
                                           const std::string& details, ui::Window* parent) {
  return ShowMessage(title, mainText, details, -1, notification_kind::kInformation, parent,
                     Text("IDS_DLG_BUTTON_CANCEL"), Text("IDS_DLG_BUTTON_CONTINUE"), "", false);
}

int NotificationManager::ShowRetry(const std::string& title, const std::string& mainText,
                                   int timeoutSeconds, const std::string& retryText,
                                   ui::Window* parent) {
  TaskDialogRequest request = MakeRequest(title, mainText, "", 32, notification_kind::kError, parent);
  request.buttonTexts[0] = retryText.empty() ? Text("IDS_ERR_MSG_RETRY_BUTTON_CAPTION") : retryText;
  request.defaultButton = kFirstOwnButton;
  request.timeout = timeoutSeconds;
  return ShowTaskDialog(request);
}

std::string NotificationManager::LocalisedStatus(const std::string& key,
                                                 const std::string& fallback) const {
  std::string text;
  const LocalizationManager* texts = Texts();
  if (!key.empty() && texts != nullptr && texts->Translate(key, text)) {
    return text;
  }
  return fallback;
}

void NotificationManager::ShowServerCommandError(const SharedPtr<CLVResponse>& response) {
  if (response.Get() == nullptr) return;
  const CLVResponse& reply = *response;
  const std::string title = Text("IDS_MESSAGE_ERROR_EXECUTING_SERVER_COMMAND_TITLE");
  const std::string extendedStatus = LocalisedStatus(
      std::string(CLVResponse::VsaStatusMessageKey(reply.GetExtCode())), reply.GetExtDescription());
  const LocalizationManager* texts = Texts();
  const std::string details =
      texts != nullptr
          ? texts->FormatText("IDS_MESSAGE_ERROR_EXECUTING_SERVER_COMMAND_EXTENDED",
                                           extendedStatus, reply.GetExtDescription())
          : extendedStatus + "\n" + reply.GetExtDescription();
  const std::string mainText =
      LocalisedStatus(std::string(CLVResponse::StatusMessageKey(reply.GetCode())), reply.GetDescription());
  ShowErrorEx(title, mainText, details, false, nullptr);
}

int NotificationManager::ShowPopup(const std::string& text, int type, int displayMs) {
  ui::markup::InstallPopupMarkupRenderer();
  // The pop-up deletes itself once its window has closed, telling this manager first.
  auto* popup = new ConsoleNotificationPoupControl();
  popup->SetShowDelay(displayMs > 0 ? static_cast<uint32_t>(displayMs) : 0);
  popup->SetClosedHandler([this](ConsoleNotificationPoupControl* closed) { RemovePopup(closed); });

  if (anchorX_ != -1 || anchorY_ != -1) popup->SetCorner({anchorX_, anchorY_});
  std::vector<PopupFrame> open;
  for (ConsoleNotificationPoupControl* other : popups_) {
    open.push_back({other->GetCorner(), other->GetPopupSize()});
  }
  popup->SetCorner(PlacePopup(popup->GetCorner(), popup->GetPopupSize(), open));

  BuildPopupContent(*popup, text, type);
  popup->Show(mainWindow_);
  popups_.push_back(popup);
  return static_cast<int>(popups_.size()) - 1;
}

void NotificationManager::BuildPopupContent(ConsoleNotificationPoupControl& popup,
                                            const std::string& text, int type) {
  const PopupLook look = PopupLookOfType(type);
  popup.RemoveAllItems();
  ui::PopupItem content;
  content.rect = {0, 0, 600, 50};
  const auto messageHeight = [&](const std::string& message) {
    return ui::markup::MeasureMarkup(PopupMessageMarkup(environment_.fontName, message), 529, ui::markup::kInfinite)
        .height;
  };
  const std::string shown = FitPopupMessage(text, kMaxPopupMessageHeight, messageHeight);
  const int boxHeight = PopupBoxHeight(messageHeight(shown), look.optionLink);
  content.markup = PopupContentMarkup(boxHeight, look, environment_.fontName, Text("IDS_APP_TITLE"), shown);
  content.image_id = -1;
  popup.AddItem(content);
  if (look.icon != 0) {
    const std::span<const uint8_t> icon = IconBytes(look.icon);
    if (!icon.empty()) popup.AddImage(static_cast<int>(look.icon), icon);
  }
  popup.FitItemToContent(0);
  const ui::Rect first = popup.GetItem(0).rect;

  if (look.optionLink) {
    ui::PopupItem link;
    link.id = kOptionLinkItem;
    link.caption = Text("IDS_HOST_CFG_PAGE_EVENT_POPUP_OPTION");
    link.hyperlink = true;
    link.alignment = ui::popup_align::kRight | ui::popup_align::kBottom;
    link.rect = {0, boxHeight - 17, first.right - 10, boxHeight};
    const int index = popup.AddItem(link);
    popup.FitItemToContent(index);
  }
  popup.SetPopupSize({first.Width(), first.Height()});
}

void NotificationManager::SetPopupAnchor(int x, int y) {
  anchorX_ = x;
  anchorY_ = y;
}

void NotificationManager::RemovePopup(ConsoleNotificationPoupControl* popup) {
  popups_.erase(std::remove(popups_.begin(), popups_.end(), popup), popups_.end());
}

namespace {
std::unique_ptr<NotificationManager>& ConsoleManager() {
  static std::unique_ptr<NotificationManager> manager;
  return manager;
}
}  // namespace

NotificationManager& GetNotificationManager() {
  std::unique_ptr<NotificationManager>& manager = ConsoleManager();
  if (!manager) {
    manager = std::make_unique<NotificationManager>(NotificationManager::Environment{
        [] { return &GetLocalizationManager(); }, GetConfigurationManager().GetViewOptions().GetFontName()});
  }
  return *manager;
}

void DestroyNotificationManager() { ConsoleManager().reset(); }
