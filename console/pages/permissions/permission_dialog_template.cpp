/*
 * Holds the permission dialog's layout as XML and loads it into the dialog template registry once
 * per process. The dialog finds its controls by number, so the ids here have to match the
 * constants in PermissionDialog; a control whose id differs would get no text and give no entry.
 * The secrets and their confirmations carry the password style, which keeps them hidden.
 */
#include "console/pages/permissions/permission_dialog_template.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// The captions are placeholders: the dialog sets its texts from the console's language when it
// opens.
constexpr const char* kTemplate = R"(<dialogs>
  <dialog id="264" width="288" height="205" font="MS Shell Dlg" size="8" caption="Permission">
    <control type="groupbox" id="1050" text="CHAP" x="7" y="7" width="274" height="168"/>
    <control type="static" id="1052" text="Name" x="16" y="22" width="80" height="8"/>
    <control type="edit" id="1028" x="100" y="20" width="170" height="14" style="tabstop"/>
    <control type="static" id="1054" text="Secret" x="16" y="40" width="80" height="8"/>
    <control type="edit" id="1030" x="100" y="38" width="170" height="14" style="tabstop password"/>
    <control type="static" id="1062" text="Confirm" x="16" y="58" width="80" height="8"/>
    <control type="edit" id="1042" x="100" y="56" width="170" height="14" style="tabstop password"/>
    <control type="checkbox" id="1047" text="Mutual" x="16" y="80" width="250" height="10" style="tabstop"/>
    <control type="static" id="1055" text="Name" x="16" y="100" width="80" height="8"/>
    <control type="edit" id="1033" x="100" y="98" width="170" height="14" style="tabstop"/>
    <control type="static" id="1058" text="Secret" x="16" y="118" width="80" height="8"/>
    <control type="edit" id="1036" x="100" y="116" width="170" height="14" style="tabstop password"/>
    <control type="static" id="1065" text="Confirm" x="16" y="136" width="80" height="8"/>
    <control type="edit" id="1046" x="100" y="134" width="170" height="14" style="tabstop password"/>
    <control type="button" id="1" text="OK" x="177" y="184" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="231" y="184" width="50" height="14" style="tabstop"/>
  </dialog>
</dialogs>)";

}  // namespace

void RegisterPermissionDialogTemplate() {
  static std::once_flag once;
  // Callers arriving together wait until the first load has ended, so none goes on to build a
  // dialog before the template is there.
  std::call_once(once, [] {
    std::string error;
    // A failed load is logged and not thrown, so call_once counts it as done and later calls do
    // not try again.
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplate, &error)) {
      GetLogManager().LogError(0, "RegisterPermissionDialogTemplate>>%s", error.c_str());
    }
  });
}
