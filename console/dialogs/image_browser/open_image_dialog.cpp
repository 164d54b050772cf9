#include "console/dialogs/image_browser/open_image_dialog.h"

#include <mutex>
#include <utility>

#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

constexpr int kPathLabel = 1302;

// Captions are placeholders: the dialog takes its texts from the console's language.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="1300" width="280" height="62" font="MS Shell Dlg" size="8" caption="Browse">
    <control type="static" id="1302" text="Path" x="7" y="9" width="60" height="8"/>
    <control type="edit" id="1301" x="70" y="7" width="203" height="14" style="tabstop"/>
    <control type="button" id="1" text="OK" x="164" y="41" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="223" y="41" width="50" height="14" style="tabstop"/>
  </dialog>
</dialogs>)";

int RegisteredTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "COpenImageDialog>>%s", error.c_str());
    }
  });
  return COpenImageDialog::kTemplateId;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

COpenImageDialog::COpenImageDialog(const OpenImageDialogParameters& parameters, unsigned channel)
    : ui::Dialog(RegisteredTemplate(), parameters.parent),
      parameters_(parameters),
      channel_(channel) {}

COpenImageDialog::~COpenImageDialog() = default;

bool COpenImageDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  Localize();
  SetDlgItemText(kPathEdit, kRoot);
  GotoDlgCtrl(kPathEdit);
  return false;
}

void COpenImageDialog::Localize() {
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText("IDS_HOST_CFG_PAGE_ADV_CFG_PROP_STORAGE_POOL_PATH_CAPTION"));
  SetDlgItemText(kPathLabel, texts.GetText("IDS_HOST_CFG_PAGE_ADV_CFG_PROP_STORAGE_POOL_PATH"));
}

void COpenImageDialog::OnOK() {
  selectedPath_ = Trimmed(GetDlgItemText(kPathEdit));
  ui::Dialog::OnOK();
}
