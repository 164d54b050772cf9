#pragma once

#include <string>

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/wwt_ip_address.h"

namespace ui {
class IpAddress;
}

// The control of "ipAddress": a four-field IPv4 address window bound to one wizard parameter
// holding a dotted address. 0.0.0.0, and any text that is no address, count as no value: the
// evaluated value expression's address is shown instead. User-interface thread.
class WizardControlInputIPAddress : public WizardPageControl {
 public:
  static constexpr uint16_t kAddressBaseId = 3101;
  static constexpr int kLastAddressId = 3130;

  WizardControlInputIPAddress() = default;
  WizardControlInputIPAddress& operator=(const WizardControlInputIPAddress&) = delete;

  WizardPageControl* Clone() const override { return new WizardControlInputIPAddress(*this); }
  bool PlaceOnPage(ControlRenderContext* context) override;
  void SetValue(const std::string& text) override;
  // The window's four fields differ from the address.
  bool IsValueChanged() const override;
  // The base's parameter name, then the value expression's address as the initial one.
  void EvaluateValue(IWizardExecutionContext* context) override;
  void LoadFromContext() override;
  ZIZType* GetValueObject() override { return &address_; }
  void GetDisplayText(std::string& text) const override { text = address_.GetText(); }
  void StoreWindowValue() override;
  void ShowValue() override;
  int GetStandardWidth(const ControlRenderContext& context) const;

  const WWTIPAddress& GetAddress() const { return address_; }

 protected:
  WizardControlInputIPAddress(const WizardControlInputIPAddress& other) = default;

 private:
  ui::IpAddress* Window() const;
  bool WindowAddress(WWTIPAddress& shown) const;

  WWTIPAddress address_;
  WWTIPAddress initialAddress_;
};
