#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/wizards/context/wizard_dialog.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/memory/shared_ptr.h"

class DialogDescriptor;
class DialogExecutionController;
class ILanguageDataProvider;
class WizardValidatorCondition;

// A described dialog: a page built like a described wizard page, shown as a modal dialog with
// OK and Cancel over the wizard that opened it, or only checked. Each use attaches a fresh
// controller with a parameter store of its own, filled from the calling wizard; OK (once the
// controls and validators pass) writes the values back to the caller. Made by its plug-in from
// a dialog description, used once and destroyed. User-interface thread.
class WizardDialogGeneric : public WizardPageTemplate,
                            public IWizardDialog,
                            public IWizardPageGenericExtension {
 public:
  // The dialog resource: a captioned window with OK and Cancel in its lower right corner.
  static constexpr int kTemplateId = 31884;
  // Parameters of the dialog's own store with this prefix are written back on OK even when the
  // caller has them.
  static constexpr char kGlobalPrefix[] = "_g_";

  // `language` is the plug-in's; it must outlive the dialog.
  WizardDialogGeneric(const DialogDescriptor& descriptor, const ILanguageDataProvider* language);
  ~WizardDialogGeneric() override;

  // --- IWizardDialog
  ILocalizableDescription* GetLocalizable() override { return this; }
  int ShowModal(IWizardExecutionController* caller) override;
  bool Validate(IWizardExecutionController* caller, std::string& message,
                std::string& details) override;
  void Release() override { delete this; }

  // --- IWizardPageGenericExtension
  // A new controller over `caller` each time.
  void AttachController(IWizardExecutionController* caller) override;
  IWizardExecutionController* GetController() const override { return GetExecutionController(); }
  bool IsLaidOut() const override { return laidOut_; }
  void LayOutControls() override;
  IWizardPageGenericExtension* GetGenericExtension() override { return this; }

  // The caption (its title key), the controls and the validators; a null provider takes the
  // caller's language.
  void Localize(const ILanguageDataProvider* provider) override;
  int AllocateControlId(uint16_t baseId, ui::Window* window) override;
  int AllocateCaptionId(int controlId, ui::Window* window) override;

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  using Validators = std::vector<SharedPtr<WizardValidatorCondition>>;

  void FitToSize();
  // Writes the controls' values and the dialog's global parameters into the caller's context.
  void TransferToCaller();

  std::string titleKey_;
  SharedPtr<Validators> validators_;
  const ILanguageDataProvider* language_;
  std::unique_ptr<DialogExecutionController> controller_;
  bool laidOut_ = false;
  int width_;
  int height_;
};
