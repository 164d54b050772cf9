#include "provider_config/smis_configurator/dialog_templates.h"

#include <utility>
#include <vector>

#include "platform/ui/controls/control_style.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/window/messages.h"

namespace {

// A template in the dialog font "MS Shell Dlg" 8; sizes in dialog units.
void AddTemplate(int id, const char* caption, int width, int height, std::vector<ui::ControlTemplate> controls) {
  ui::DialogTemplate dialog;
  dialog.id = id;
  dialog.caption = caption;
  dialog.width = width;
  dialog.height = height;
  dialog.controls = std::move(controls);
  ui::DialogTemplateRegistry::Instance().Add(std::move(dialog));
}

}  // namespace

void RegisterConfiguratorTemplates() {
  constexpr uint32_t kButton = ui::cs::kTabStop;
  constexpr uint32_t kDefaultButton = ui::cs::kDefault | ui::cs::kTabStop;
  AddTemplate(kConfiguratorDialogId, "Lumivane SMI-S Agent Configurator", 321, 199,
              {
                  {"button", ui::id::kOk, "OK", {6, 174, 48, 16}, kDefaultButton},
                  {"button", ui::id::kCancel, "Cancel", {60, 174, 48, 16}, kButton},
                  {"button", ui::id::kHelpCommand, "&Help", {264, 174, 48, 16}, kButton},
                  {"static", kPlaceholderId, "", {6, 6, 306, 162}, ui::cs::kHidden},
              });
  AddTemplate(kAboutDialogId, "About Configurator", 235, 55,
              {
                  {"picture", kAboutIconId, "", {12, 6, 21, 20}, 0},
                  {"static", -1, "Lumivane SMI-S Agent Configurator Version 1.0", {42, 6, 119, 19}, 0},
                  {"static", -1, "", {42, 30, 119, 8}, 0},
                  {"button", ui::id::kOk, "OK", {178, 7, 50, 16}, kDefaultButton},
              });
}
