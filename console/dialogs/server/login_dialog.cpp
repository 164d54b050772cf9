#include "console/dialogs/server/login_dialog.h"


#include "console/dialogs/server/server_dialog_templates.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/controls/picture.h"

namespace {

constexpr int kIcon = 1047;
constexpr unsigned kIconId = 202;
constexpr int kDescription = 1048;
constexpr int kUserLabel = 1051;
constexpr int kPasswordLabel = 1053;
constexpr int kUserEdit = 1090;
constexpr int kPasswordEdit = 1092;
constexpr int kSavePassword = 3361;
// What moves down when the description needs more room.
constexpr int kMovedControls[] = {kUserEdit, kPasswordLabel, kUserLabel, kPasswordEdit, kSavePassword,
                                  ui::id::kOk, ui::id::kCancel};
constexpr int kDescriptionGap = 10;

std::string DescriptionMarkup(int width, const std::string& description) {
  return std::string("<StackPanel Width='")
      .append(std::to_string(width))
      .append("' Background='{x:Static SystemColors.ControlBrush}'><TextBlock TextWrapping='Wrap'>")
      .append(description)
      .append("</TextBlock></StackPanel>");
}

}  // namespace

LoginDialog::LoginDialog(std::string userName, std::string description, ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), parent),
      userName_(std::move(userName)),
      description_(std::move(description)) {}

LoginDialog::~LoginDialog() = default;

bool LoginDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  if (auto* icon = GetControl<ui::Picture>(kIcon)) icon->SetImage(LoadAppIcon(kIconId, 32, 32));
  PutValues();
  Localize();
  ui::Window* description = GetDlgItem(kDescription);
  ui::Window* userEdit = GetDlgItem(kUserEdit);
  if (description != nullptr && userEdit != nullptr) {
    const int overflow = description->GetRect().bottom - userEdit->GetRect().top;
    if (overflow > 0) {
      const int shift = overflow + kDescriptionGap;
      for (const int id : kMovedControls) {
        if (ui::Window* control = GetDlgItem(id)) {
          const ui::Rect rect = control->GetRect();
          control->Move(ui::Rect::FromSize(rect.left, rect.top + shift, rect.Width(), rect.Height()));
        }
      }
      const ui::Rect window = GetRect();
      Resize(window.Width(), window.Height() + shift);
    }
  }
  GotoDlgCtrl(kPasswordEdit);
  return false;
}

void LoginDialog::Localize() {
  LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText("IDS_DLG_LOGIN_TITLE"));
  if (auto* description = GetControl<MarkupStatic>(kDescription)) {
    const ui::Rect rect = description->GetRect();
    const std::string shown = description_.empty() ? texts.GetText("IDS_DLG_LOGIN_DESCRIPTION") : description_;
    description->SetMarkupText(DescriptionMarkup(rect.Width(), shown));
    const ui::Size needed = description->MeasureContent(rect.Width(), rect.Height());
    description->Move(ui::Rect::FromSize(rect.left, rect.top, needed.width, needed.height));
  }
  SetDlgItemText(kUserLabel, texts.GetText("IDS_DLG_LOGIN_USERNAME_LABEL"));
  SetDlgItemText(kPasswordLabel, texts.GetText("IDS_DLG_LOGIN_PASSWORD_LABEL"));
  SetDlgItemText(kSavePassword, texts.GetText("IDS_DLG_LOGIN_SAVE_PASSWORD"));
  SetDlgItemText(ui::id::kOk, texts.GetText("IDS_DLG_LOGIN_BNT_OK"));
  SetDlgItemText(ui::id::kCancel, texts.GetText("IDS_DLG_LOGIN_BNT_CANSEL"));
}

void LoginDialog::TakeValues() {
  userName_ = GetDlgItemText(kUserEdit);
  password_ = GetDlgItemText(kPasswordEdit);
  savePassword_ = IsDlgButtonChecked(kSavePassword) == 1 ? 1 : 0;
}

void LoginDialog::PutValues() {
  SetDlgItemText(kUserEdit, userName_);
  SetDlgItemText(kPasswordEdit, password_);
  CheckDlgButton(kSavePassword, savePassword_);
}

void LoginDialog::OnSavePassword() {
  TakeValues();
  if (savePassword_ != 1) return;
  LocalizationManager& texts = GetLocalizationManager();
  if (GetNotificationManager().AskYesNo(texts.GetText("IDS_APP_TITLE"), texts.GetText("IDS_MSG_ON_SAVE_PASSWORD"),
                                        this) == ui::id::kNo) {
    savePassword_ = 0;
    PutValues();
  }
}

bool LoginDialog::OnCommand(int id, int code, ui::Window* control) {
  if (id == kSavePassword && code == ui::cmd::kButtonClicked) {
    OnSavePassword();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

void LoginDialog::OnOK() {
  TakeValues();
  ui::Dialog::OnOK();
}
