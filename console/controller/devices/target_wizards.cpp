// The wizards that create a target without devices or a control device: the controller makes
// their settings when the caller gives none, runs them modally and reads the server anew after
// a run that was not cancelled. The control-device wizards read the server's information first:
// a server that cannot be reached gets no wizard, only the lost connection's report.
#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/device_wizards.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/target.h"
#include "platform/ui/window/messages.h"

namespace {

SharedPtr<WizardAddDeviceSettings> SettingsOrForm(const SharedPtr<WizardAddDeviceSettings>& given,
                                                  const std::string& form) {
  if (given.Get() != nullptr) return given;
  SharedPtr<WizardAddDeviceSettings> made(new WizardAddDeviceSettings());
  made->SetWizardName(form);
  return made;
}

// The wizard's "TargetName" after a run that was not cancelled, the server's targets and
// devices read again; empty after a cancel.
std::string TargetOfRun(ConsoleFrontController& controller, const HostID& server, IDeviceWizard& wizard) {
  if (wizard.DoModal() == ui::id::kCancel) return {};
  std::string name = wizard.GetParameterValue("TargetName");
  controller.RefreshTargetsAndDevices(server);
  return name;
}

}  // namespace

std::string ConsoleFrontController::RunAddEmptyTargetWizard(const HostID& server,
                                                            const SharedPtr<WizardAddDeviceSettings>& settings) {
  if (deviceWizards_ == nullptr) return {};
  const auto wizard = deviceWizards_->MakeAddEmptyTarget(server, SettingsOrForm(settings, "WzAddEmptyTarget"));
  return TargetOfRun(*this, server, *wizard);
}

std::string ConsoleFrontController::RunAddControlDeviceWizard(const HostID& server,
                                                              const SharedPtr<WizardAddDeviceSettings>& settings) {
  if (deviceWizards_ == nullptr || !RefreshServerInformation(server)) return {};
  const auto wizard = deviceWizards_->MakeAddControlDevice(server, SettingsOrForm(settings, "WzAddControlDevice"));
  return TargetOfRun(*this, server, *wizard);
}

void ConsoleFrontController::RunAddControlDeviceToTargetWizard(const HostID& server, const SharedPtr<Target>& target) {
  if (deviceWizards_ == nullptr || target.Get() == nullptr || !RefreshServerInformation(server)) return;
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
  settings->SetWizardName("WzAddControlDeviceToTarget");
  settings->SetParameter("paramTargetID", target->GetTargetId());
  const auto wizard = deviceWizards_->MakeAddControlDevice(server, settings);
  if (wizard->DoModal() == ui::id::kCancel) return;
  RefreshHostAndSelectTarget(server, target->GetTargetName());
}
