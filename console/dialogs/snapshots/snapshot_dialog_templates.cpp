#include "console/dialogs/snapshots/snapshot_dialog_templates.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// Captions and texts are placeholders: each dialog sets them from the console's language.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="4104" width="300" height="80" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="1001" x="7" y="7" width="286" height="10"/>
    <control type="static" id="1004" x="7" y="24" width="286" height="26"/>
    <control type="button" id="2" text="Close" x="243" y="60" width="50" height="14" style="tabstop default"/>
  </dialog>
  <dialog id="4105" width="260" height="110" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="1005" text="Name" x="7" y="9" width="60" height="8"/>
    <control type="edit" id="1006" x="70" y="7" width="183" height="14" style="tabstop"/>
    <control type="static" id="1007" text="Description" x="7" y="29" width="60" height="8"/>
    <control type="edit" id="1008" x="70" y="27" width="183" height="50" style="tabstop multiline"/>
    <control type="button" id="1" text="OK" x="149" y="90" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="203" y="90" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="4106" width="260" height="60" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="1001" x="7" y="7" width="246" height="10"/>
    <control type="static" id="1004" x="7" y="22" width="246" height="10"/>
    <control type="button" id="2" text="Close" x="203" y="40" width="50" height="14" style="tabstop default"/>
  </dialog>
</dialogs>)";

}  // namespace

void RegisterSnapshotDialogTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "RegisterSnapshotDialogTemplates>>%s", error.c_str());
    }
  });
}
