#include "foundation/values/wwt_ip_address.h"

#include <cstring>
#include <optional>

#include "platform/os/net.h"

std::string WWTIPAddress::GetValueText() const {
  return std::to_string(octets_[0]) + "." + std::to_string(octets_[1]) + "." +
         std::to_string(octets_[2]) + "." + std::to_string(octets_[3]);
}

bool WWTIPAddress::CheckCondition(const IWizardCondition&, IWizardExecutionContext&) const {
  return false;
}

bool WWTIPAddress::IsEqualToText(std::string_view text) const {
  return IsEqual(ParseIPAddress(text));
}

bool WWTIPAddress::IsEmpty() const { return octets_ == std::array<uint8_t, 4>{}; }

bool WWTIPAddress::Save(const xml::XmlElement& element) const {
  WriteElementText(element, GetValueText());
  return true;
}

bool WWTIPAddress::Load(const xml::XmlElement& element) {
  const std::optional<std::string> text = ReadableText(element);
  if (!text || text->empty()) return false;
  SetValueText(*text);
  return true;
}

void WWTIPAddress::WriteText(const xml::XmlElement& element) const {
  WriteElementText(element, GetValueText());
}

uint32_t WWTIPAddress::GetAddress() const {
  uint32_t address = 0;
  std::memcpy(&address, octets_.data(), sizeof address);
  return address;
}

WWTIPAddress WWTIPAddress::ParseIPAddress(std::string_view text) {
  WWTIPAddress parsed;
  if (const std::optional<os::Ipv4Address> address = os::ParseIpv4(text)) {
    std::memcpy(parsed.octets_.data(), &*address, sizeof *address);
  }
  return parsed;
}
