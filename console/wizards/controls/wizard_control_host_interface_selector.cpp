#include "console/wizards/controls/wizard_control_host_interface_selector.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/host_login_data.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "foundation/network/address_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/combo_box.h"

std::string InterfaceNetworkText(const std::string& address, const std::string& mask) {
  return GetNetworkAddress(address, mask).append(".");
}

WizardControlHostInterfaceSelector::WizardControlHostInterfaceSelector() = default;
WizardControlHostInterfaceSelector::WizardControlHostInterfaceSelector(
    const WizardControlHostInterfaceSelector& other)
    : WizardPageControl(other),
      remoteHost_(other.remoteHost_),
      excludeLocalInterface_(other.excludeLocalInterface_),
      addEmptyInterface_(other.addEmptyInterface_),
      maskParameter_(other.maskParameter_) {}
WizardControlHostInterfaceSelector::~WizardControlHostInterfaceSelector() = default;

bool WizardControlHostInterfaceSelector::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  const xml::XmlElement host = FirstChildNamed(element, "host", false);
  if (host.IsValid()) {
    remoteHost_ = SharedPtr<OperationRemoteHostParameters>(new OperationRemoteHostParameters());
    remoteHost_->Load(host);
  }
  const xml::XmlElement filter = FirstChildNamed(element, "filter", false);
  if (filter.IsValid()) {
    excludeLocalInterface_ = filter.GetAttributeBool("excludeLocalInterface", false);
    addEmptyInterface_ = filter.GetAttributeBool("addEmptyInterface", false);
    maskParameter_ = filter.GetAttribute("keepMaskInParam", "");
  }
  return true;
}

void WizardControlHostInterfaceSelector::Localize(const ILanguageDataProvider* provider) {
  WizardPageControl::Localize(provider);
  noneText_ = GetLocalizationManager().GetText("IDS_HOST_INTERFACE_SELECTOR_NONE");
}

bool WizardControlHostInterfaceSelector::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  windows_ = PlaceRefreshCombo(*this, *context, kComboBaseId, kLastComboId);
  if (windows_.combo != nullptr) {
    const int sideWidth = LayoutMetric(*context, WizardMetric::kSideButtonWidth);
    const int sideSpacing = LayoutMetric(*context, WizardMetric::kSideButtonSpacing);
    AdvancePastControl(*context, GetPosition(),
                       AddHeld(windows_.comboWidth, sideWidth + sideSpacing), windows_.height);
  }
  SetRendered();
  return true;
}

void WizardControlHostInterfaceSelector::SetValue(const std::string& text) {
  value_.SetValue(text);
  ShowValue();
}

void WizardControlHostInterfaceSelector::Notify(const std::string& name, const std::string& value) {
  WizardPageControl::Notify(name, value);
  if (EqualsIgnoringCase(name, "excludeInterface")) {
    excludedInterface_ = value;
    if (!excludedInterface_.empty() && value_.IsEqualToText(excludedInterface_)) {
      value_.Clear();
      ShowValue();
    }
    RefillList();
    return;
  }
  if (!EqualsIgnoringCase(name, "filterInterfaceMask")) return;
  for (const auto& [address, entry] : interfaces_) {
    if (EqualsIgnoringCase(value, "none")) {
      SetValue(value);
      return;
    }
    if (EqualsIgnoringCase(value, InterfaceNetworkText(address, entry.mask))) {
      SetValue(address);
      return;
    }
    SetValue("");
  }
}

void WizardControlHostInterfaceSelector::RefillList() {
  ui::ComboBox* combo = windows_.combo;
  if (combo == nullptr || !combo->IsCreated()) return;
  const std::string shown = combo->GetText();
  combo->ResetContent();
  for (const auto& [address, entry] : interfaces_) {
    if (excludeLocalInterface_ && IsLoopbackAddress(address)) continue;
    if (!excludedInterface_.empty() && EqualsIgnoringCase(excludedInterface_, address)) continue;
    combo->AddString(address);
  }
  if ((addEmptyInterface_ && combo->GetCount() > 0) ||
      (combo->GetCount() == 0 && !excludedInterface_.empty())) {
    combo->InsertString(0, noneText_);
  }
  if (!refreshing_) {
    for (int row = 0; row < combo->GetCount(); ++row) {
      if (EqualsIgnoringCase(combo->GetLBText(row), shown)) combo->SetCurSel(row);
    }
  }
  refreshing_ = false;
}

void WizardControlHostInterfaceSelector::FetchInterfaces() {
  refreshing_ = true;
  interfaces_.clear();
  value_.Clear();
  excludedInterface_.clear();
  WizardExecutionContext* context = GetExecutionContext();
  ConsoleFrontController* controller = GetFrontController();
  if (context != nullptr && controller != nullptr) {
    if (remoteHost_.Get() != nullptr && !remoteHost_->IsEmpty()) {
      const HostLoginData login = remoteHost_->GetLoginData(*context);
      controller->GetHostNetworkInterfaces(remoteHost_->GetHost(*context), &login, interfaces_);
    } else {
      controller->GetHostNetworkInterfaces(context->GetHostID(), nullptr, interfaces_);
    }
  }
  RefillList();
}

std::string WizardControlHostInterfaceSelector::GetWindowValue() const {
  return windows_.combo != nullptr && windows_.combo->IsCreated() ? windows_.combo->GetText()
                                                                   : std::string();
}

void WizardControlHostInterfaceSelector::StoreWindowValue() {
  value_.SetValue(GetWindowValue());
  WizardExecutionContext* context = GetExecutionContext();
  if (maskParameter_.empty() || context == nullptr) return;
  if (EqualsIgnoringCase(value_.GetText(), "none")) {
    context->SetParameterValue(maskParameter_, value_.GetText());
    return;
  }
  for (const auto& [address, entry] : interfaces_) {
    if (!EqualsIgnoringCase(address, value_.GetText())) continue;
    context->SetParameterValue(maskParameter_, InterfaceNetworkText(address, entry.mask));
    return;
  }
  // A typed address, or one no longer offered, has no network: the parameter is left alone.
}

bool WizardControlHostInterfaceSelector::IsValueChanged() const {
  return !value_.IsEqualToText(GetWindowValue());
}

bool WizardControlHostInterfaceSelector::HandleCommand(int code, int windowId) {
  if (WizardPageControl::HandleCommand(code, windowId)) return true;
  if (code == kWizardEventButtonClicked && windows_.buttonId != 0 && windowId == windows_.buttonId) {
    FetchInterfaces();
  }
  return false;
}

void WizardControlHostInterfaceSelector::ShowValue() {
  ui::ComboBox* combo = windows_.combo;
  if (combo == nullptr || !combo->IsCreated()) return;
  if (value_.IsEmpty()) {
    combo->SetCurSel(-1);
    combo->SetText(noneText_);
    return;
  }
  combo->SetText(value_.GetText());
  for (int row = 0; row < combo->GetCount(); ++row) {
    if (EqualsIgnoringCase(combo->GetLBText(row), value_.GetText())) {
      combo->SetCurSel(row);
      return;
    }
  }
}

void WizardControlHostInterfaceSelector::LoadFromContext() {
  if (windows_.combo != nullptr && windows_.combo->IsCreated() && windows_.combo->GetCount() == 0) {
    FetchInterfaces();
  }
  const bool changed = ReloadText(value_, defaultValue_.GetText());
  ShowValue();
  if (changed) FireEvent(kWizardEventValueChanged);
}
