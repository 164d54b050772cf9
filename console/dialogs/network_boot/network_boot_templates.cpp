#include "console/dialogs/network_boot/network_boot_templates.h"

#include <mutex>
#include <optional>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// The labels' texts are placeholders: the page sets them from the console's language.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="33806" width="198" height="174" font="MS Shell Dlg" size="8" caption="DHCP">
    <control type="static" id="3358" text="Name" x="7" y="8" width="49" height="8"/>
    <control type="groupbox" id="3356" text="Properties" x="7" y="25" width="184" height="51"/>
    <control type="static" id="3351" text="Property1" x="16" y="38" width="45" height="8"/>
    <control type="static" id="3352" text="Property2" x="16" y="57" width="39" height="8"/>
    <control type="checkbox" id="3361" text="Enable iSCSI boot" x="7" y="86" width="184" height="10" style="tabstop"/>
    <control type="groupbox" id="3357" text="Boot Path" x="7" y="100" width="184" height="60"/>
    <control type="static" id="3394" text="Interface" x="16" y="113" width="46" height="8"/>
    <control type="combobox" id="4032" x="64" y="110" width="119" height="30" style="tabstop dropdownlist"/>
    <control type="static" id="3359" text="Target" x="16" y="129" width="46" height="8"/>
    <control type="combobox" id="3348" x="64" y="126" width="119" height="30" style="tabstop dropdownlist"/>
    <control type="static" id="3395" text="LUN" x="16" y="145" width="46" height="8"/>
    <control type="combobox" id="3393" x="64" y="142" width="119" height="30" style="tabstop dropdownlist"/>
  </dialog>
  <dialog id="33807" width="198" height="174" font="MS Shell Dlg" size="8" caption="gPXE">
    <control type="static" id="3407" text="Server name" x="7" y="9" width="49" height="8"/>
    <control type="edit" id="3409" x="59" y="7" width="132" height="14" style="tabstop border"/>
    <control type="static" id="1072" text="Bootfile name" x="7" y="27" width="49" height="8"/>
    <control type="edit" id="3408" x="59" y="25" width="132" height="14" style="tabstop border"/>
  </dialog>
</dialogs>)";

}  // namespace

void RegisterNetworkBootTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "RegisterNetworkBootTemplates>>%s", error.c_str());
    }
  });
}

std::string NetworkBootTemplateCaption(int templateId) {
  RegisterNetworkBootTemplates();
  const std::optional<ui::DialogTemplate> found = ui::DialogTemplateRegistry::Instance().Find(templateId);
  return found ? found->caption : std::string();
}
