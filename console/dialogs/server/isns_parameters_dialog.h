#pragma once

#include <string>

#include "console/model/isns_server_descriptor.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

// Asks for one iSNS server of a storage server: its IPv4 address or DNS name and its port. A new
// one starts at the console's default iSNS server. OK refuses an empty name or port, a port
// outside 1 to 65535, a name holding "," or ":" (the list's separators) and a server the
// server's list has already (in the modify form the entry being modified counts too), each with
// its message; nothing changes until the input passes. It only edits: the caller puts the
// result into the list and sends it. Read after DoModal returned IDOK. UI thread.
class iSNSParametersDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplateId = 309;
  static constexpr int kAddressEdit = 1237;
  static constexpr int kPortEdit = 1238;

  // Adding a server.
  iSNSParametersDialog(const HostID& server, std::string captionKey, ui::Window* parent = nullptr);
  // Modifying `entry`.
  iSNSParametersDialog(const HostID& server, const iSNSServerDescriptor& entry, std::string captionKey,
                       ui::Window* parent = nullptr);
  ~iSNSParametersDialog() override;

  // The server as edited: by its name when it has one, else by its address.
  SharedPtr<iSNSServerDescriptor> GetServer() const;
  WWTIPAddress GetAddress() const { return address_; }
  ZIZPortNumber GetPort() const { return port_; }
  std::string GetName() const { return name_; }

  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void LoadValues();
  bool Validate();

  HostID server_;
  std::string captionKey_;
  ZIZPortNumber port_;
  WWTIPAddress address_;
  std::string name_;
  SharedPtr<iSNSServers> servers_;
};
