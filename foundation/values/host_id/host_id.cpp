#include "foundation/values/host_id/host_id.h"

#include <cctype>

namespace {

std::int64_t LeadingDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  std::int64_t value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = value * 10 + (text[at] - '0');
  }
  return negative ? -value : value;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

HostID::HostID(std::string_view hostName, std::string_view addressText,
               std::string_view portText)
    : hostName_(hostName),
      address_(os::ParseIpv4(addressText).value_or(os::kIpv4Any)),
      port_(LeadingDecimal(portText)) {}

HostID::HostID(std::string_view addressOrName, std::string_view portText)
    : address_(os::ParseIpv4(addressOrName).value_or(os::kIpv4Any)),
      port_(LeadingDecimal(portText)) {
  if (!addressOrName.empty() && address_ == os::kIpv4Any) hostName_ = addressOrName;
}

void HostID::SetHostName(std::string_view name) { hostName_ = UpperCase(name); }

bool HostID::IsEmpty() const {
  return hostName_.empty() && (address_ == os::kIpv4Any || port_ == 0);
}

bool HostID::IsEqual(const HostID& other) const {
  if (address_ != other.address_ || port_ != other.port_) return false;
  if (address_ != os::kIpv4Any) return true;
  return UpperCase(hostName_) == UpperCase(other.hostName_);
}

std::string HostID::GetKey() const {
  const std::string host = address_ == os::kIpv4Any ? UpperCase(hostName_) : GetIPAddressText();
  return host + ":" + std::to_string(port_);
}

std::string HostID::GetValueText() const {
  const std::string port = std::to_string(port_);
  if (hostName_.empty()) return " " + GetIPAddressText() + " : " + port;
  if (address_ == os::kIpv4Any) return " " + hostName_ + " : " + port;
  return " " + hostName_ + " ( " + GetIPAddressText() + " ) : " + port;
}
