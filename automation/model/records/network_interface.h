// A network interface of a storage server: address, port, mask and MAC address.
#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"

namespace lumivanex {

// The address alone. Records are deleted as LumivaneNetworkInterface, never through this base.
class NetworkInterface {
 public:
  explicit NetworkInterface(const WWTIPAddress& address) : address_(address) {}

  // The same four octets; false for an empty pointer.
  virtual bool IsSameAddress(const SharedPtr<class LumivaneNetworkInterface>& other) const;
  virtual std::string GetText() const { return address_.GetValueText(); }
  const WWTIPAddress& GetAddress() const { return address_; }

 protected:
  ~NetworkInterface() = default;

 private:
  WWTIPAddress address_;
};

// An interface as the server lists it or a mirrored device's channel names it. Unchanged after
// construction; shared through SharedPtr.
class LumivaneNetworkInterface : public NetworkInterface {
 public:
  // The address and mask as the address parser reads them (0.0.0.0 when they do not parse), the
  // port's leading number without a range check (0 without digits), the MAC text unchanged.
  LumivaneNetworkInterface(const std::string& address, const std::string& port,
                           const std::string& mask, const std::string& mac);
  virtual ~LumivaneNetworkInterface() = default;

  // "address:port".
  std::string GetText() const override;
  // Address 0.0.0.0 or port 0.
  virtual bool IsEmpty() const;
  // Address, port, mask and MAC (with regard to case) all equal.
  virtual bool Matches(const WWTIPAddress& address, const ZIZPortNumber& port,
                       const WWTIPAddress& mask, const std::string& mac) const;
  // Matches of the other record's values; false for an empty pointer.
  virtual bool IsEqual(const SharedPtr<LumivaneNetworkInterface>& other) const;

  const ZIZPortNumber& GetPort() const { return port_; }
  const WWTIPAddress& GetMask() const { return mask_; }
  std::string GetMACAddress() const { return mac_; }

 private:
  ZIZPortNumber port_;
  WWTIPAddress mask_;
  std::string mac_;
};

}  // namespace lumivanex
