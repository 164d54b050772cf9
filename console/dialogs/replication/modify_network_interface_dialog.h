#pragma once

#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"
#include "platform/ui/dialog/dialog.h"

// "Add Interface": asks for one new channel of a mirrored device toward a partner: an IPv4
// address, a port (3260 at first) and whether it carries the heartbeat. OK refuses a missing or
// loopback (127.0.0.x) address, 0.0.0.0 or a text that is no address, a missing port and one
// outside 1 to 65535, each with its message, and the dialog stays open. Read the results after
// DoModal returned IDOK. UI thread.
class ModifyNetworkInterfaceDialog : public ui::Dialog {
 public:
  static constexpr int kAddress = 3371;
  static constexpr int kPort = 33930;
  static constexpr int kHeartbeat = 3338;

  explicit ModifyNetworkInterfaceDialog(ui::Window* parent = nullptr);

  const WWTIPAddress& GetAddress() const { return address_; }
  const ZIZPortNumber& GetPort() const { return port_; }
  bool IsHeartbeat() const { return heartbeat_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  bool Validate();
  bool Refuse(const char* messageKey);

  WWTIPAddress address_;
  ZIZPortNumber port_;
  bool heartbeat_ = false;
};
