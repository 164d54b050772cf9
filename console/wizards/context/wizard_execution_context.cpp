#include "console/wizards/context/wizard_execution_context.h"

#include <cinttypes>

#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/loader/plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_application.h"
#include "console/services/log_manager.h"
#include "console/wizards/controls/wizard_context_parameter.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr char kSecretShown[] = "***";

bool IsSecretName(const std::string& name) {
  const std::string lower = LowerCaseAscii(name);
  // The mirror wizard's CHAP chains carry every node's logins and secrets in one text.
  return lower.find("password") != std::string::npos || lower.find("secret") != std::string::npos ||
         lower.rfind("_chap", 0) == 0;
}

// Replaces the texts of `element` and of the elements below it whose names are secret's: the
// document may have been set whole by a description, nested as it liked.
void MaskSecretElements(xml::XmlElement element) {
  if (IsSecretName(element.GetName())) {
    element.SetText(kSecretShown);
    return;
  }
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (child.IsValid()) MaskSecretElements(child);
  }
}

// The generic parameters' document with the texts of secret elements replaced.
std::string MaskedParametersXml(const std::string& text) {
  if (text.empty()) return text;
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(text)) return kSecretShown;
  const xml::XmlElement root = document.GetRoot();
  MaskSecretElements(root);
  return root.GetXml();
}

void AppendLine(std::string& text, const std::string& name, const std::string& shown) {
  text.append(name).append("='").append(shown).append("'\r\n");
}

const char* const kResetNames[] = {WizardExecutionContext::kRunWizardName,
                                   WizardExecutionContext::kRunCommandName,
                                   "DeviceName",
                                   "DiskID",
                                   "ModuleID",
                                   "CtxDeviceType",
                                   "DeviceSymName"};

}  // namespace

std::string ShownParameterValue(const std::string& name, const std::string& value) {
  if (IsSecretName(name)) return kSecretShown;
  if (name == WizardExecutionContext::kGenParamsXml) return MaskedParametersXml(value);
  return value;
}

WizardExecutionContext::WizardExecutionContext() = default;
WizardExecutionContext::~WizardExecutionContext() = default;

SharedPtr<WizardContextParameter> WizardExecutionContext::GetGenericParameter(
    const std::string& name) const {
  return generic_.GetValue(name);
}

void WizardExecutionContext::SetProductInfo(const SharedPtr<LumivaneProductInfo>& info) {
  productInfo_ = info;
}

void WizardExecutionContext::Trace(const char* format, const std::string& name,
                                   const std::string& value, const char* source) const {
  LogManager& log = GetLogManager();
  if (!log.IsTraceEnabled()) return;
  const auto identity = static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(this));
  const std::string shown = Shown(name, value);
  if (source != nullptr) {
    log.LogInfo(format, name.c_str(), shown.c_str(), source, identity);
  } else {
    log.LogInfo(format, name.c_str(), shown.c_str(), identity);
  }
}

void WizardExecutionContext::NoteSecretValue(const std::string& name, const std::string& value) const {
  if (!value.empty() && IsSecretName(name)) secretValues_.insert(value);
}

std::string WizardExecutionContext::Shown(const std::string& name, const std::string& value) const {
  if (!value.empty() && secretValues_.count(value) != 0) return kSecretShown;
  return ShownParameterValue(name, value);
}

std::string WizardExecutionContext::GetParameterValue(const std::string& name) const {
  if (name.empty()) return {};
  std::string value = GetGenericParameterValue(name);
  if (value.empty() && user_.Contains(name)) {
    value = UserValue(name);
    NoteSecretValue(name, value);
    Trace("GetParameterValue(\"%s\") returns \"%s\" (Dynamic) context=0x%" PRIxMAX, name, value,
          nullptr);
    return value;
  }
  const char* source = "Generic";
  if (value.empty() && device_.Get() != nullptr) {
    value = device_->GetParameter(name);
    source = "Device";
  }
  // The console's setting answers for the prefix no parameter sets: it is no parameter of its
  // own, so a context's parameters and dump stay what the wizard set.
  if (value.empty() && name == kTargetNamePrefix) {
    value = GetConfigurationManager().GetApplicationOptions().GetTargetNamePrefix();
    source = "Setting";
  }
  NoteSecretValue(name, value);
  Trace("GetParameterValue(\"%s\") returns \"%s\" (%s) context=0x%" PRIxMAX, name, value, source);
  return value;
}

