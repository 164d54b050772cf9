#include "foundation/values/host_id/host_id.h"

#include <optional>

#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

// The port a text or an element names when it is one: 1 to 65535, read in 64 bits so that a
// larger value is refused rather than cut to 16 bits.
std::optional<int64_t> PortFrom(std::string_view text) {
  const int64_t value = StrToInt64(text, 0);
  if (value < 1 || value > ZIZPortNumber::kMaxPort) return std::nullopt;
  return value;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

ZIZPortNumber UncheckedPort(std::string_view text) {
  ZIZPortNumber port;
  port.ZIZNumeric::SetValue(StrToInt64(text, 0));
  return port;
}

}  // namespace

HostID::HostID(std::string_view hostName, std::string_view addressText,
               std::string_view portText)
    : hostName_(hostName), address_(addressText), port_(UncheckedPort(portText)) {}

HostID::HostID(std::string_view hostName, const WWTIPAddress& address, const ZIZPortNumber& port)
    : hostName_(hostName), address_(address), port_(port) {}

HostID::HostID(std::string_view addressOrName, std::string_view portText)
    : address_(addressOrName), port_(UncheckedPort(portText)) {
  if (!addressOrName.empty() && address_.IsEmpty()) hostName_ = addressOrName;
}

HostID::HostID(std::string_view displayText) { SetValueText(displayText); }

void HostID::SetHostName(std::string_view name) { hostName_ = UpperCase(name); }

bool HostID::IsEmpty() const {
  return hostName_.empty() && (address_.IsEmpty() || port_.IsEmpty());
}

bool HostID::IsEqual(const HostID& other) const {
  if (!address_.IsEqual(other.address_) || !port_.IsEqual(other.port_)) return false;
  if (!address_.IsEmpty() && !other.address_.IsEmpty()) return true;
  return EqualsIgnoringCase(hostName_, other.hostName_);
}

std::string HostID::GetKey() const {
  const std::string host = address_.IsEmpty() ? UpperCase(hostName_) : GetIPAddressText();
  return host + ":" + port_.GetValueText();
}

std::string HostID::GetValueText() const {
  if (hostName_.empty()) return " " + GetIPAddressText() + " : " + port_.GetValueText();
  if (address_.IsEmpty()) return " " + hostName_ + " : " + port_.GetValueText();
  return GetText();
}

std::string HostID::GetShortText() const {
  const std::string host = address_.IsEmpty() ? hostName_ : GetIPAddressText();
  return " " + host + " : " + port_.GetValueText();
}

std::string HostID::GetText() const {
  return " " + hostName_ + " ( " + GetIPAddressText() + " ) : " + port_.GetValueText();
}

bool HostID::CheckCondition(const IWizardCondition&, IWizardExecutionContext&) const {
  return false;
}

bool HostID::IsEqualToText(std::string_view text) const { return GetValueText() == text; }

void HostID::SetValueText(std::string_view text) {
  hostName_.clear();
  address_ = WWTIPAddress();
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  // The display forms put one blank before the colon; that character is dropped whatever it is.
  const std::string left = TrimWhiteSpace(text.substr(0, colon - 1));
  address_ = WWTIPAddress(left);
  if (address_.IsEmpty()) {
    const std::size_t open = left.find('(');
    const std::size_t close = open == std::string::npos ? open : left.find(')', open + 1);
    if (close != std::string::npos) {
      address_ = WWTIPAddress(TrimWhiteSpace(std::string_view(left).substr(open + 1, close - open - 1)));
      if (!address_.IsEmpty()) hostName_ = TrimWhiteSpace(std::string_view(left).substr(0, open));
    }
    if (address_.IsEmpty()) hostName_ = left;
  }
  if (const std::optional<int64_t> port = PortFrom(TrimWhiteSpace(text.substr(colon + 1)))) {
    port_.ZIZNumeric::SetValue(*port);
  }
}

bool HostID::Save(const xml::XmlElement& parent) const {
  if (!parent.IsValid()) return false;
  xml::XmlElement owner = parent;
  xml::XmlElement element = owner.AppendChild(kElementName);
  if (!element.IsValid()) return false;
  element.AppendChild("host").AppendCData(hostName_);
  element.AppendChild("ipaddress").SetText(GetIPAddressText());
  element.AppendChild("port").SetText(port_.GetValueText());
  return true;
}

bool HostID::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  hostName_ = element.GetChildText("host", "");
  std::string address;
  if (element.GetChildText("ipaddress", address) && !address.empty()) address_ = WWTIPAddress(address);
  std::string port;
  if (element.GetChildText("port", port)) {
    if (const std::optional<int64_t> value = PortFrom(port)) port_.ZIZNumeric::SetValue(*value);
  }
  return true;
}

void HostID::WriteText(const xml::XmlElement&) const {}
