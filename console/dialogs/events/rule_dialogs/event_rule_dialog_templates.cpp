/*
 * Keeps the layouts of the event dialogs as one XML text and loads them into the shared template
 * registry on first request. A dialog finds its layout by the template number it gives its base
 * class, and its controls by their ids, so a number changed here must change in the dialog class
 * too; 2187, for instance, is the label above the action kinds. The tab control, the kind box and
 * the property grid are absent from the XML because their dialogs create them in OnInitDialog.
 */
#include "console/dialogs/events/rule_dialogs/event_rule_dialog_templates.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// The captions are placeholders: each dialog sets its texts from the console's language when it
// opens.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="404" width="276" height="262" font="MS Shell Dlg" size="8" caption="Event Notification Rule">
    <control type="button" id="1" text="OK" x="165" y="243" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="219" y="243" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="406" width="262" height="213" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="groupbox" id="1171" text="Event Types" x="7" y="7" width="248" height="58"/>
    <control type="radiobutton" id="1172" text="All Events" x="16" y="20" width="230" height="10" style="tabstop group"/>
    <control type="radiobutton" id="1175" text="Errors and Warnings" x="16" y="34" width="230" height="10"/>
    <control type="radiobutton" id="2178" text="Errors" x="16" y="48" width="230" height="10"/>
    <control type="groupbox" id="2253" text="Event Sources" x="7" y="71" width="248" height="135"/>
    <control type="checkbox" id="2182" text="All Sources" x="16" y="84" width="230" height="10" style="tabstop"/>
    <control type="listview" id="33843" x="16" y="98" width="230" height="100"
             style="tabstop checkboxes fullrowselect border noheader"/>
  </dialog>
  <dialog id="1188" width="262" height="213" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="2187" text="IDS_DLG_EVENT_RULE_PAGE_STATIC_ACTION_TYPE" x="7" y="7" width="248" height="14"/>
    <control type="groupbox" id="1180" text="IDS_DLG_EVENT_RULE_PAGE_STATIC_ACTION_PARAMETERS" x="7" y="33" width="248" height="173"/>
  </dialog>
  <dialog id="33627" width="200" height="150" font="MS Shell Dlg" size="8" caption="Event Popup Options">
    <control type="groupbox" id="33636" text="Popup Notification" x="7" y="7" width="186" height="28"/>
    <control type="checkbox" id="33631" text="Show Popup Notifications" x="16" y="19" width="170" height="10" style="tabstop"/>
    <control type="groupbox" id="33637" text="Event Type" x="7" y="40" width="186" height="82"/>
    <control type="checkbox" id="33632" text="Show all Notifications" x="16" y="53" width="170" height="10" style="tabstop"/>
    <control type="checkbox" id="33633" text="Show Info" x="16" y="69" width="170" height="10" style="tabstop"/>
    <control type="checkbox" id="33634" text="Show Warnings" x="16" y="85" width="170" height="10" style="tabstop"/>
    <control type="checkbox" id="33635" text="Show Errors" x="16" y="101" width="170" height="10" style="tabstop"/>
    <control type="button" id="1" text="OK" x="89" y="129" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="143" y="129" width="50" height="14" style="tabstop"/>
  </dialog>
</dialogs>)";

}  // namespace

void RegisterEventRuleDialogTemplates() {
  // Shared by all callers; C++ guarantees that it is set up once even when several threads arrive
  // together.
  static std::once_flag once;
  // A caller that arrives during the load waits for it to end, so no constructor carries on with
  // the templates half loaded.
  std::call_once(once, [] {
    std::string error;
    // A failed load is logged and not thrown. The lambda then returns normally, which marks the
    // work as done, so later calls do not try again.
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      // The error text is passed as an argument, so a percent sign in it is not taken as a format.
      GetLogManager().LogError(0, "RegisterEventRuleDialogTemplates>>%s", error.c_str());
    }
  });
}
