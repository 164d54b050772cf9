/*
 * Holds the layouts of the replication dialogs as one XML text and loads them into the
 * process-wide template registry on the first call. A dialog is then created by its template's id,
 * so registration has to come before the dialog's base class is constructed. The ids in the XML
 * must agree with the constants in the header and in the dialog classes, which find their controls
 * by them.
 */
#include "console/dialogs/replication/replication_dialog_templates.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// Captions and texts are placeholders: each dialog sets them from the console's language.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="33840" width="260" height="82" font="MS Shell Dlg" size="8" caption="">
    <control type="picture" id="33841" x="7" y="7" width="21" height="20"/>
    <control type="static" id="33842" x="35" y="7" width="218" height="26"/>
    <control type="combobox" id="3347" x="35" y="38" width="218" height="80" style="tabstop dropdownlist sort"/>
    <control type="button" id="1" text="OK" x="149" y="62" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="203" y="62" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="33832" width="501" height="350" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="33834" x="1" y="182" width="498" height="141"/>
    <control type="button" id="33835" text="Close" x="447" y="329" width="50" height="14" style="tabstop default"/>
    <control type="button" id="33836" text="Help" x="394" y="329" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="33952" width="501" height="350" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="33825" x="0" y="0" width="500" height="321"/>
    <control type="button" id="2" text="Close" x="444" y="329" width="50" height="14" style="tabstop default"/>
  </dialog>
  <dialog id="33942" width="161" height="78" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="33928" x="7" y="7" width="90" height="8"/>
    <control type="ipaddress" id="3371" x="7" y="17" width="90" height="14" style="tabstop"/>
    <control type="static" id="33929" x="104" y="7" width="50" height="8"/>
    <control type="edit" id="33930" x="104" y="17" width="50" height="14" style="tabstop number"/>
    <control type="checkbox" id="3338" x="7" y="38" width="147" height="10" style="tabstop"/>
    <control type="button" id="1" text="OK" x="50" y="57" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="104" y="57" width="50" height="14" style="tabstop"/>
  </dialog>
</dialogs>)";

}  // namespace

// Cheap to call again: after the first completed run call_once returns at once, and threads that
// arrive during that run wait until it has ended.
void RegisterReplicationDialogTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    // A failed load is only logged. The function still returns normally, which counts as done for
    // call_once, so later calls do not try again and the caller is not told.
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "RegisterReplicationDialogTemplates>>%s", error.c_str());
    }
  });
}
