#include <cstdio>
#include <memory>

#include "console/controller/iconsole.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/model/device_types_registry.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/loader/device_registration.h"
#include "console/wizards/description/wizard_descriptor.h"
#include "control_client/command_builder.h"
#include "control_client/response.h"
#include "foundation/values/parameters.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace {

// "DiskID" values run from 0 to this, as the platform's small random numbers did.
constexpr unsigned kDiskIdRange = 32768;

// The wizard's parameters as the console's queries read them.
class ContextParameters : public IParameters {
 public:
  explicit ContextParameters(const IWizardExecutionContext& context) : context_(context) {}
  std::string GetParameter(const std::string& name) const override {
    return context_.GetParameterValue(name);
  }
  void GetParameterAt(int, std::string& name, std::string& value) const override {
    name.clear();
    value.clear();
  }
  std::string GetParameterName(int) const override { return {}; }
  int GetParameterCount() const override { return 0; }

 private:
  const IWizardExecutionContext& context_;
};

// The large icon that another plug-in declares for one of its device types.
ui::Image LargeIconOfPlugin(unsigned uid, const std::string& deviceType) {
  IPlugin* plugin = LookupPlugin(uid);
  if (plugin == nullptr) return {};
  DeviceInfoRegistrator types;
  if (plugin->RegisterDeviceTypes(&types) != 0) return {};
  const SharedPtr<::DeviceInfo> type = types.FindByDeviceType(deviceType);
  return type.Get() != nullptr ? type->GetIcons().large : ui::Image();
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string GenerateDeviceName(const std::string& prefix, const std::vector<std::string>& existing) {
  // The numbers are kept as digit texts: a server's name may hold more digits than any integer,
  // and a number cut short could make the new name one that exists.
  std::string largest = "0";
  for (const std::string& name : existing) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::size_t first = prefix.size();
    std::size_t end = first;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    while (first < end && name[first] == '0') ++first;
    const std::string number = first < end ? name.substr(first, end - first) : std::string("0");
    if (number.size() > largest.size() || (number.size() == largest.size() && number > largest)) {
      largest = number;
    }
  }
  std::size_t digit = largest.size();
  while (digit > 0 && largest[digit - 1] == '9') largest[--digit] = '0';
  if (digit == 0) {
    largest.insert(0, 1, '1');
  } else {
    ++largest[digit - 1];
  }
  return prefix + largest;
}

std::string NewDiskId() {
  uint16_t random = 0;
  const std::unique_ptr<CryptoProvider> source = NewCryptoProvider();
  if (source == nullptr || !source->Fill(&random, sizeof random)) random = 0;
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(random % kDiskIdRange));
  return text;
}

const GenericPlugin::DeviceInfo* GenericPlugin::FindDeviceInfoOfWizard(
    IWizardExecutionContext* context) const {
  const WizardDescriptor* wizard = FindWizard(context->GetParameterValue("RunWizardName"));
  return wizard != nullptr ? FindDeviceInfo(wizard->GetDeviceType()) : nullptr;
}

int GenericPlugin::PrepareNewDevice(IWizardExecutionContext* context, std::string& deviceName,
                                    std::string& summary, ui::Image& largeIcon) {
  if (context == nullptr) return 0;
  const DeviceInfo* info = FindDeviceInfoOfWizard(context);
  deviceName = context->GetParameterValue("DeviceName");
  if (deviceName.empty()) {
    const std::string prefix = info != nullptr ? info->symName : std::string();
    std::vector<std::string> names;
    if (console_ != nullptr) console_->GetDeviceNamesOfType(prefix, ContextParameters(*context), names);
    deviceName = GenerateDeviceName(prefix, names);
    context->SetParameterValue("DeviceName", deviceName);
  }
  largeIcon = info != nullptr ? GetIcon(info->largeIconId) : ui::Image();
  // One line per generic parameter the device gets (actual, its control not local) that has
  // a caption and a value, in the context's order.
  summary.clear();
  for (int i = 0; i < context->GetGenericParametersCount(); ++i) {
    if (!context->IsGenericParameterActualAt(i) || !context->IsGenericParameterNotLocalAt(i)) continue;
    std::string caption, value, displayText;
    context->GetGenericParameterInfo(i, caption, value, displayText);
    if (caption.empty() || value.empty()) continue;
    if (caption.back() == ':') caption.pop_back();
    summary.append(caption).append(" : ").append(displayText.empty() ? value : displayText).append(" \r\n");
  }
  return 0;
}

int GenericPlugin::GetCreatedDevice(IWizardExecutionContext* context, std::string& deviceName,
                                    std::string& targetName, ui::Image& icon) {
  if (context == nullptr) return 0;
  deviceName = context->GetParameterValue("DeviceName");
  if (deviceName.empty()) deviceName = context->GetParameterValue("localDeviceName");
  targetName = context->GetParameterValue("TargetName");
  icon = ui::Image();
  if (!deviceName.empty()) {
    if (StartsWith(deviceName, "Vorlanset") || StartsWith(deviceName, "ControlDevice")) {
      icon = LargeIconOfPlugin(11115, "Image File");
    } else if (StartsWith(deviceName, "lsfs")) {
      icon = LargeIconOfPlugin(11126, "LSFS Disk");
    } else if (StartsWith(deviceName, "Quillmont")) {
      icon = LargeIconOfPlugin(11116, "Quillmont");
    }
  }
  if (icon.IsNull()) {
    const DeviceInfo* info = FindDeviceInfoOfWizard(context);
    if (info != nullptr) icon = GetIcon(info->largeIconId);
  }
  return 0;
}

int GenericPlugin::PrepareAddDeviceCommand(IWizardExecutionContext* context,
                                           LVCommandBuilder& command) {
  if (context == nullptr) return 0;
  command.AddParam("DeviceName", context->GetParameterValue("DeviceName"));
  command.ImportParams(context->GetParameterValue("GEN_PARAMS_XML"));
  command.AddParam("DiskID", NewDiskId());
  if (command.GetName() == "add") {
    const WizardDescriptor* wizard = FindWizard(context->GetParameterValue("RunWizardName"));
    const SharedPtr<::DeviceInfo> type = wizard != nullptr
                                             ? GetDeviceTypesRegistry().FindDeviceType(wizard->GetDeviceType())
                                             : SharedPtr<::DeviceInfo>();
    command.SetModuleId(type.Get() != nullptr ? type->GetModuleIdText() : std::string());
  }
  return 0;
}

int GenericPlugin::TakeAddDeviceResponse(IWizardExecutionContext* context, const CLVResponse& reply,
                                         bool& taken) {
  taken = true;
  if (context == nullptr) return 0;
  const std::string target = reply.GetParamValue("TargetName");
  if (!target.empty()) context->SetParameterValue("TargetName", target);
  context->SetParameterValue("DeviceName", reply.GetParamValue("DeviceName"));
  context->SetParameterValue("deviceID", reply.GetParamValue("DeviceId"));
  return 0;
}
