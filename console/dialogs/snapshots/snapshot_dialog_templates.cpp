/*
 * Makes the snapshot dialogs' layouts known to the dialog registry, once per process. The
 * templates are XML text held here, and the edit control type they name is registered just before
 * they are loaded. Dialog constructors call in before their base class looks up a template, so the
 * first dialog pays for the loading and later ones pass straight through.
 */
#include "console/dialogs/snapshots/snapshot_dialog_templates.h"

#include <mutex>
#include <string>

#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/services/log_manager.h"
#include "platform/ui/dialog/control_factory.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// Must stay equal to the type attribute of the two edits in the XML below, which spells it out
// again.
constexpr char kSnapshotEditType[] = "SnapshotDialogs.Edit";

// Captions and texts are placeholders: each dialog sets them from the console's language.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="416" width="501" height="350" font="MS Shell Dlg" size="8" caption="Snapshots for ...">
    <control type="checkbox" id="4110" text="Display internal snapshots" x="7" y="12" width="224" height="10" style="tabstop hidden"/>
    <control type="static" id="3333" x="1" y="192" width="498" height="131"/>
    <control type="button" id="3374" text="Help" x="390" y="330" width="50" height="14" style="tabstop"/>
    <control type="button" id="3366" text="Close" x="444" y="330" width="50" height="14" style="tabstop default"/>
  </dialog>
  <dialog id="33397" width="316" height="156" font="MS Shell Dlg" size="8" caption="">
    <control type="groupbox" id="3372" text="" x="7" y="7" width="302" height="122"/>
    <control type="static" id="3368" text="" x="14" y="20" width="200" height="8"/>
    <control type="SnapshotDialogs.Edit" id="3371" x="14" y="30" width="288" height="14" style="tabstop border"/>
    <control type="static" id="2184" text="" x="14" y="50" width="200" height="8"/>
    <control type="SnapshotDialogs.Edit" id="3369" x="14" y="60" width="288" height="62" style="tabstop multiline border"/>
    <control type="button" id="3370" text="" x="205" y="136" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="" x="259" y="136" width="50" height="14" style="tabstop"/>
  </dialog>
</dialogs>)";

}  // namespace

void RegisterSnapshotDialogTemplates() {
  static std::once_flag once;
  // A second thread waits here until the first has finished, so no caller returns with the
  // templates half registered.
  std::call_once(once, [] {
    std::string error;
    ui::RegisterControlClass(kSnapshotEditType, [] { return std::make_unique<ConsoleEditToolTip>(ConsoleEditToolTip::kPrintable); });
    // A load error is logged and not thrown, so the flag still counts as used and later calls do
    // not try again.
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "RegisterSnapshotDialogTemplates>>%s", error.c_str());
    }
  });
}
