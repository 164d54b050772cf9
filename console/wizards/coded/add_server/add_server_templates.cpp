/*
 * Describes the wizard's five dialogs as XML and loads them into the process-wide template
 * registry on the first request. The ids in the XML are plain text that has to agree with the
 * constants in add_server_template and add_server_id; the compiler does not compare them, so a
 * number changed on one side only makes lookups by id miss. Control ids need to be unique only
 * within a dialog: 3347 is the list of three dialogs, and 33992 is both the cluster dialog and a
 * label inside it. The networks dialog holds just its caption, with no control for kNetworksList.
 */
#include "console/wizards/coded/add_server/add_server_templates.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// Texts the pages do not set themselves are the English ones; the others are placeholders.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="33992" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="33991" text="Select cluster:" x="10" y="12" width="120" height="8"/>
    <control type="combobox" id="3347" x="10" y="24" width="320" height="80" style="tabstop dropdownlist"/>
    <control type="static" id="33992" text="Name of the new cluster" x="10" y="48" width="200" height="8" style="disabled"/>
    <control type="edit" id="33967" x="10" y="60" width="320" height="14" style="tabstop disabled"/>
  </dialog>
  <dialog id="33983" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="33968" text="" x="10" y="12" width="200" height="8"/>
    <control type="combobox" id="3347" x="10" y="24" width="220" height="80" style="tabstop sort"/>
    <control type="static" id="33969" text="" x="240" y="12" width="95" height="8"/>
    <control type="edit" id="33971" x="240" y="24" width="60" height="14" style="tabstop number"/>
    <control type="spin" id="33970" x="300" y="24" width="10" height="14" style="setbuddyint"/>
  </dialog>
  <dialog id="33984" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="33972" text="Authentication type:" x="10" y="12" width="100" height="8"/>
    <control type="combobox" id="3347" x="115" y="10" width="215" height="80" style="tabstop dropdownlist sort"/>
    <control type="groupbox" id="33973" text="" x="10" y="30" width="320" height="130"/>
    <control type="static" id="3401" text="" x="20" y="46" width="80" height="8"/>
    <control type="edit" id="33974" x="105" y="44" width="215" height="14" style="tabstop"/>
    <control type="static" id="3402" text="" x="20" y="66" width="80" height="8"/>
    <control type="edit" id="33975" x="105" y="64" width="215" height="14" style="tabstop password"/>
    <control type="checkbox" id="3338" text="" x="20" y="86" width="200" height="10" style="tabstop"/>
    <control type="static" id="3403" text="" x="20" y="104" width="80" height="8"/>
    <control type="edit" id="33976" x="105" y="102" width="215" height="14" style="tabstop"/>
    <control type="static" id="33978" text="" x="20" y="124" width="80" height="8"/>
    <control type="edit" id="33977" x="105" y="122" width="215" height="14" style="tabstop password"/>
    <control type="checkbox" id="3339" text="" x="20" y="142" width="200" height="10" style="tabstop"/>
  </dialog>
  <dialog id="33985" width="341" height="230" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="33979" text="Select networks for synchronization and heartbeat channels in Tessel cluster:" x="10" y="8" width="320" height="16"/>
  </dialog>
  <dialog id="33994" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="radiobutton" id="33993" text="Add another server to cluster" x="20" y="30" width="300" height="10" style="tabstop group"/>
    <control type="radiobutton" id="33990" text="Finish" x="20" y="50" width="300" height="10"/>
  </dialog>
</dialogs>)";

}  // namespace

// Each AddServerPage constructor calls this, so it has to be cheap to repeat: after the first run
// a call only checks the flag.
void RegisterAddServerTemplates() {
  static std::once_flag once;
  // Threads that arrive during the first load wait for it to end, so no caller returns while the
  // registry is half filled by it.
  std::call_once(once, [] {
    std::string error;
    // A failed load is logged and still counts as the one run: call_once repeats only after an
    // exception, so later calls do not try again, and the void result tells the caller nothing.
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "The add-server wizard's dialog templates do not load: %s", error.c_str());
    }
  });
}
