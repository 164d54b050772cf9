#pragma once

#include <string>

#include "console/services/localization/localizable.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"
#include "platform/ui/dialog/dialog.h"

// Edits the address and port of a server's control (management) interface. It only edits: the
// caller compares the result with what it handed in and sends what changed. OK takes the
// address as typed and the port when it is 1 to 65535 (another value leaves the port as it
// was); there is no check and no message. Values are read after DoModal returned IDOK. UI
// thread.
class InterfaceParametersDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplateId = 289;
  static constexpr int kAddressControl = 1132;
  static constexpr int kPortEdit = 1113;

  // `captionKey` is the message key of the window title.
  InterfaceParametersDialog(const HostID& server, const WWTIPAddress& address, const ZIZPortNumber& port,
                            std::string captionKey, ui::Window* parent = nullptr);
  ~InterfaceParametersDialog() override;

  WWTIPAddress GetAddress() const { return address_; }
  ZIZPortNumber GetPort() const { return port_; }
  const HostID& GetServer() const { return server_; }

  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void LoadValues();

  WWTIPAddress address_;
  ZIZPortNumber port_;
  HostID server_;
  std::string captionKey_;
};
