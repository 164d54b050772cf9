#include "console/dialogs/replication/replication_dialog_templates.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// Captions and texts are placeholders: each dialog sets them from the console's language.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="4101" width="260" height="82" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="1001" x="7" y="7" width="246" height="26"/>
    <control type="combobox" id="1002" x="7" y="38" width="246" height="80" style="tabstop dropdownlist"/>
    <control type="button" id="1" text="OK" x="149" y="62" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="203" y="62" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="4102" width="320" height="170" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="1001" x="7" y="7" width="306" height="10"/>
    <control type="listview" id="1003" x="7" y="20" width="306" height="124" style="tabstop fullrowselect border"/>
    <control type="button" id="2" text="Close" x="263" y="150" width="50" height="14" style="tabstop default"/>
  </dialog>
  <dialog id="4103" width="320" height="170" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="1001" x="7" y="7" width="306" height="10"/>
    <control type="listview" id="1003" x="7" y="20" width="306" height="124" style="tabstop fullrowselect border"/>
    <control type="button" id="2" text="Close" x="263" y="150" width="50" height="14" style="tabstop default"/>
  </dialog>
</dialogs>)";

}  // namespace

void RegisterReplicationDialogTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "RegisterReplicationDialogTemplates>>%s", error.c_str());
    }
  });
}
