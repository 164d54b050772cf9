#pragma once

#include <string>
#include <string_view>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"

// The address of one network interface of a server. A plain value.
class NetworkInterface {
 public:
  NetworkInterface() = default;
  // The text parsed as an address; anything else gives 0.0.0.0.
  explicit NetworkInterface(std::string_view addressText) : address_(addressText) {}
  explicit NetworkInterface(const WWTIPAddress& address) : address_(address) {}
  virtual ~NetworkInterface() = default;
  NetworkInterface(const NetworkInterface&) = default;
  NetworkInterface& operator=(const NetworkInterface&) = default;

  // The addresses are equal.
  virtual bool IsSameInterface(const NetworkInterface& other) const {
    return address_.IsEqual(other.address_);
  }
  // The addresses are equal, whatever the kinds; an empty pointer is never equal.
  bool IsEqual(const SharedPtr<NetworkInterface>& other) const {
    return other.Get() != nullptr && address_.IsEqual(other->address_);
  }
  // The dotted address.
  virtual std::string GetText() const { return address_.GetValueText(); }

  const WWTIPAddress& GetAddress() const { return address_; }
  void SetAddress(const WWTIPAddress& address) { address_.Assign(address); }
  // The text parsed as an address; anything else gives 0.0.0.0.
  void SetAddress(std::string_view addressText) { address_.Assign(WWTIPAddress(addressText)); }

 protected:
  WWTIPAddress& Address() { return address_; }

 private:
  WWTIPAddress address_;
};

// A server interface with a TCP port: an iSCSI listen port, an active port or the control
// interface. A plain value.
class LumivaneNetworkInterface : public NetworkInterface {
 public:
  LumivaneNetworkInterface() = default;
  LumivaneNetworkInterface(const WWTIPAddress& address, const ZIZPortNumber& port)
      : NetworkInterface(address), port_(port) {}
  // The address from `addressText`; the port from `portText` when it is 1 to 65535, else none.
  LumivaneNetworkInterface(std::string_view addressText, std::string_view portText);
  // "address:port"; a text without ":" gives that address and no port, and a port outside 1 to
  // 65535 gives no port.
  explicit LumivaneNetworkInterface(std::string_view text);
  ~LumivaneNetworkInterface() override = default;
  LumivaneNetworkInterface(const LumivaneNetworkInterface&) = default;
  LumivaneNetworkInterface& operator=(const LumivaneNetworkInterface&) = default;

  // "address:port".
  std::string GetText() const override;
  // The address or the port is empty.
  virtual bool IsEmpty() const { return GetAddress().IsEmpty() || port_.IsEmpty(); }
  using NetworkInterface::IsEqual;
  virtual bool IsEqual(const WWTIPAddress& address, const ZIZPortNumber& port) const {
    return GetAddress().IsEqual(address) && port_.IsEqual(port);
  }
  virtual bool IsEqual(const LumivaneNetworkInterface& other) const {
    return IsEqual(other.GetAddress(), other.port_);
  }
  // The other interface has the same address and port; an empty pointer never has.
  bool IsSame(const SharedPtr<LumivaneNetworkInterface>& other) const {
    return other.Get() != nullptr && IsEqual(*other);
  }

  const ZIZPortNumber& GetPort() const { return port_; }
  void SetPort(const ZIZPortNumber& port) { port_ = port; }
  // A text outside 1 to 65535 leaves the port as it was.
  void SetPortText(std::string_view text) { port_.SetValueText(text); }

 private:
  ZIZPortNumber port_;
};
