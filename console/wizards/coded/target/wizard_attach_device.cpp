/*
 * Turns the choices made on the wizard's pages into commands to the server. The sheet starts with
 * the choice page alone, and that page adds the others when the user moves on. MoveToNextPage lets
 * the base class handle Next first and then runs ExecuteAttach, which reads the target's name,
 * alias and cluster flag from the execution context. A refusal travels back as a step code that
 * ResolveNextStep turns into the error page's template, while its text travels through the
 * context.
 */
#include "console/wizards/coded/target/wizard_attach_device.h"

#include "console/wizards/controls/wizard_page_control.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/target/server_product.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

namespace {

// Matches these three spellings exactly; "TRUE", "1" and an empty parameter count as false.
bool IsTrue(const std::string& text) { return text == "Yes" || text == "yes" || text == "true"; }

}  // namespace

// An empty `devices` pointer is accepted: ExecuteAttach then succeeds without sending a command,
// and GetTargetName stays empty.
WizardAttachDevice::WizardAttachDevice(const HostID& server, SharedPtr<Devices> devices,
                                       const SharedPtr<WizardAddDeviceSettings>&)
    : WizardFormTemplate(281, true), devices_(std::move(devices)) {
  RegisterTargetWizardTemplates();
  GetExecutionContext()->SetHost(server);
  ShowProductHeader(*this, ProductOfWizardServer(*GetExecutionContext()).Get());
  const std::string caption = GetLocalizationManager().GetText("IDS_WIZARD_ATTACH_DEVICE_TO_TARGET_TITLE");
  SetText(caption);
  first_.AttachToWizard(this, caption, GetLocalizationManager().GetText("IDS_WIZARD_ATTACH_TARGET_NAME_HEADER"),
                        GetLocalizationManager().GetText("IDS_WIZARD_ATTACH_TARGET_NAME_SUBHEADER"));
  AddPage(&first_);
}

WizardAttachDevice::~WizardAttachDevice() {
  // The pages the first page owns go before it; the window goes with them.
  Destroy();
}

// The active page's template decides and the index is ignored. The error page is not final.
bool WizardAttachDevice::IsFinalPage(int) const {
  const int templateId = GetActiveTemplateId();
  return templateId == target_wizard_template::kAddDeviceFinish || templateId == target_wizard_template::kAttachFinish;
}

int WizardAttachDevice::ResolveNextStep(int step) {
  return step == WizardStepResult::kErrorPage ? target_wizard_template::kError : -1;
}

// The base class goes first so that the page's own checks run before a command changes anything on
// the server. Index 0 is the choice page, whose Next only adds the following pages.
int WizardAttachDevice::MoveToNextPage() {
  const int result = WizardFormTemplate::MoveToNextPage();
  // A page that keeps the user (its checks or its next step refused) attaches nothing.
  if (GetActiveIndex() == 0 || result == -1) return result;
  const WizardStepResult attach = ExecuteAttach();
  // A step of kStay or 0 leaves the base class's answer standing. A refusal carries kErrorPage, so
  // the error page's template id is returned in its place and the user does not reach the finish
  // page.
  if (attach.step != WizardStepResult::kStay && attach.step != 0) return ResolveNextStep(attach.step);
  return result;
}

// Works in two phases: each device is first taken off its present target, then the whole list goes
// to the server in one command. The detaching is not undone when the second phase fails, so the
// names are collected for the error message.
WizardStepResult WizardAttachDevice::ExecuteAttach() {
  WizardExecutionContext& context = *GetExecutionContext();
  if (devices_.Get() == nullptr) return WizardStepResult::Success();
  const std::string targetName = context.GetParameterValue("TargetName");
  const std::string alias = context.GetParameterValue("TargetAlias");
  const std::string clustered = context.GetParameterValue("clustered");
  const SharedPtr<Connection> connection = context.GetConnection();
  // Without a connection no target can be looked up by name, so no device is detached and the code
  // below takes the AddTarget branch with the context's host.
  const HostID server = connection.Get() != nullptr ? connection->GetHostID() : context.GetHostID();

  std::string deviceList;
  std::string detached;
  for (const SharedPtr<Device>& device : *devices_) {
    if (device.Get() == nullptr) continue;
    const std::string formerName = device->GetTargetName();
    const SharedPtr<Target> former =
        connection.Get() != nullptr && !formerName.empty() ? connection->FindTarget(formerName) : SharedPtr<Target>();
    if (former.Get() != nullptr) {
      CLVResponse reply;
      const int sent = LumivaneFacade::RemoveDeviceFromTarget(server, &reply, former->GetTargetId(),
                                                              device->GetDeviceName(), 0);
      // A failed detach is logged and does not end the loop; the device stays in the list, and the
      // server's answer to the final command decides the outcome.
      if (sent != 0 || !reply.IsSucceeded()) {
        GetLogManager().LogError(0, "WizardAttachDevice>> device \"%s\" was not detached from target \"%s\": %s",
                                 device->GetDeviceName().c_str(), formerName.c_str(), reply.GetDescription().c_str());
      } else {
        detached.append(detached.empty() ? "" : ", ").append(device->GetDeviceName());
      }
    }
    // Every name is followed by a comma, the last one too. For d1 and d2, of which only d1 was
    // detached, deviceList is "d1,d2," and detached is "d1".
    deviceList.append(device->GetDeviceName()).append(",");
  }

  CLVResponse reply;
  int sent = 0;
  const SharedPtr<Target> target = connection.Get() != nullptr ? connection->FindTarget(targetName) : SharedPtr<Target>();
  // The lookup by name picks the command, not the choice on the first page. A user who chose a new
  // target but typed the name of an existing one gets the devices added to that target.
  if (target.Get() != nullptr) {
    LVCommandBuilder command("addDeviceToTarget");
    command.AddParam("TargetID", target->GetTargetId());
    command.AddParam("Device", deviceList);
    CWaitForCompletion2 wait(kAttachWaitSeconds, this, &LumivaneFacade::SendCommandRaw, server, &reply,
                             command.GetXml(), GetLocalizationManager().GetText("IDS_CREATE_NEW_TARGET"), "", false, 0);
    wait.DoModal();
    sent = wait.GetResult();
  } else {
    sent = LumivaneFacade::AddTarget(server, &reply, targetName, alias, IsTrue(clustered), deviceList, 0);
  }
  // A command that never reached the server has not attached anything either.
  if (sent != 0 || !reply.IsSucceeded() || !reply.IsOK()) {
    std::string message = reply.GetDescription();
    // The devices left their former targets before the server refused: the user has to know
    // where they no longer are.
    if (!detached.empty()) {
      message.append("\r\n").append(
          GetLocalizationManager().FormatText("IDS_WIZARD_ATTACH_DEVICE_DETACHED_DEVICES", detached));
    }
    // The error page shows this parameter, including the list of detached devices; the step result
    // below carries the server's description alone.
    context.SetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter, message);
    return WizardStepResult::Failure(reply.GetDescription(), "", WizardStepResult::kErrorPage);
  }
  // Reached only after a successful command, so a failed run does not set a name for the caller.
  targetName_ = targetName;
  context.SetParameterValue("attachDevicesToTarget", deviceList);
  return WizardStepResult::Success();
}
