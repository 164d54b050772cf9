#pragma once

#include <vector>

class IWizardPage;

// Collects the pages that a plug-in builds for a described wizard.
class IWizardPagesRegistrator {
 public:
  virtual ~IWizardPagesRegistrator() = default;
  virtual void RegisterPage(IWizardPage* page) = 0;
};

// The pages in registration order; the plug-in keeps them alive. A plain value.
class WizardPagesRegistrator : public IWizardPagesRegistrator {
 public:
  void RegisterPage(IWizardPage* page) override { pages_.push_back(page); }
  const std::vector<IWizardPage*>& GetPages() const { return pages_; }

 private:
  std::vector<IWizardPage*> pages_;
};
