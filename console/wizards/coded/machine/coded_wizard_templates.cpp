/*
 * Holds the dialog layouts of the coded wizards' shared pages as one XML text and loads them into
 * the process-wide template registry. The layouts carry only sizes, control ids and styles that
 * matter; the pages look their controls up by those ids, so an id changed here has to change in
 * the header's constants too. RegisterCodedWizardTemplates has to run before a window is made from
 * one of these templates, which CodedWizardSheet sees to in its constructor.
 */
#include "console/wizards/coded/machine/coded_wizard_templates.h"

#include <mutex>
#include <string>

#include "console/services/log_manager.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

// Texts here are placeholders: each page sets its texts from the console's language.
constexpr const char* kCodedPageTemplates = R"(<dialogs>
  <dialog id="159" width="338" height="169" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="1023" text="To continue, click Next." x="116" y="161" width="214" height="8"/>
  </dialog>
  <dialog id="176" width="338" height="170" font="MS Shell Dlg" size="8" caption="" style="nocaption"/>
  <dialog id="31885" width="411" height="190" font="MS Shell Dlg" size="8" caption="" style="nocaption"/>
  <dialog id="31886" width="411" height="190" font="MS Shell Dlg" size="8" caption="" style="nocaption"/>
  <dialog id="31887" width="411" height="254" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="1073" text="" x="116" y="11" width="208" height="30"/>
    <control type="static" id="1064" text="" x="116" y="41" width="208" height="16"/>
    <control type="picture" id="1095" x="116" y="57" width="21" height="20" style="center"/>
    <control type="edit" id="1067" x="162" y="57" width="241" height="32" style="multiline readonly"/>
    <control type="static" id="1234" text="" x="116" y="95" width="208" height="11"/>
    <control type="edit" id="1082" x="116" y="106" width="287" height="124" style="multiline readonly vertical border"/>
    <control type="static" id="1086" text="" x="116" y="240" width="208" height="10"/>
  </dialog>
  <dialog id="31888" width="411" height="254" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="1073" text="" x="116" y="11" width="179" height="30"/>
    <control type="static" id="1077" text="" x="116" y="41" width="179" height="16"/>
    <control type="picture" id="1095" x="116" y="57" width="21" height="20" style="center"/>
    <control type="edit" id="1089" x="162" y="57" width="241" height="32" style="multiline readonly"/>
    <control type="static" id="1079" text="" x="116" y="95" width="193" height="11"/>
    <control type="edit" id="1082" x="116" y="106" width="287" height="124" style="multiline readonly vertical border"/>
    <control type="static" id="1086" text="" x="116" y="241" width="192" height="10"/>
  </dialog>
  <dialog id="31889" width="411" height="254" font="MS Shell Dlg" size="8" caption="" style="nocaption">
    <control type="static" id="1073" text="" x="116" y="11" width="208" height="30"/>
    <control type="static" id="1064" text="" x="116" y="41" width="208" height="16"/>
    <control type="picture" id="1095" x="116" y="57" width="21" height="20" style="center"/>
    <control type="edit" id="1082" x="116" y="80" width="287" height="150" style="multiline readonly vertical border"/>
    <control type="static" id="1086" text="" x="116" y="240" width="208" height="10"/>
  </dialog>
</dialogs>)";

}  // namespace

// Threads that call at the same time wait in call_once until the first one has finished loading,
// so each caller returns with the load done.
void RegisterCodedWizardTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    // A failed load is logged and not reported to the caller. Because the lambda still returns
    // normally, call_once counts it as done and later calls do not try again. The error text is
    // filled by LoadXml and is passed on as a C string while `error` is still alive.
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kCodedPageTemplates, &error)) {
      GetLogManager().LogError(0, "The coded wizards' dialog templates do not load: %s", error.c_str());
    }
  });
}
