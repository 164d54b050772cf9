#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"
#include "foundation/values/ziz_type.h"

// The identity of one storage server: a host name, an IPv4 address (0.0.0.0 counts as empty)
// and a TCP port (0 counts as empty). It names the server in the connection table of the
// control-protocol client, whose key is GetKey, and in every console object that acts on a
// server. As a member of the typed-value family it shows itself, parses its display text and
// is written to and read from XML as the element "HostId".
//
// Only SetHostName upper-cases the name; every comparison of names ignores case.
//
// A plain value: copy it freely; one object is used by one thread at a time.
class HostID : public ZIZType {
 public:
  static constexpr const char* kElementName = "HostId";

  // Empty name, address 0.0.0.0, port 0.
  HostID() = default;
  // The name unchanged; the address parsed from dotted text (anything else gives 0.0.0.0); the
  // port's leading decimal digits, without a range check.
  HostID(std::string_view hostName, std::string_view addressText, std::string_view portText);
  HostID(std::string_view hostName, const WWTIPAddress& address, const ZIZPortNumber& port);
  // The text is tried as an address; a non-empty text that is none becomes the host name.
  HostID(std::string_view addressOrName, std::string_view portText);
  // An empty value that then parses `displayText` (SetValueText).
  explicit HostID(std::string_view displayText);
  ~HostID() override = default;
  HostID(const HostID&) = default;
  HostID& operator=(const HostID&) = default;

  // " name ( address ) : port", or " address : port" without a name, or " name : port" without
  // an address.
  std::string GetValueText() const override;
  // A server identity answers no condition: always false.
  bool CheckCondition(const IWizardCondition& condition,
                      IWizardExecutionContext& context) const override;
  // GetValueText equals `text` exactly.
  bool IsEqualToText(std::string_view text) const override;
  // Parses a display text: empties the name and the address (the port stays), then reads the
  // part before the first ":" as "address", "name ( address )" or "name", and the part after
  // it as the port, which only a value of 1 to 65535 replaces. A text without ":", or with ":"
  // first, leaves the name and the address empty.
  void SetValueText(std::string_view text) override;
  std::string GetTypeName() const override { return kElementName; }
  // True when there is no host name and the address or the port is empty.
  bool IsEmpty() const override;

  // Appends "HostId" to `parent` with the children "host" (CDATA), "ipaddress" and "port";
  // nothing for an empty parent.
  bool Save(const xml::XmlElement& parent) const override;
  // Reads a "HostId" element: "host" (empty when missing), then "ipaddress" when present and
  // not empty, then "port" when present and from 1 to 65535 (otherwise the port stays as it
  // was). Nothing for an empty element; the name keeps its case.
  bool Load(const xml::XmlElement& element) override;
  // A server identity is never written as a plain parameter value: does nothing.
  void WriteText(const xml::XmlElement& element) const override;
  // The long form " name ( address ) : port", whatever parts are empty.
  std::string GetText() const override;

  const std::string& GetHostName() const { return hostName_; }
  // Stores `name` upper-cased.
  void SetHostName(std::string_view name);
  WWTIPAddress GetIPAddress() const { return address_; }
  void SetIPAddress(const WWTIPAddress& address) { address_.Assign(address); }
  // The dotted address text; "0.0.0.0" when there is no address.
  std::string GetIPAddressText() const { return address_.GetValueText(); }
  ZIZPortNumber GetPort() const { return port_; }
  // Takes the port's value unchecked.
  void SetPort(const ZIZPortNumber& port) { port_ = port; }

  // The same server: the same address and port, and, unless both have an address, the same
  // host name ignoring case.
  bool IsEqual(const HostID& other) const;

  // The connection-table key: the address text, or the upper-cased host name when there is no
  // address, then ":" and the port in decimal ("10.0.0.5:3261", "SRV01:3261"). The separator
  // keeps "NODE1" with port 3261 apart from "NODE13" with port 261. Every place that makes or
  // compares connection keys calls this one function.
  std::string GetKey() const;

  // " address : port", or " name : port" when there is no address.
  std::string GetShortText() const;

  // The name of the element that records embedding an identity look for: "HostId".
  static std::string GetElementName() { return kElementName; }

 private:
  std::string hostName_;
  WWTIPAddress address_;
  ZIZPortNumber port_;
};

// The identity that stands for no server: empty name, address 0.0.0.0, port 0.
class EmptyHostID : public HostID {
 public:
  EmptyHostID() = default;
  ~EmptyHostID() override = default;
};
