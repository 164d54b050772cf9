#include "console/pages/controls/console_context_help_btn.h"

#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/system/system_info.h"
#include "platform/ui/dialog/caption_help_button.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/wizard/property_sheet.h"

ConsoleContextHelpBtn::ConsoleContextHelpBtn(int help_button_id, bool only_with_modern_style)
    : help_button_id_(help_button_id) {
  if (only_with_modern_style &&
      (!IsComCtl32V61OrLater() || !GetConfigurationManager().GetViewOptions().IsWizardAeroStyleAllowed())) {
    state_ = State::kDisabled;
  }
}

void ConsoleContextHelpBtn::Install(ui::Dialog& dialog) {
  if (state_ != State::kReady) return;
  // Wizard sheets draw their own caption button; any other dialog gets the layer's. Without a
  // caption button the dialog's own Help button stays the way to help.
  auto* sheet = dynamic_cast<ui::PropertySheet*>(&dialog);
  const bool attached =
      sheet != nullptr ? sheet->AttachCaptionHelpButton() : ui::AttachCaptionHelpButton(dialog, help_button_id_);
  if (!attached) {
    state_ = State::kDisabled;
    return;
  }
  state_ = State::kInstalled;
  if (ui::Window* help = dialog.GetDlgItem(help_button_id_)) help->Show(false);
}
