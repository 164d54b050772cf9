#include "console/dialogs/network_boot/network_boot_templates.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// The labels' texts are placeholders: the page sets them from the console's language.
constexpr const char* kTemplates = R"(<dialogs>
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
