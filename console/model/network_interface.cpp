#include "console/model/network_interface.h"

LumivaneNetworkInterface::LumivaneNetworkInterface(std::string_view addressText,
                                                   std::string_view portText)
    : NetworkInterface(addressText) {
  // Only a TCP port replaces the empty one: a value beyond 65535 is never cut to 16 bits.
  port_.SetValueText(portText);
}

LumivaneNetworkInterface::LumivaneNetworkInterface(std::string_view text)
    : LumivaneNetworkInterface(text.substr(0, text.find(':')),
                               text.find(':') == std::string_view::npos
                                   ? std::string_view()
                                   : text.substr(text.find(':') + 1)) {}

std::string LumivaneNetworkInterface::GetText() const {
  return GetAddress().GetValueText() + ":" + port_.GetValueText();
}
