#pragma once

#include <string>

#include "console/model/network_interface_address.h"
#include "console/wizards/controls/wizard_control_refresh_combo.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_text.h"

struct HostLoginData;
struct OperationRemoteHostParameters;
class IConsoleExecutionContext;

// The control of "hostInterfaceSelector": a combo box of a storage server's IPv4 interfaces,
// with a refresh button and optionally a "None" row; the value is the chosen address. The
// server is the wizard's own, or the remote host its "host" child names (logged in with the
// credentials that host's parameters hold). "excludeInterface" takes an address out of the
// list, "filterInterfaceMask" chooses the interface that lies in a network, and the network of
// the chosen interface (address AND mask, each part followed by ".") can go to the parameter
// "keepMaskInParam" names. User-interface thread.
class WizardControlHostInterfaceSelector : public WizardPageControl {
 public:
  static constexpr uint16_t kComboBaseId = 3232;
  static constexpr int kLastComboId = 3241;

  WizardControlHostInterfaceSelector();
  ~WizardControlHostInterfaceSelector() override;
  WizardControlHostInterfaceSelector& operator=(const WizardControlHostInterfaceSelector&) = delete;

  // The base reading, then the "host" and "filter" children.
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override {
    return new WizardControlHostInterfaceSelector(*this);
  }
  void Localize(const ILanguageDataProvider* provider) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  void SetValue(const std::string& text) override;
  // "excludeInterface" and "filterInterfaceMask".
  void Notify(const std::string& name, const std::string& value) override;
  bool IsValueChanged() const override;
  // The refresh button fetches the interfaces again; the page raises no event for it.
  bool HandleCommand(int code, int windowId) override;
  // Fetches first while the list is empty.
  void LoadFromContext() override;
  ZIZType* GetValueObject() override { return &value_; }
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  // The window's text, and the network of its interface into the mask parameter.
  void StoreWindowValue() override;
  void ShowValue() override;

  void FetchInterfaces();
  std::string GetWindowValue() const;
  const NetworkInterfaceAddresses& GetInterfaces() const { return interfaces_; }
  const RefreshComboWindows& GetWindows() const { return windows_; }

 protected:
  WizardControlHostInterfaceSelector(const WizardControlHostInterfaceSelector& other);

 private:
  void RefillList();

  RefreshComboWindows windows_;
  ZIZText value_;
  ZIZText defaultValue_;
  SharedPtr<OperationRemoteHostParameters> remoteHost_;
  NetworkInterfaceAddresses interfaces_;
  bool excludeLocalInterface_ = false;
  bool addEmptyInterface_ = false;
  bool refreshing_ = false;
  std::string excludedInterface_;
  std::string maskParameter_;
  std::string noneText_;
};

// The network of `address` under `mask`: each part of the address ANDed with the mask's part
// (missing or unreadable parts as 0), each followed by ".".
std::string InterfaceNetworkText(const std::string& address, const std::string& mask);
