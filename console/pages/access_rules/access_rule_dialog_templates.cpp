/*
 * Holds the layouts of the access-rule dialogs as one XML text and loads it into the process-wide
 * template registry. The template and control numbers in the text are the link to the dialog
 * classes: a dialog gives its base class a template number and then finds its controls by number,
 * so a number changed here must change in the class too. The entry form for an IP address, for
 * example, asks for template 322, reads control 1219 and labels it through 1221. The two page
 * templates have no caption because they are shown inside a tab control.
 */
#include "console/pages/access_rules/access_rule_dialog_templates.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// The captions are placeholders: each dialog sets its texts from the console's language when it
// opens.
constexpr const char* kAccessRuleTemplates = R"(<dialogs>
  <dialog id="333" width="288" height="185" font="MS Shell Dlg" size="8" caption="Access Rules Order">
    <control type="static" id="1224" text="Access Rules" x="7" y="7" width="274" height="10"/>
    <control type="listview" id="1226" x="7" y="17" width="246" height="138" style="tabstop fullrowselect border noheader"/>
    <control type="button" id="1227" x="257" y="17" width="18" height="16" style="tabstop"/>
    <control type="button" id="1228" x="257" y="39" width="18" height="16" style="tabstop"/>
    <control type="button" id="1" text="OK" x="172" y="164" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="231" y="164" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="322" width="160" height="63" font="MS Shell Dlg" size="8" caption="Dialog">
    <control type="static" id="1221" text="IP Address" x="7" y="7" width="146" height="8"/>
    <control type="ipaddress" id="1219" x="7" y="18" width="146" height="14" style="tabstop"/>
    <control type="button" id="1" text="OK" x="49" y="42" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="103" y="42" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="1168" width="288" height="63" font="MS Shell Dlg" size="8" caption="Dialog">
    <control type="static" id="1218" text="IQN" x="7" y="7" width="274" height="8"/>
    <control type="combobox" id="1117" x="7" y="18" width="274" height="100" style="tabstop sort"/>
    <control type="button" id="1" text="OK" x="177" y="42" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="231" y="42" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="1165" width="160" height="63" font="MS Shell Dlg" size="8" caption="Dialog">
    <control type="static" id="1220" text="DNS Name" x="7" y="7" width="146" height="8"/>
    <control type="edit" id="1118" x="7" y="18" width="146" height="14" style="tabstop"/>
    <control type="button" id="1" text="OK" x="49" y="42" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="103" y="42" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="1171" width="288" height="63" font="MS Shell Dlg" size="8" caption="Dialog">
    <control type="static" id="1222" text="Target Name" x="7" y="7" width="274" height="8"/>
    <control type="combobox" id="1223" x="7" y="18" width="274" height="100" style="tabstop sort"/>
    <control type="button" id="1" text="OK" x="177" y="42" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="231" y="42" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="1181" width="160" height="63" font="MS Shell Dlg" size="8" caption="Dialog">
    <control type="static" id="1231" text="Interface" x="7" y="7" width="146" height="8"/>
    <control type="combobox" id="1233" x="7" y="18" width="146" height="100" style="tabstop sort"/>
    <control type="button" id="1" text="OK" x="49" y="42" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="103" y="42" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="1248" width="267" height="115" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="listview" id="1209" x="7" y="7" width="253" height="80" style="tabstop fullrowselect border noheader"/>
    <control type="button" id="1214" text="Add" x="7" y="94" width="50" height="14" style="tabstop"/>
    <control type="button" id="1215" text="Modify" x="61" y="94" width="50" height="14" style="tabstop"/>
    <control type="button" id="1216" text="Remove" x="115" y="94" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="1162" width="267" height="115" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="listview" id="1209" x="7" y="7" width="253" height="80" style="tabstop fullrowselect border noheader"/>
    <control type="button" id="1214" text="Add" x="7" y="94" width="50" height="14" style="tabstop"/>
    <control type="button" id="1215" text="Modify" x="61" y="94" width="50" height="14" style="tabstop"/>
    <control type="button" id="1216" text="Remove" x="115" y="94" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="1177" width="289" height="226" font="MS Shell Dlg" size="8" caption="Access Rule">
    <control type="static" id="1207" text="Rule Name" x="7" y="9" width="60" height="8"/>
    <control type="edit" id="1116" x="70" y="7" width="212" height="14" style="tabstop"/>
    <control type="checkbox" id="1206" text="Allow" x="7" y="184" width="200" height="10" style="tabstop"/>
    <control type="button" id="1" text="OK" x="178" y="205" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="232" y="205" width="50" height="14" style="tabstop"/>
  </dialog>
</dialogs>)";

}  // namespace

// Dialog constructors call this inside the argument they hand to their base class, so the
// templates are loaded before the base is given a template number. Further calls cost only a look
// at the flag, so a new dialog class that uses one of these templates can do the same without
// caring which dialog opens first.
void RegisterAccessRuleDialogTemplates() {
  // The flag is static so that it outlives the call. A plain local would be fresh each time, and
  // the XML would be loaded again for each dialog built.
  static std::once_flag once;
  // Callers that arrive while the first load is still running wait here until it ends, so none
  // goes on with a half-filled registry. The flag counts as done once the lambda returns normally,
  // whether or not the load succeeded; only an exception leaving the lambda would let the next
  // call run it again.
  std::call_once(once, [] {
    std::string error;
    // A false result is not passed on to the caller, so the log line below is the only sign given
    // from here.
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kAccessRuleTemplates, &error)) {
      // The error text goes in as an argument rather than as the format, so a percent sign in it
      // is not read as a conversion.
      GetLogManager().LogError(0, "RegisterAccessRuleDialogTemplates>>%s", error.c_str());
    }
  });
}
