#include "console/dialogs/server/server_dialog_templates.h"

#include <memory>
#include <mutex>
#include <string>

#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/log_manager.h"
#include "platform/ui/dialog/control_factory.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// Captions and texts here are placeholders: each dialog sets its texts from the console's
// language when it opens.
constexpr const char* kTemplates = R"(<dialogs>
  <dialog id="291" width="259" height="309" font="MS Shell Dlg" size="8" caption="Add new host">
    <control type="static" id="1013" text="Host:" x="7" y="11" width="22" height="8"/>
    <control type="edit" id="3102" x="30" y="9" width="166" height="14" style="tabstop"/>
    <control type="static" id="-31398" text=":" x="198" y="11" width="4" height="8"/>
    <control type="edit" id="3112" x="202" y="9" width="50" height="14" style="tabstop number"/>
    <control type="button" id="1195" text="Advanced &gt;&gt;" x="7" y="288" width="59" height="14" style="tabstop"/>
    <control type="button" id="3363" text="Help" x="70" y="288" width="50" height="14" style="tabstop"/>
    <control type="button" id="1" text="OK" x="148" y="288" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="202" y="288" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="1187" width="238" height="193" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="1018" text="Select remote Host" x="7" y="5" width="230" height="10"/>
    <control type="listview" id="3001" x="7" y="18" width="230" height="110"
             style="tabstop checkboxes fullrowselect border"/>
    <control type="button" id="3082" text="Scan" x="7" y="134" width="110" height="14" style="tabstop"/>
    <control type="checkbox" id="1147" text="IP Range" x="7" y="154" width="80" height="10" style="tabstop"/>
    <control type="static" id="1153" text="From" x="7" y="172" width="22" height="8"/>
    <control type="ipaddress" id="1149" x="30" y="170" width="80" height="14" style="tabstop"/>
    <control type="static" id="1155" text="To" x="118" y="172" width="16" height="8"/>
    <control type="ipaddress" id="1151" x="136" y="170" width="80" height="14" style="tabstop"/>
  </dialog>
  <dialog id="197" width="280" height="110" font="MS Shell Dlg" size="8" caption="Login">
    <control type="picture" id="1047" x="7" y="6" width="32" height="32"/>
    <control type="ServerDialogs.Markup" id="1048" x="45" y="12" width="228" height="42"/>
    <control type="static" id="1051" text="Login" x="7" y="41" width="75" height="8" style="right"/>
    <control type="static" id="1053" text="Password" x="7" y="63" width="75" height="8" style="right"/>
    <control type="edit" id="1090" x="86" y="39" width="187" height="14" style="tabstop"/>
    <control type="edit" id="1092" x="86" y="60" width="187" height="14" style="tabstop password"/>
    <control type="checkbox" id="3361" text="Save Password" x="86" y="80" width="187" height="10" style="tabstop"/>
    <control type="button" id="1" text="OK" x="164" y="90" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="223" y="90" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="284" width="288" height="302" font="MS Shell Dlg" size="8" caption="Edit configuration">
    <control type="groupbox" id="1193" text="Authentication" x="7" y="7" width="274" height="268"/>
    <control type="radiobutton" id="1141" text="anonymous" x="14" y="20" width="250" height="10" style="tabstop group"/>
    <control type="radiobutton" id="1137" text="basic" x="14" y="34" width="250" height="10"/>
    <control type="static" id="1052" text="User Name" x="26" y="50" width="80" height="8"/>
    <control type="edit" id="1028" x="110" y="48" width="160" height="14" style="tabstop"/>
    <control type="static" id="1054" text="Password" x="26" y="68" width="80" height="8"/>
    <control type="edit" id="1030" x="110" y="66" width="160" height="14" style="tabstop password"/>
    <control type="static" id="1062" text="Confirm" x="26" y="86" width="80" height="8"/>
    <control type="edit" id="1042" x="110" y="84" width="160" height="14" style="tabstop password"/>
    <control type="radiobutton" id="1139" text="CHAP" x="14" y="106" width="250" height="10"/>
    <control type="static" id="1189" text="Local Name" x="26" y="122" width="80" height="8"/>
    <control type="edit" id="1180" x="110" y="120" width="160" height="14" style="tabstop"/>
    <control type="static" id="1190" text="Local Secret" x="26" y="140" width="80" height="8"/>
    <control type="edit" id="1183" x="110" y="138" width="160" height="14" style="tabstop password"/>
    <control type="static" id="1191" text="Confirm" x="26" y="158" width="80" height="8"/>
    <control type="edit" id="1188" x="110" y="156" width="160" height="14" style="tabstop password"/>
    <control type="checkbox" id="1192" text="Mutual" x="26" y="176" width="240" height="10" style="tabstop"/>
    <control type="static" id="1055" text="Peer Name" x="26" y="194" width="80" height="8"/>
    <control type="edit" id="1033" x="110" y="192" width="160" height="14" style="tabstop"/>
    <control type="static" id="1058" text="Peer Secret" x="26" y="212" width="80" height="8"/>
    <control type="edit" id="1036" x="110" y="210" width="160" height="14" style="tabstop password"/>
    <control type="static" id="1065" text="Confirm" x="26" y="230" width="80" height="8"/>
    <control type="edit" id="1046" x="110" y="228" width="160" height="14" style="tabstop password"/>
    <control type="button" id="1" text="OK" x="177" y="281" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="231" y="281" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="290" width="290" height="253" font="MS Shell Dlg" size="8" caption="Edit configuration">
    <control type="groupbox" id="1193" text="Authentication" x="7" y="7" width="276" height="216"/>
    <control type="radiobutton" id="1141" text="anonymous" x="14" y="20" width="250" height="10" style="tabstop group"/>
    <control type="radiobutton" id="1137" text="basic" x="14" y="34" width="250" height="10"/>
    <control type="static" id="3363" text="Login" x="26" y="50" width="80" height="8"/>
    <control type="edit" id="3365" x="110" y="48" width="160" height="14" style="tabstop"/>
    <control type="static" id="3364" text="Password" x="26" y="68" width="80" height="8"/>
    <control type="edit" id="3362" x="110" y="66" width="160" height="14" style="tabstop password"/>
    <control type="checkbox" id="3366" text="Save Password" x="110" y="84" width="160" height="10" style="tabstop"/>
    <control type="radiobutton" id="1139" text="CHAP" x="14" y="102" width="250" height="10"/>
    <control type="static" id="1189" text="Local Name" x="26" y="118" width="80" height="8"/>
    <control type="edit" id="1180" x="110" y="116" width="160" height="14" style="tabstop"/>
    <control type="static" id="1190" text="Local Secret" x="26" y="136" width="80" height="8"/>
    <control type="edit" id="1183" x="110" y="134" width="160" height="14" style="tabstop password"/>
    <control type="checkbox" id="1192" text="Mutual" x="26" y="154" width="240" height="10" style="tabstop"/>
    <control type="static" id="1055" text="Peer Name" x="26" y="170" width="80" height="8"/>
    <control type="edit" id="1033" x="110" y="168" width="160" height="14" style="tabstop"/>
    <control type="static" id="1058" text="Peer Secret" x="26" y="188" width="80" height="8"/>
    <control type="edit" id="1036" x="110" y="186" width="160" height="14" style="tabstop password"/>
    <control type="checkbox" id="1194" text="Secure" x="26" y="206" width="240" height="10" style="tabstop hidden"/>
    <control type="button" id="1" text="OK" x="179" y="232" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="233" y="232" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="289" width="194" height="82" font="MS Shell Dlg" size="8" caption="Management Interface">
    <control type="groupbox" id="1131" text="Management Interface Properties" x="7" y="7" width="180" height="48"/>
    <control type="static" id="1133" text="Interface" x="14" y="22" width="50" height="8"/>
    <control type="ipaddress" id="1132" x="70" y="20" width="110" height="14" style="tabstop"/>
    <control type="static" id="1135" text="Port" x="14" y="38" width="50" height="8"/>
    <control type="edit" id="1113" x="70" y="36" width="50" height="14" style="tabstop number"/>
    <control type="button" id="1" text="OK" x="83" y="61" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="137" y="61" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="306" width="296" height="110" font="MS Shell Dlg" size="8" caption="" style="nocaption">
  </dialog>
  <dialog id="33363" width="395" height="252" font="MS Shell Dlg" size="8" caption="Groups Manager">
    <control type="button" id="3356" text="New..." x="7" y="7" width="50" height="14" style="tabstop"/>
    <control type="button" id="1103" text="Edit" x="61" y="7" width="50" height="14" style="tabstop"/>
    <control type="button" id="3362" text="Delete" x="115" y="7" width="50" height="14" style="tabstop"/>
    <control type="static" id="3353" text="Groups:" x="7" y="26" width="100" height="8" style="hidden"/>
    <control type="static" id="3350" x="7" y="26" width="381" height="198" style="hidden"/>
    <control type="static" id="3364" x="7" y="228" width="381" height="2" style="hidden etchedline"/>
    <control type="button" id="1" text="Close" x="338" y="232" width="50" height="14" style="tabstop default"/>
  </dialog>
  <dialog id="33391" width="250" height="110" font="MS Shell Dlg" size="8" caption="Create new Group">
    <control type="static" id="3368" text="Group Name" x="7" y="7" width="236" height="8"/>
    <control type="ServerDialogs.BalloonEdit" id="3369" x="7" y="18" width="236" height="14" style="tabstop border"/>
    <control type="combobox" id="3372" x="7" y="18" width="236" height="80" style="tabstop dropdownlist hidden"/>
    <control type="static" id="3351" text="Group Description" x="7" y="38" width="236" height="8"/>
    <control type="ServerDialogs.BalloonEdit" id="3352" x="7" y="49" width="236" height="34" style="tabstop border multiline"/>
    <control type="button" id="1" text="OK" x="139" y="89" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="193" y="89" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="1157" width="194" height="102" font="MS Shell Dlg" size="8" caption="Network Interface">
    <control type="groupbox" id="1201" text="Network interface" x="7" y="7" width="180" height="68"/>
    <control type="static" id="1200" text="Address" x="14" y="22" width="50" height="8"/>
    <control type="combobox" id="1203" x="70" y="20" width="110" height="80" style="tabstop"/>
    <control type="static" id="1135" text="Port" x="14" y="40" width="50" height="8"/>
    <control type="edit" id="1113" x="70" y="38" width="50" height="14" style="tabstop number"/>
    <control type="checkbox" id="1205" text="Enable Interface" x="14" y="58" width="166" height="10" style="tabstop"/>
    <control type="button" id="1" text="OK" x="83" y="81" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="137" y="81" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="309" width="288" height="87" font="MS Shell Dlg" size="8" caption="iSNS Server">
    <control type="groupbox" id="1199" text="Control Interface" x="7" y="7" width="274" height="52"/>
    <control type="static" id="1200" text="Address" x="14" y="20" width="150" height="8"/>
    <control type="edit" id="1237" x="14" y="32" width="190" height="14" style="tabstop"/>
    <control type="static" id="1135" text="Port" x="212" y="20" width="60" height="8"/>
    <control type="edit" id="1238" x="212" y="32" width="60" height="14" style="tabstop number"/>
    <control type="button" id="1" text="OK" x="177" y="66" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="231" y="66" width="50" height="14" style="tabstop"/>
  </dialog>
  <dialog id="292" width="259" height="192" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="groupbox" id="1193" text="Authentication" x="7" y="4" width="245" height="182"/>
    <control type="radiobutton" id="1141" text="anonymous" x="14" y="16" width="230" height="10" style="tabstop group"/>
    <control type="radiobutton" id="1137" text="basic" x="14" y="30" width="230" height="10"/>
    <control type="checkbox" id="3338" text="Default" x="26" y="43" width="218" height="10" style="tabstop"/>
    <control type="radiobutton" id="1139" text="CHAP" x="14" y="57" width="230" height="10"/>
    <control type="static" id="1189" text="Local Name" x="26" y="73" width="80" height="8"/>
    <control type="edit" id="1180" x="110" y="71" width="135" height="14" style="tabstop"/>
    <control type="static" id="1190" text="Local Secret" x="26" y="91" width="80" height="8"/>
    <control type="edit" id="1183" x="110" y="89" width="135" height="14" style="tabstop password"/>
    <control type="checkbox" id="1192" text="Mutual" x="26" y="109" width="218" height="10" style="tabstop"/>
    <control type="static" id="1055" text="Peer Name" x="26" y="125" width="80" height="8"/>
    <control type="edit" id="1033" x="110" y="123" width="135" height="14" style="tabstop"/>
    <control type="static" id="1058" text="Peer Secret" x="26" y="143" width="80" height="8"/>
    <control type="edit" id="1036" x="110" y="141" width="135" height="14" style="tabstop password"/>
    <control type="checkbox" id="1194" text="Secure" x="26" y="163" width="218" height="10" style="tabstop"/>
  </dialog>
</dialogs>)";

}  // namespace

void RegisterServerDialogTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::RegisterControlClass(kServerDialogsMarkupType, [] { return std::make_unique<MarkupStatic>(); });
    ui::RegisterControlClass(kServerDialogsBalloonEditType, [] { return std::make_unique<ConsoleEditToolTip>(); });
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplates, &error)) {
      GetLogManager().LogError(0, "RegisterServerDialogTemplates>>%s", error.c_str());
    }
  });
}