void WizardExecutionContext::SetSecretParameterValue(const std::string& name,
                                                     const std::string& value) {
  if (!value.empty()) secretValues_.insert(value);
  SetParameterValue(name, value);
}

void WizardExecutionContext::SetParameterValue(const std::string& name, const std::string& value) {
  NoteSecretValue(name, value);
  Trace("SetParameterValue(\"%s\", \"%s\") context=0x%" PRIxMAX, name, value, nullptr);
  if (SharedPtr<WizardContextParameter> parameter = generic_.GetValue(name);
      parameter.Get() != nullptr) {
    parameter->SetValue(value);
  } else if (device_.Get() != nullptr && device_->HasParameter(name)) {
    device_->SetParameter(name, value);
  } else {
    user_.SetValue(name, value);
  }
}

void WizardExecutionContext::GetParameterAt(int index, std::string& name,
                                            std::string& value) const {
  name.clear();
  value.clear();
  if (index < 0) return;
  if (index < generic_.GetCount()) {
    name = generic_.GetNameAt(index);
    value = generic_.GetValueAt(index)->GetValueText();
    return;
  }
  index -= generic_.GetCount();
  if (index < user_.GetCount()) {
    name = user_.GetNameAt(index);
    value = user_.GetValueAt(index);
  }
}

std::string WizardExecutionContext::GetParameterName(int index) const {
  std::string name;
  std::string value;
  GetParameterAt(index, name, value);
  return name;
}

int WizardExecutionContext::GetParametersCount() const {
  return generic_.GetCount() + user_.GetCount();
}

const ILanguageDataProvider* WizardExecutionContext::GetLanguageDataProvider() const {
  const ILanguageDataProvider* provider = nullptr;
  if (plugin_ != nullptr) plugin_->GetLanguageDataProvider(&provider);
  return provider != nullptr ? provider : &GetLocalizationManager();
}

std::string WizardExecutionContext::GetGenParamsXml() const { return UserValue(kGenParamsXml); }

std::string WizardExecutionContext::GetGenericParameterValue(const std::string& name) const {
  SharedPtr<WizardContextParameter> parameter = generic_.GetValue(name);
  return parameter.Get() != nullptr && parameter->IsActual() ? parameter->GetValueText()
                                                             : std::string();
}

std::string WizardExecutionContext::GetGenericParameterCaption(const std::string& name) const {
  SharedPtr<WizardContextParameter> parameter = generic_.GetValue(name);
  return parameter.Get() != nullptr && parameter->IsActual() ? parameter->GetCaption()
                                                             : std::string();
}

void WizardExecutionContext::GetGenericParameterInfo(int index, std::string& caption,
                                                     std::string& value,
                                                     std::string& displayText) const {
  caption.clear();
  value.clear();
  displayText.clear();
  const SharedPtr<WizardContextParameter>& parameter = generic_.GetValueAt(index);
  caption = parameter->GetCaption();
  value = parameter->GetValueText();
  displayText = parameter->GetDisplayText();
}

std::string WizardExecutionContext::GetGenericParameterGroup(int index) const {
  return generic_.GetValueAt(index)->GetSummaryGroupId();
}

std::string WizardExecutionContext::GetGenericParameterName(int index) const {
  return generic_.GetNameAt(index);
}

bool WizardExecutionContext::IsGenericParameterActualAt(int index) const {
  if (index < 0 || index >= generic_.GetCount()) return true;
  return generic_.GetValueAt(index)->IsActual();
}

bool WizardExecutionContext::IsGenericParameterActual(const std::string& name) const {
  SharedPtr<WizardContextParameter> parameter = generic_.GetValue(name);
  return parameter.Get() == nullptr || parameter->IsActual();
}

bool WizardExecutionContext::IsGenericParameterNotLocalAt(int index) const {
  return generic_.GetValueAt(index)->IsExported();
}

bool WizardExecutionContext::HasParameter(const std::string& name) const {
  return generic_.Contains(name) || user_.Contains(name);
}

std::string WizardExecutionContext::GetRunWizardName() const { return UserValue(kRunWizardName); }

