#include "provider_config/smis_configurator/dialog_templates.h"

#include "platform/ui/controls/control_style.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/window/messages.h"

void RegisterConfiguratorTemplates() {
  ui::DialogTemplate dialog;
  dialog.id = kConfiguratorDialogId;
  dialog.caption = "Lumivane SMI-S Agent Configurator";
  dialog.width = 321;
  dialog.height = 199;
  dialog.controls = {
      {"button", ui::id::kOk, "OK", {6, 174, 48, 16}, ui::cs::kDefault | ui::cs::kTabStop},
      {"button", ui::id::kCancel, "Cancel", {60, 174, 48, 16}, ui::cs::kTabStop},
      {"button", ui::id::kHelpCommand, "&Help", {264, 174, 48, 16}, ui::cs::kTabStop},
      {"static", kPlaceholderId, "", {6, 6, 306, 162}, ui::cs::kHidden},
  };
  ui::DialogTemplateRegistry::Instance().Add(dialog);

  ui::DialogTemplate about;
  about.id = kAboutDialogId;
  about.caption = "About Configurator";
  about.width = 235;
  about.height = 55;
  about.controls = {
      {"picture", -1, "", {12, 6, 21, 20}, 0},
      {"static", -1, "Lumivane SMI-S Agent Configurator Version 1.0", {42, 6, 119, 19}, 0},
      {"static", -1, "", {42, 30, 119, 8}, 0},
      {"button", ui::id::kOk, "OK", {178, 7, 50, 16}, ui::cs::kDefault | ui::cs::kTabStop},
  };
  ui::DialogTemplateRegistry::Instance().Add(about);
}
