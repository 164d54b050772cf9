#include "console/wizards/validators/wizard_server_name_validators.h"

#include <cctype>
#include <cstdint>

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/target.h"
#include "console/services/log_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/network/iqn_names.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// The number that follows `prefix` (ignoring case) at the start of `name`; 0 when the name
// does not start with it, is no longer than it, or the rest is no number that fits 32 bits.
uint32_t NumberAfterPrefix(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || !EqualsIgnoringCase(name.substr(0, prefix.size()), prefix)) {
    return 0;
  }
  uint64_t number = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    number = number * 10 + static_cast<unsigned>(name[i] - '0');
    if (number > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(number);
}

// The wizard's server's connection of the console's store; may be empty.
SharedPtr<Connection> ServerConnection(const HostID& server) {
  return GetConnectionsStorage().FindConnection(server);
}

}  // namespace

bool WizardServerNameValidator::FetchList(WizardExecutionContext& context, ListKind kind,
                                          std::string& message, std::string& details,
                                          bool& passes, xml::XmlNodeList& items) {
  passes = false;
  LumivaneFacade::SocketServiceHandleHolder holder;
  HostID server;
  unsigned channel = 0;
  CLVResponse reply;
  if (!ReachServer(context, holder, server, channel, reply)) {
    message = ErrorMessageText(&context);
    details = reply.GetDescription();
    return false;
  }
  reply.Reset();
  const int sent = kind == ListKind::kDevices
                       ? LumivaneFacade::GetListDevice(server, &reply, false, channel)
                       : LumivaneFacade::GetListTargets(server, &reply, channel);
  if (sent != 0) {
    // The server is gone, not the name taken: the loss is told (it closes the wizard) and the
    // check fails without a word of its own.
    if (ConsoleFrontController* controller = GetFrontController()) {
      controller->OnHostLoseConnection(server, true, channel);
    }
    return false;
  }
  if (!reply.IsOK()) {
    message = ErrorMessageText(&context);
    details = reply.GetDescription();
    return false;
  }
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(reply.GetXmlText())) {
    // Kept as the server's lists have always been read: nothing to hold the name against.
    GetLogManager().LogInfo("WizardServerNameValidator::FetchList>>the list of %s does not parse; the check passes",
                            kind == ListKind::kDevices ? "devices" : "targets");
    passes = true;
    return false;
  }
  const xml::XmlElement response = document.GetChild("response");
  items = response.IsValid() ? response.GetChildren(kind == ListKind::kDevices ? "Device" : "Target")
                             : xml::XmlNodeList();
  return true;
}

bool WizardServerValidateDeviceId::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  deviceIdParameter_ = element.GetAttribute("deviceId", "");
  propertyName_ = element.GetAttribute("propName", "");
  return WizardServerValidator::Load(element);
}

bool WizardServerValidateDeviceId::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                            std::string& message, std::string& details) {
  message.clear();
  details.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr || IsRequestEmpty()) return true;
  const std::string entered = context->GetParameterValue(deviceIdParameter_);
  bool passes = false;
  xml::XmlNodeList devices;
  if (!FetchList(*context, ListKind::kDevices, message, details, passes, devices)) return passes;
  const SharedPtr<Connection> connection = ServerConnection(context->GetHostID());
  for (int i = 0; i < devices.GetCount(); ++i) {
    const SharedPtr<Device> device = CreateDeviceFromXml(devices.GetItem(i), connection.Get());
    if (device.Get() == nullptr || !device->HasDeviceType()) continue;
    if (EqualsIgnoringCase(device->GetParameter(propertyName_), entered) &&
        !device->GetTargetName().empty()) {
      message = ErrorMessageText(context);
      return false;
    }
  }
  return true;
}

bool WizardServerDeviceNameValidator::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  deviceType_ = element.GetAttribute("deviceType", "");
  resultParameter_ = element.GetAttribute("saveDeviceNameInParam", "");
  return WizardServerValidator::Load(element);
}

bool WizardServerDeviceNameValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                               std::string& message, std::string& details) {
  message.clear();
  details.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr || IsRequestEmpty()) return true;
  bool passes = false;
  xml::XmlNodeList devices;
  if (!FetchList(*context, ListKind::kDevices, message, details, passes, devices)) return passes;
  std::string name;
  if (devices.IsValid()) {
    const SharedPtr<DeviceInfo> type = GetDeviceTypesRegistry().FindDeviceType(deviceType_);
    const std::string prefix = type.Get() != nullptr ? type->GetSymName() : std::string();
    const SharedPtr<Connection> connection = ServerConnection(context->GetHostID());
    uint32_t highest = 0;
    for (int i = 0; i < devices.GetCount(); ++i) {
      const SharedPtr<Device> device = CreateDeviceFromXml(devices.GetItem(i), connection.Get());
      if (device.Get() == nullptr || !device->HasDeviceType() ||
          !EqualsIgnoringCase(device->GetDeviceType(), deviceType_)) {
        continue;
      }
      const uint32_t number = NumberAfterPrefix(device->GetDeviceName(), prefix);
      if (number > highest) highest = number;
    }
    name = std::string(prefix).append(std::to_string(uint64_t{highest} + 1));
  }
  // Without a "response" element the name is stored empty.
  context->SetParameterValue(resultParameter_, name);
  return true;
}

bool WizardServerTargetNameValidator::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  targetNameParameter_ = element.GetAttribute("targetName", "");
  targetAliasParameter_ = element.GetAttribute("targetAlias", "");
  generateName_ = element.GetAttributeBool("generateName", false);
  validate_ = element.GetAttributeBool("validate", false);
  saveParameter_ = element.GetAttribute("saveTargetNameInParam", "");
  prefixIqn_ = element.GetAttribute("prefixIQN", "");
  templateIqn_ = element.GetAttribute("templateIQN", "");
  invalidNameKey_ = element.GetAttribute("errorMessageInvalidTargetName", "");
  if (extended_) statusParameter_ = element.GetAttribute("requestTatgetNameExStatus", "");
  return WizardServerValidator::Load(element);
}

void WizardServerTargetNameValidator::Localize(const ILanguageDataProvider* provider) {
  if (provider == nullptr) return;
  WizardServerValidator::Localize(provider);
  invalidNameMessage_ = provider->GetText(invalidNameKey_);
}

bool WizardServerTargetNameValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                               std::string& message, std::string& details) {
  message.clear();
  details.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr || IsRequestEmpty()) return true;
  const std::string name = extended_ ? context->GetParameterValue(targetNameParameter_)
                                     : context->GetGenericParameterValue(targetNameParameter_);
  const bool checkLocally = !extended_ || validate_;
  if (checkLocally && !IsValidIqn(name)) {
    message = invalidNameMessage_;
    return false;
  }
  if (validate_) {
    const SharedPtr<Connection>& connection = context->GetConnection();
    if (connection.Get() != nullptr && connection->HasTarget(name)) {
      message = ErrorMessageText(context);
      return false;
    }
  }
  bool passes = false;
  xml::XmlNodeList targets;
  if (!FetchList(*context, ListKind::kTargets, message, details, passes, targets)) return passes;
  for (int i = 0; i < targets.GetCount(); ++i) {
    const SharedPtr<Target> target = CreateTargetFromXml(targets.GetItem(i));
    if (target.Get() == nullptr || !EqualsIgnoringCase(target->GetName(), name)) continue;
    if (extended_) {
      context->SetParameterValue(statusParameter_, kNameTakenStatus);
      return true;
    }
    message = ErrorMessageText(context);
    return false;
  }
  return true;
}
