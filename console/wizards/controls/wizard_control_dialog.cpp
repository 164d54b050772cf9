/*
 * Turns a button click into a modal dialog built by the wizard's plug-in. Load keeps the dialog's
 * name, and CheckChange passes a click on to OpenDialog, which takes the plug-in from the
 * execution context and the controller from the page. The name is looked up at the click, not on
 * loading.
 */
#include "console/wizards/controls/wizard_control_dialog.h"

#include "console/plugins/loader/plugin.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_dialog.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"

bool WizardControlDialog::Load(const xml::XmlElement& element) {
  if (!WizardControlButton::Load(element)) return false;
  dialogName_ = element.GetAttribute("dlgName", "");
  return true;
}

bool WizardControlDialog::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild("dialogButton").IsValid();
}

bool WizardControlDialog::CheckChange(int code) {
  // The result of OpenDialog is dropped, so a click on a name without a dialog still counts as
  // accepted.
  if (code == kWizardEventButtonClicked) OpenDialog();
  return true;
}

bool WizardControlDialog::OpenDialog() {
  WizardPageTemplate* page = GetPage();
  WizardExecutionContext* context = GetExecutionContext();
  IPlugin* plugin = context != nullptr ? context->GetPlugin() : nullptr;
  if (page == nullptr || plugin == nullptr) return false;
  IWizardDialog* dialog = nullptr;
  plugin->CreateDialog(dialogName_, &dialog);
  if (dialog == nullptr) return false;
  IWizardExecutionController* wizard = page->GetExecutionController();
  dialog->ShowModal(wizard);
  // Released once the modal call is over; the pointer must not be used below.
  dialog->Release();
  if (wizard != nullptr) wizard->SetCurrentPage(page);
  return true;
}