void WizardExecutionContext::SetPageVisible(const std::string& pageName, bool visible) {
  std::erase_if(pageVisibility_,
                [&](const auto& record) { return EqualsIgnoringCase(record.first, pageName); });
  pageVisibility_.emplace_back(pageName, visible);
}

bool WizardExecutionContext::IsPageVisible(const std::string& pageName) const {
  for (const auto& [name, visible] : pageVisibility_) {
    if (EqualsIgnoringCase(name, pageName)) return visible;
  }
  return true;
}

void WizardExecutionContext::Dump(std::string& text) const {
  std::vector<std::pair<std::string, std::string>> generic, user, device;
  for (int i = 0; i < generic_.GetCount(); ++i) {
    generic.emplace_back(generic_.GetNameAt(i), generic_.GetValueAt(i)->GetValueText());
  }
  for (int i = 0; i < user_.GetCount(); ++i) user.emplace_back(user_.GetNameAt(i), user_.GetValueAt(i));
  for (int i = 0; device_.Get() != nullptr && i < device_->GetParameterCount(); ++i) {
    std::string name;
    std::string value;
    device_->GetParameterAt(i, name, value);
    device.emplace_back(std::move(name), std::move(value));
  }
  // Every secret first, so that a copy listed before its source is hidden too.
  for (const auto* list : {&generic, &user, &device}) {
    for (const auto& [name, value] : *list) NoteSecretValue(name, value);
  }
  const auto append = [&](const std::vector<std::pair<std::string, std::string>>& list) {
    for (const auto& [name, value] : list) AppendLine(text, name, Shown(name, value));
  };
  text.append("--------------------Wizard context dump begin---------------------------------\r\n");
  text.append("Generic parameters\r\n");
  append(generic);
  text.append("\r\n").append("User defined parameters\r\n");
  append(user);
  if (device_.Get() != nullptr) {
    text.append("\r\n").append("Device information\r\n");
    append(device);
  }
  text.append("--------------------Wizard context dump end-----------------------------------");
}

HostID WizardExecutionContext::GetHostID() const {
  if (connection_.Get() != nullptr) return connection_->GetHostID();
  return HostID(GetParameterValue("hostName"), GetParameterValue("port"));
}

void WizardExecutionContext::SetHost(const HostID& host) {
  connection_ = SharedPtr<Connection>();
  if (host.IsEmpty()) {
    for (const char* name : {kCurrentHostName, kCurrentHostIP, kCurrentHostPort, kHostId}) {
      user_.SetValue(name, "");
    }
    return;
  }
  connection_ = GetConnectionsStorage().FindConnection(host);
  user_.SetValue(kCurrentHostName, host.GetHostName());
  user_.SetValue(kCurrentHostIP, host.GetIPAddressText());
  user_.SetValue(kCurrentHostPort, host.GetPort().GetValueText());
  user_.SetValue(kHostId, host.GetValueText());
}

void WizardExecutionContext::SetDevice(const SharedPtr<Device>& device, bool copyParameters) {
  device_ = device;
  if (!copyParameters || device_.Get() == nullptr) return;
  for (int i = 0; i < device_->GetParameterCount(); ++i) {
    std::string name;
    std::string value;
    device_->GetParameterAt(i, name, value);
    SetParameterValue(name, value);
  }
}

void WizardExecutionContext::ApplyInitialParameters() {
  for (const auto& [name, value] : initialParameters_) SetParameterValue(name, value);
}

void WizardExecutionContext::SetRunWizardName(const std::string& name) {
  user_.SetValue(kRunWizardName, name);
}

void WizardExecutionContext::SetRunCommandName(const std::string& name) {
  user_.SetValue(kRunCommandName, name);
}

std::string WizardExecutionContext::GetRunCommandName() const { return UserValue(kRunCommandName); }

void WizardExecutionContext::ResetParameters() {
  generic_.Clear();
  for (const char* name : kResetNames) user_.SetValue(name, "");
  pageVisibility_.clear();
}

bool WizardExecutionContext::IsParameterEnabled(const std::string& name) const {
  const SharedPtr<WizardContextParameter> parameter = GetGenericParameter(name);
  return parameter.Get() == nullptr || parameter->GetControl()->IsEnabled();
}
