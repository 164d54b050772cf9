#include "provider_config/smis_configurator/about_dialog.h"

#include "platform/ui/controls/picture.h"
#include "platform/ui/images/theme_icons.h"
#include "provider_config/smis_configurator/dialog_templates.h"

namespace {

constexpr int kAboutIconSize = 32;

}  // namespace

ui::Image ConfiguratorIcon(int size) { return ui::ThemeIcon("preferences-system", size); }

CAboutDlg::CAboutDlg(ui::Window* parent) : ui::Dialog(kAboutDialogId, parent) {}

bool CAboutDlg::OnInitDialog() {
  const bool result = ui::Dialog::OnInitDialog();
  if (auto* icon = GetControl<ui::Picture>(kAboutIconId)) icon->SetImage(ConfiguratorIcon(kAboutIconSize));
  return result;
}
