#pragma once

#include <memory>
#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/wizards/coded/target/wizard_result_page.h"

class WizardExecutionContext;

namespace ui {
class ImageManager;
}

// The attach-device wizard's finish page. In the Aero style it shows the target's name over a
// markup list of the devices attached (the context parameter attachDevicesToTarget, each with
// its type's icon); in the classic style the target's alias beside the console icon. Every
// server text shows literally. UI thread.
class WizardPageAttachTargetNameFinish : public WizardResultPage {
 public:
  static constexpr int kDeviceListId = 321321321;
  static constexpr int kConsoleIcon = 260;

  WizardPageAttachTargetNameFinish();
  ~WizardPageAttachTargetNameFinish() override;

  using WizardPageTemplate::AttachToWizard;
  void AttachToWizard(IWizardExecutionController* controller, const std::string& title) override;
  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;

  // The device list of the Aero style; not created in the classic style.
  MarkupStatic& device_list() { return deviceList_; }

 protected:
  ui::Image SideImage() override;

 private:
  WizardExecutionContext* Context() const;
  void ShowAeroResult(WizardExecutionContext& context);
  void ShowClassicResult(WizardExecutionContext& context);

  MarkupStatic deviceList_;
  std::unique_ptr<ui::ImageManager> images_;
};
