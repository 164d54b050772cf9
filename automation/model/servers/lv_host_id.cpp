/*
 * Keeps a server's host name, address and port as texts and derives display texts, keys and a
 * HostID from them. GetKey goes through ToHostID, so it agrees with the key of the matching
 * HostID, while GetLogKey joins the fields directly. Only SetHostName upper-cases the name; the
 * constructors keep it as given.
 */
#include "automation/model/servers/lv_host_id.h"

#include <utility>

#include "foundation/values/host_id/host_id.h"
#include "platform/os/net.h"

namespace lumivanex {

namespace {

// Upper-casing as the C library's default locale does it: a to z only.
std::string UpperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

LVHostID::LVHostID(std::string hostName, std::string address, std::string port)
    : hostName_(std::move(hostName)), address_(std::move(address)), port_(std::move(port)) {}

LVHostID::LVHostID(const LVHostID& other)
    : hostName_(other.GetHostName()), address_(other.GetAddress()), port_(other.GetPort()) {}

LVHostID& LVHostID::operator=(const LVHostID& other) {
  hostName_ = other.hostName_;
  address_ = other.address_;
  port_ = other.port_;
  return *this;
}

std::string LVHostID::GetText() const {
  if (hostName_.empty()) return " " + address_ + " : " + port_;
  if (address_.empty()) return " " + hostName_ + " : " + port_;
  return " " + hostName_ + " ( " + address_ + " ) : " + port_;
}

void LVHostID::SetHostName(const std::string& name) { hostName_ = UpperCased(name); }

std::string LVHostID::GetKey() const {
  if (hostName_.empty() && address_.empty()) return {};  // names no server
  return ToHostID().GetKey();
}

std::string LVHostID::GetLogKey() const {
  return (address_.empty() ? UpperCased(hostName_) : address_) + port_;
}

// A host name alone is enough; without one, both address and port are needed.
bool LVHostID::IsEmpty() const { return hostName_.empty() && (address_.empty() || port_.empty()); }

HostID LVHostID::ToHostID() const {
  // An empty or IPv4 address keeps all three fields. Otherwise the address text takes the host
  // name's place and the stored host name is dropped.
  if (address_.empty() || os::ParseIpv4(address_)) return HostID(hostName_, address_, port_);
  // A name in the address field is what the server is reached by.
  return HostID(address_, "", port_);
}

}  // namespace lumivanex
