// The identity of one storage server inside the automation library.
#pragma once

#include <string>

class HostID;

namespace lumivanex {

// A storage server as scripts name it: host name, address and control port, all texts kept as
// given (the address is not validated). Every record of a server carries a copy; the server
// table and the control-protocol client key the server by GetKey. A plain value: copy it
// freely; one object is used by one thread at a time.
class LVHostID {
 public:
  LVHostID() = default;
  // The three texts unchanged (the host name is not upper-cased).
  LVHostID(std::string hostName, std::string address, std::string port);
  LVHostID(const LVHostID& other);
  LVHostID& operator=(const LVHostID& other);
  virtual ~LVHostID() = default;

  // The display text, for log lines: " address : port" without a host name, " name : port"
  // without an address, else " name ( address ) : port".
  virtual std::string GetText() const;
  virtual const std::string& GetHostName() const { return hostName_; }
  // Stores `name` upper-cased (a to z).
  virtual void SetHostName(const std::string& name);
  virtual std::string GetAddress() const { return address_; }
  virtual void SetAddress(const std::string& address) { address_ = address; }
  virtual std::string GetPort() const { return port_; }
  virtual void SetPort(const std::string& port) { port_ = port; }
  // The server's key, the control-protocol client's own (HostID::GetKey of ToHostID):
  // "10.0.0.5:3261", or the upper-cased host name and the port ("SRV:3261") without an address;
  // the empty text without a host name and an address.
  virtual std::string GetKey() const;
  // The key as log lines show it ("Added host to ServerStorage %s"): the address, or the
  // upper-cased host name without one, followed directly by the port ("10.0.0.53261"). Never a
  // key: "NODE1" with port 3261 and "NODE13" with port 261 read alike.
  std::string GetLogKey() const;
  // No host name, and the address or the port is empty.
  virtual bool IsEmpty() const;

  // The identity the control-protocol client takes for the same server: the address when it is
  // a dotted address, else (a name given as the address) that text as the host name to reach;
  // the host name; the port's leading digits.
  HostID ToHostID() const;

 private:
  std::string hostName_;
  std::string address_;
  std::string port_;
};

}  // namespace lumivanex
