#include "console/wizards/controls/wizard_control_input_ip_address.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/expression.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/window/geometry.h"

namespace {

uint32_t Packed(const WWTIPAddress& address) {
  const std::string text = address.GetText();
  uint32_t packed = 0;
  unsigned parts[4] = {0, 0, 0, 0};
  std::sscanf(text.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
  for (unsigned part : parts) packed = (packed << 8) | (part & 0xFF);
  return packed;
}

WWTIPAddress Unpacked(uint32_t packed) {
  return WWTIPAddress(static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                      static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed));
}

}  // namespace

ui::IpAddress* WizardControlInputIPAddress::Window() const {
  return static_cast<ui::IpAddress*>(GetControlWindow());
}

bool WizardControlInputIPAddress::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto window = std::make_unique<ui::IpAddress>();
  const int id = AllocateRoutedWindowId(*this, kAddressBaseId, kLastAddressId, window.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  const WizardPageControlPosition& position = GetPosition();
  const int height = position.height != -1 ? position.height
                                            : LayoutMetric(*context, WizardMetric::kIpAddressHeight);
  OffsetByPosition(*context, position);
  ui::Size caption;
  CreateCaption(context, ui::Size{0, height}, caption);
  int width = position.width != -2 ? position.width : GetStandardWidth(*context);
  width = AddHeld(width, -(LayoutMetric(*context, WizardMetric::kSideButtonWidth) +
                           LayoutMetric(*context, WizardMetric::kSideButtonSpacing)));
  const WizardControlDescriptor& description = GetDescriptor();
  // The address window shows whatever the description's visible flag says.
  uint32_t style = ui::cs::kTabStop | ui::cs::kBorder;
  if (description.readonly || !description.enabled) style |= ui::cs::kDisabled;
  window->Create(context->GetParent(), id, "",
                 ui::Rect::FromSize(context->x(), context->y(), width, height), style);
  SetControlWindow(std::move(window), id);
  AdvancePastControl(*context, position, width, height);
  SetRendered();
  return true;
}

int WizardControlInputIPAddress::GetStandardWidth(const ControlRenderContext& context) const {
  return LayoutMetric(context, WizardMetric::kIpAddressWidth);
}

void WizardControlInputIPAddress::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  address_ = WWTIPAddress::ParseIPAddress(Expression(GetValueText()).Evaluate(context));
  initialAddress_ = address_;
}

void WizardControlInputIPAddress::LoadFromContext() {
  const std::string text = BoundParameterValue();
  address_ = WWTIPAddress::ParseIPAddress(text);
  if (address_.IsEmpty()) address_ = initialAddress_;
  ShowValue();
}

void WizardControlInputIPAddress::SetValue(const std::string& text) {
  address_ = WWTIPAddress::ParseIPAddress(text);
  ShowValue();
}

bool WizardControlInputIPAddress::WindowAddress(WWTIPAddress& shown) const {
  const ui::IpAddress* window = Window();
  if (GetPage() == nullptr || GetControlId() == 0 || window == nullptr || !window->IsCreated()) {
    return false;
  }
  uint32_t packed = 0;
  window->GetAddress(packed);
  shown = Unpacked(packed);
  return true;
}

bool WizardControlInputIPAddress::IsValueChanged() const {
  WWTIPAddress shown;
  return WindowAddress(shown) && !shown.IsEqual(address_);
}

void WizardControlInputIPAddress::StoreWindowValue() {
  WWTIPAddress shown;
  if (WindowAddress(shown) && !shown.IsEqual(address_)) address_ = shown;
}

void WizardControlInputIPAddress::ShowValue() {
  ui::IpAddress* window = Window();
  if (GetPage() == nullptr || GetControlId() == 0 || window == nullptr || !window->IsCreated()) {
    return;
  }
  window->SetAddress(Packed(address_));
}
