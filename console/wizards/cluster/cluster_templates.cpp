/*
 * Makes the dialogs of both cluster wizards available to the template registry from one embedded
 * XML text. RegisterClusterWizardTemplates registers the list control type those dialogs use and
 * then loads the text, once per process. The pages find their dialogs and controls by the numeric
 * ids declared in the header, so a number changed in the XML has to be changed there as well.
 * Control ids are unique only within one dialog: 33990 is a radio button in two of them, and 33987
 * is both a dialog and a control.
 */
#include "console/wizards/cluster/cluster_templates.h"

#include <memory>
#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/control_factory.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/report/report_control.h"

namespace {

// The XML below spells this name out in its type attributes, so both have to change together, or
// the lists of the servers and finish pages no longer match a registered control type.
constexpr char kReportType[] = "ClusterWizard.Report";

// Texts the pages set themselves are placeholders here.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="33982" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="33966" text="Enter name of the cluster:" x="10" y="12" width="320" height="8"/>
    <control type="edit" id="33967" x="10" y="24" width="320" height="14" style="tabstop"/>
  </dialog>
  <dialog id="33991" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="radiobutton" id="33989" text="Add server to cluster." x="20" y="30" width="300" height="10" style="tabstop group"/>
    <control type="radiobutton" id="33990" text="Keep cluster empty, server will be added later." x="20" y="50" width="300" height="10"/>
  </dialog>
  <dialog id="33987" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="33981" text="Storage alias:" x="10" y="12" width="120" height="8"/>
    <control type="edit" id="33983" x="10" y="24" width="320" height="14" style="tabstop"/>
    <control type="static" id="33982" text="Storage size:" x="10" y="48" width="120" height="8"/>
    <control type="edit" id="33980" x="10" y="60" width="80" height="14" style="tabstop number"/>
    <control type="spin" id="33970" x="90" y="60" width="10" height="14" style="setbuddyint"/>
    <control type="combobox" id="3347" x="110" y="60" width="60" height="80" style="tabstop dropdownlist"/>
  </dialog>
  <dialog id="31890" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="radiobutton" id="33990" text="" x="20" y="20" width="300" height="10" style="tabstop group"/>
    <control type="radiobutton" id="33993" text="" x="20" y="40" width="300" height="10"/>
    <control type="static" id="-1" x="10" y="60" width="320" height="1" style="etchedline"/>
    <control type="checkbox" id="3338" text="" x="20" y="72" width="300" height="10" style="tabstop disabled"/>
  </dialog>
  <dialog id="33988" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="34105" text="Available:" x="7" y="6" width="140" height="8"/>
    <control type="ClusterWizard.Report" id="33985" x="7" y="18" width="145" height="140" style="tabstop border"/>
    <control type="button" id="3363" text="&gt;&gt;" x="158" y="60" width="25" height="14" style="tabstop"/>
    <control type="button" id="1103" text="&lt;&lt;" x="158" y="80" width="25" height="14" style="tabstop"/>
    <control type="static" id="33987" text="Selected:" x="189" y="6" width="140" height="8"/>
    <control type="ClusterWizard.Report" id="33986" x="189" y="18" width="145" height="140" style="tabstop border"/>
  </dialog>
  <dialog id="33989" width="341" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="34106" text="" x="7" y="6" width="327" height="16"/>
    <control type="ClusterWizard.Report" id="33987" x="7" y="24" width="327" height="136" style="tabstop border"/>
  </dialog>
</dialogs>)";

}  // namespace

void RegisterClusterWizardTemplates() {
  static std::once_flag once;
  // Callers on other threads wait here until the first call is done, so on return the registration
  // has been attempted in full.
  std::call_once(once, [] {
    // Registered ahead of the templates that name the type. The factory makes a new control each
    // time, so the two lists on the servers page are separate objects.
    ui::RegisterControlClass(kReportType, [] { return std::make_unique<ui::ReportControl>(); });
    std::string error;
    // A failed load is only logged: the caller gets no result, and since the lambda returns
    // normally, call_once counts it as done and later calls do not try again.
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "The cluster wizards' dialog templates do not load: %s", error.c_str());
    }
  });
}
