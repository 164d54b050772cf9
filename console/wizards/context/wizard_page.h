#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class ILocalizableDescription;
class IWizardExecutionController;
class WizardPageControl;
class WizardPageTemplate;

// What a described page adds to a page: the controller it was attached to when the sheet added
// it. The generic pages implement it.
class IWizardPageGenericExtension {
 public:
  virtual ~IWizardPageGenericExtension() = default;
  virtual void AttachController(IWizardExecutionController* controller) = 0;
  virtual IWizardExecutionController* GetController() const = 0;
  // Lays the page's controls out once, on its first activation.
  virtual void BuildControls() = 0;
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
