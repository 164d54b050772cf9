#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class ILocalizableDescription;
class IWizardExecutionController;
class WizardPageControl;
class WizardPageTemplate;

// What a described page (or a described dialog) adds to a page: the controller it was attached
// to when the sheet added it, and the one lay-out of its controls. The generic pages implement
// it.
class IWizardPageGenericExtension {
 public:
  virtual ~IWizardPageGenericExtension() = default;
  // Takes `controller` when it is given and the page has none yet.
  virtual void AttachController(IWizardExecutionController* controller) = 0;
  virtual IWizardExecutionController* GetController() const = 0;
  // The controls have been placed.
  virtual bool IsLaidOut() const = 0;
  // Places the page's controls once, at its first activation; later calls do nothing.
  virtual void LayOutControls() = 0;
};

// A page of a wizard as the sheet and the execution context see it. User-interface thread.
class IWizardPage {
 public:
  virtual ~IWizardPage() = default;
  // The extension of a described page; null for a coded page.
  virtual IWizardPageGenericExtension* GetGenericExtension() = 0;
  virtual ILocalizableDescription* GetLocalizable() = 0;
  virtual WizardPageTemplate* GetPropertyPage() = 0;
  virtual void SetHelpTopic(const std::string& topic) = 0;
  // The first control whose id, else whose parameter name, equals `name` (any case).
  virtual SharedPtr<WizardPageControl> FindControl(const std::string& name) = 0;
  virtual std::string GetPageName() const = 0;
};
