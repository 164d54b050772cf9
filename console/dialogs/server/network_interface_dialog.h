#pragma once

#include <string>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"
#include "platform/ui/dialog/dialog.h"

class LumivaneNetworkInterface;
class LumivaneServerNetworkInterfaces;

// Asks for one network interface (address and port) of a storage server and whether it is on.
// A new interface offers the server's own addresses and its listening port, and OK refuses an
// address that is missing, unreadable, 0.0.0.0 or 255.255.255.255, a port outside 1 to 65535 and
// an interface the server has already, each with its message. An existing interface shows its
// address and port locked, is not checked, and only its switch changes; read-only, OK is off.
// An interface given empty is asked for as a new one. The dialog only collects: read the
// values after DoModal returned IDOK. UI thread.
class NetworkInterfaceDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplateId = 1157;
  static constexpr int kAddressCombo = 1203;
  static constexpr int kPortEdit = 1113;
  static constexpr int kEnableBox = 1205;

  // A new interface.
  NetworkInterfaceDialog(const HostID& server, std::string titleKey, ui::Window* parent = nullptr);
  // An existing one (a missing or empty `entry` is asked for as a new one).
  NetworkInterfaceDialog(const HostID& server, std::string titleKey, const SharedPtr<LumivaneNetworkInterface>& entry,
                         bool enabled, bool readOnly, ui::Window* parent = nullptr);
  ~NetworkInterfaceDialog() override;

  WWTIPAddress GetAddress() const { return address_; }
  ZIZPortNumber GetPort() const { return port_; }
  bool IsInterfaceEnabled() const { return enabled_; }

  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void InitControls();
  bool Validate();
  bool Refuse(const char* messageKey);

  WWTIPAddress address_;
  ZIZPortNumber port_;
  HostID server_;
  std::string titleKey_;
  bool enabled_ = true;
  bool existing_ = false;
  bool readOnly_ = false;
  SharedPtr<LumivaneServerNetworkInterfaces> interfaces_;
};
