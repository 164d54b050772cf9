/*
 * Holds the dialog layouts of the target wizards' pages as XML text and loads them into the dialog
 * template registry in a single pass. The fixed layouts stand in one string; the two finish pages
 * differ in nothing but their id, so a function writes that layout once for each id. Registration
 * joins the pieces under one root element and loads them together. The control ids in the text
 * must agree with the constants in the header, because the pages look their controls up by those
 * numbers.
 */
#include "console/wizards/coded/target/target_wizard_templates.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// Texts here are placeholders: each page sets its texts from the console's language.
constexpr const char* kPageTemplates = R"(
  <dialog id="207" width="338" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption"/>
  <dialog id="210" width="338" height="169" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="1197" text="Choose a target alias" x="10" y="10" width="318" height="8"/>
    <control type="edit" id="1115" x="10" y="21" width="318" height="14" style="tabstop"/>
    <control type="checkbox" id="1196" text="Choose a target name manually:" x="10" y="45" width="318" height="10" style="tabstop"/>
    <control type="edit" id="1093" x="10" y="58" width="318" height="14" style="tabstop"/>
    <control type="checkbox" id="3338" text="Choose a target cluster" x="10" y="82" width="318" height="10" style="tabstop"/>
  </dialog>
  <dialog id="33726" width="345" height="183" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="33702" text="Select Target" x="10" y="10" width="327" height="8"/>
    <control type="checkbox" id="3338" text="Show empty Targets" x="10" y="148" width="298" height="10" style="tabstop"/>
  </dialog>
  <dialog id="1250" width="412" height="201" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="3395" text="Host" x="10" y="12" width="70" height="8"/>
    <control type="combobox" id="3396" x="85" y="10" width="200" height="80" style="tabstop"/>
    <control type="static" id="1135" text="Port" x="295" y="12" width="30" height="8"/>
    <control type="edit" id="3112" x="330" y="10" width="70" height="14" style="tabstop number"/>
    <control type="static" id="3397" text="Authentication" x="10" y="34" width="70" height="8"/>
    <control type="combobox" id="33758" x="85" y="32" width="200" height="60" style="tabstop dropdownlist"/>
    <control type="groupbox" id="3398" text="" x="10" y="52" width="390" height="80"/>
    <control type="static" id="3401" text="User Name" x="20" y="68" width="70" height="8"/>
    <control type="edit" id="1090" x="95" y="66" width="190" height="14" style="tabstop"/>
    <control type="static" id="3402" text="Password" x="20" y="90" width="70" height="8"/>
    <control type="edit" id="1092" x="95" y="88" width="190" height="14" style="tabstop password"/>
    <control type="checkbox" id="33757" text="" x="20" y="110" width="200" height="10" style="hidden"/>
    <control type="static" id="3403" text="" x="20" y="110" width="70" height="8" style="hidden"/>
    <control type="edit" id="1091" x="95" y="108" width="190" height="14" style="hidden"/>
    <control type="static" id="3404" text="" x="20" y="126" width="70" height="8" style="hidden"/>
    <control type="edit" id="1093" x="95" y="124" width="190" height="14" style="hidden password"/>
    <control type="static" id="3405" text="" x="20" y="142" width="200" height="8" style="hidden"/>
  </dialog>
  <dialog id="249" width="338" height="223" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="1073" text="" x="116" y="11" width="208" height="30"/>
    <control type="static" id="1064" text="" x="116" y="41" width="208" height="16"/>
    <control type="edit" id="1082" x="116" y="60" width="214" height="130" style="multiline readonly vertical border"/>
    <control type="static" id="1086" text="" x="116" y="209" width="208" height="10"/>
  </dialog>
)";

// The finish layout, which the attach (209) and the add-target (173) finish pages share.
std::string FinishLayout(int id) {
  // The raw string begins with the quote that closes the id attribute: 209 gives a dialog with id
  // "209", followed by its width. The controls 1073, 1064, 1082 and 1086 have the same ids as in
  // dialog 249. In both layouts the details box ends at 190 (106 + 84 here, 60 + 130 there), above
  // the footer at 209.
  return "<dialog id=\"" + std::to_string(id) + R"(" width="338" height="223" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="1073" text="" x="116" y="11" width="208" height="30"/>
    <control type="static" id="1064" text="" x="116" y="41" width="208" height="16"/>
    <control type="picture" id="1095" x="116" y="57" width="20" height="20" style="center"/>
    <control type="edit" id="1067" x="149" y="57" width="181" height="32" style="multiline readonly"/>
    <control type="static" id="1234" text="" x="116" y="95" width="208" height="11"/>
    <control type="edit" id="1082" x="116" y="106" width="214" height="84" style="multiline readonly vertical border"/>
    <control type="static" id="1086" text="" x="116" y="209" width="208" height="10"/>
  </dialog>)";
}

}  // namespace

void RegisterTargetWizardTemplates() {
  // Shared by all callers in the process; a thread that arrives while another is registering waits
  // until the templates are there.
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    // The pieces are bare dialog elements side by side, and XML allows a single root, so they are
    // wrapped in one before they are parsed.
    std::string templates = "<dialogs>";
    templates.append(kPageTemplates);
    templates.append(FinishLayout(target_wizard_template::kAttachFinish));
    templates.append(FinishLayout(target_wizard_template::kAddDeviceFinish));
    templates.append("</dialogs>");
    // A failed load is logged and the function still returns normally. The once flag is then set,
    // so the load is not repeated and the log gets one entry, not one for each wizard that is
    // opened.
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(templates, &error)) {
      GetLogManager().LogError(0, "The target wizards' dialog templates do not load: %s", error.c_str());
    }
  });
}
