#include "console/wizards/coded/backup/wizard_page_add_dd_device_summary.h"

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/backup/wizard_add_dd_device.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/controls/picture.h"

namespace {

constexpr char kDefaultCommand[] = "add";

bool IsYes(const std::string& text) { return ParseBool(text, false); }

}  // namespace

WizardPageAddDDDeviceSummary::WizardPageAddDDDeviceSummary(int templateId) : WizardResultPage(templateId, Kind::kSummary) {
  RegisterCodedWizardTemplates();
}

WizardAddDDDevice* WizardPageAddDDDeviceSummary::Wizard() const {
  return dynamic_cast<WizardAddDDDevice*>(GetExecutionController());
}

void WizardPageAddDDDeviceSummary::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_ADD_TARGET_TITLE"));
  SetItemText(coded_wizard_id::kSummaryLabel, texts.GetText("IDS_WIZARD_ADD_DEVICE_SUMMARY_DEVICE_LABEL"));
  SetItemText(coded_wizard_id::kSummaryDetailsCaption, texts.GetText("IDS_WIZARD_ADD_DEVICE_SUMMARY_PARAMS_LABEL"));
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_ADD_DEVICE_SUMMARY_NEXT_LABEL"));
}

void WizardPageAddDDDeviceSummary::RefreshControls() {
  WizardExecutionContext* context = GetContext();
  if (context != nullptr) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->RefreshTargetsAndDevices(context->GetHostID());
    if (IPlugin* plugin = context->GetPlugin()) {
      std::string device;
      std::string settings;
      ui::Image icon;
      if (plugin->PrepareNewDevice(context, device, settings, icon) == 0) {
        SetItemText(coded_wizard_id::kSummaryEdit, ShownValue(device));
        SetItemText(target_wizard_id::kDetails, ShownValue(settings));
        auto* picture = dynamic_cast<ui::Picture*>(GetDlgItem(target_wizard_id::kIcon));
        if (picture != nullptr && !icon.IsNull()) picture->SetImage(icon);
      }
    }
  }
  FitPicture();
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPageAddDDDeviceSummary::Fail(const HostID& server, bool lost, const std::string& message) {
  WizardExecutionContext* context = GetContext();
  std::string text = message;
  if (lost) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server, true, 0);
    text = GetLocalizationManager().GetText("IDS_MSG_ERR_HOST_LOSE_CONNECTION");
  }
  if (context != nullptr) context->SetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter, text);
  return WizardStepResult::Failure(text, "", WizardStepResult::kErrorPage);
}

WizardStepResult WizardPageAddDDDeviceSummary::GetNextStep() {
  WizardExecutionContext* context = GetContext();
  WizardAddDDDevice* wizard = Wizard();
  if (context == nullptr || wizard == nullptr) return WizardStepResult::Success();
  context->SetPlugin(GetPluginsManager().FindPluginByModuleID(WizardAddDDDevice::kDeduplicationPluginModuleId));
  IPlugin* plugin = context->GetPlugin();
  if (plugin == nullptr) return WizardStepResult::Success();

  std::string commandName = context->GetRunCommandName();
  if (commandName.empty()) commandName = kDefaultCommand;
  LVCommandBuilder command(commandName);
  context->SetParameterValue(WizardExecutionContext::kGenParamsXml, wizard->GetGenericParametersXml());
  plugin->PrepareAddDeviceCommand(context, command);
  const std::string targetName = context->GetParameterValue("TargetName");
  const std::string targetAlias = context->GetParameterValue("TargetAlias");
  const std::string clustered = context->GetParameterValue("clustered");
  const std::string serialId = context->GetParameterValue("DeviceSerialID");
  if (!serialId.empty()) command.AddParam("DeviceSerialID", serialId);

  IPluginGenericExtension* handler = nullptr;
  plugin->GetExecutionHandler(&handler);
  if (handler != nullptr) {
    int step = 0;
    std::string message;
    std::string details;
    if (!handler->CheckBeforeCreate(wizard, step, message, details)) {
      context->SetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter,
                                 std::string(message).append("\r\n\r\n").append(details));
      return WizardStepResult::Failure(message, details, step);
    }
    if (step == WizardAddDDDevice::kFinishPage) return WizardStepResult::Success(step);
  }

  const HostID server = context->GetHostID();
  CLVResponse reply;
  if (LumivaneFacade::SendCommand(server, &reply, command.GetXml(), kCreationTimeoutSeconds) != 0) {
    // A command the console refused to send, with its reason, met no lost server.
    if (LumivaneFacade::IsConnected(server) && !reply.GetDescription().empty()) {
      return Fail(server, false, reply.GetDescription());
    }
    return Fail(server, true, "");
  }
  if (!reply.IsOK()) return Fail(server, false, reply.GetDescription());

  const bool standalone = IsYes(context->GetParameterValue("RunWizardStandalone"));
  SharedPtr<Connection> connection;
  GetConnectionsStorage().GetConnection(server, connection);
  SharedPtr<Device> device;
  if (standalone) {
    device = Connection::CreateDeviceFromReply(reply.GetXmlText());
  } else if (connection.Get() != nullptr) {
    device = connection->AddDeviceFromReply(reply.GetXmlText());
  }
  if (device.Get() == nullptr) {
    // A reply that names no device and says nothing would leave the error page empty.
    const std::string description = reply.GetDescription();
    return Fail(server, false,
                !description.empty() ? description : GetLocalizationManager().GetText("IDS_WIZARD_ADD_DD_NO_DEVICE_IN_REPLY"));
  }
  bool ready = true;
  plugin->CompleteDevice(context, device.Get(), ready);
  context->SetParameterValue("DeviceReady", BoolToString(ready, BoolTextStyle::kDigits));
  context->SetDevice(device, false);

  if (!targetName.empty()) {
    std::string devices;
    const SharedPtr<Target> existing =
        !standalone && connection.Get() != nullptr ? connection->FindTarget(targetName) : SharedPtr<Target>();
    if (existing.Get() != nullptr && existing->GetDevices().Get() != nullptr) {
      for (const SharedPtr<Device>& known : *existing->GetDevices()) {
        if (known.Get() != nullptr) devices.append(known->GetDeviceName()).append(",");
      }
    }
    devices.append(device->GetDeviceName());
    CLVResponse added;
    if (LumivaneFacade::AddTarget(server, &added, targetName, targetAlias, IsYes(clustered), devices, 0) != 0) {
      if (LumivaneFacade::IsConnected(server) && !added.GetDescription().empty()) {
        return Fail(server, false, added.GetDescription());
      }
      return Fail(server, true, "");
    }
    if (!added.IsOK()) return Fail(server, false, added.GetDescription());
    wizard->SetAddedTargetName(targetName);
  }
  GetLogManager().LogInfo("WizardPageAddDDDeviceSummary>> device %s created on %s", device->GetDeviceName().c_str(),
                          server.GetValueText().c_str());
  return WizardStepResult::Success();
}
