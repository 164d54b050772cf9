#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

// The finish page of a backup-product wizard: its title, its details caption and its footer,
// and the report its summary's step left in the context parameter "commandInfo", shown as it
// stands (also when empty). UI thread.
class WizardPageCommandInfoFinish : public WizardResultPage {
 public:
  static constexpr char kReportParameter[] = "commandInfo";

  struct Texts {
    const char* titleKey;
    const char* detailsCaptionKey;
    const char* footerKey;
  };
  WizardPageCommandInfoFinish(int templateId, const Texts& texts);

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;

 protected:
  // What the details box shows: the report as it stands.
  virtual std::string Report(const WizardExecutionContext& context) const;

 private:
  Texts texts_;
};

// The machine backup wizard's finish page (template 31887).
class WizardPageBackupFinish : public WizardPageCommandInfoFinish {
 public:
  explicit WizardPageBackupFinish(int templateId);
};

// The machine restore wizard's finish page (template 31887).
class WizardPageRestoreFinish : public WizardPageCommandInfoFinish {
 public:
  WizardPageRestoreFinish();
};

// The add-ESX-server wizard's finish page (template 31887), its footer just below the report.
class WizardPageAddESXServerFinish : public WizardPageCommandInfoFinish {
 public:
  WizardPageAddESXServerFinish();

 protected:
  bool OnInitDialog() override;
};

// The install-package wizard's finish page (template 31887).
class WizardPageInstallPackageFinish : public WizardPageCommandInfoFinish {
 public:
  WizardPageInstallPackageFinish();
};

// The storage pool wizard's finish page (template 31887): the summary's "commandError", or the
// success text when it is empty.
class WizardPageConfigStoragePoolFinish : public WizardPageCommandInfoFinish {
 public:
  WizardPageConfigStoragePoolFinish();

 protected:
  std::string Report(const WizardExecutionContext& context) const override;
};

// The Hyper-V installation wizard's finish page (template 31887); its closing line sits above
// the report and "Details:" below it.
class WizardPageAddHyperVFinish : public WizardPageCommandInfoFinish {
 public:
  WizardPageAddHyperVFinish();
};
