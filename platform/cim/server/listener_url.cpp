#include "platform/cim/server/listener_url.h"

#include <arpa/inet.h>

#include "platform/cim/framework/text_compare.h"

namespace cimserver {
namespace {

bool fail(std::string* error, std::string text) {
  *error = std::move(text);
  return false;
}

// A dotted IPv4 address of four decimal parts, each 0 to 255 without leading zeros.
bool dotted(std::string_view text, uint32_t* host_order) {
  uint32_t value = 0;
  int parts = 0;
  size_t at = 0;
  while (parts < 4) {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const std::string_view part = text.substr(at, end - at);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    const int number = std::stoi(std::string(part));
    if (number > 255) return false;
    value = value << 8 | static_cast<uint32_t>(number);
    ++parts;
    if (parts < 4) {
      if (end >= text.size() || text[end] != '.') return false;
      at = end + 1;
    } else if (end != text.size()) {
      return false;
    }
  }
  *host_order = value;
  return true;
}

}  // namespace

bool parse_listener_url(std::string_view text, Listener_Url* url, std::string* error) {
  if (text.size() > kMaxListenerUrlLength) {
    return fail(error, "the destination is longer than " + std::to_string(kMaxListenerUrlLength) + " bytes");
  }
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      return fail(error, "the destination holds a blank, a control character or a character beyond ASCII");
    }
  }
  Listener_Url out;
  std::string_view rest;
  if (cimple::equal_ignoring_case(text.substr(0, 7), "http://")) {
    rest = text.substr(7);
  } else if (cimple::equal_ignoring_case(text.substr(0, 8), "https://")) {
    out.https = true;
    rest = text.substr(8);
  } else {
    return fail(error, "the destination '" + std::string(text.substr(0, 64)) + "' is no http or https URL");
  }
  const size_t path_at = rest.find('/');
  const std::string_view authority = rest.substr(0, path_at);
  out.path = path_at == std::string_view::npos ? "/" : std::string(rest.substr(path_at));
  if (out.path.find_first_of("?#") != std::string::npos) return fail(error, "the destination has a query or fragment");
  if (authority.find('@') != std::string_view::npos) return fail(error, "the destination names a user");
  const size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  out.port = out.https ? 443 : 80;
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535) {
      return fail(error, "the destination's port '" + std::string(port.substr(0, 16)) + "' is no port 1 to 65535");
    }
    out.port = static_cast<uint16_t>(std::stoi(std::string(port)));
  }
  uint32_t host_order = 0;
  if (cimple::equal_ignoring_case(host, "localhost")) {
    host_order = 0x7F000001u;
  } else if (!dotted(host, &host_order)) {
    return fail(error, "the destination's host '" + std::string(host.substr(0, 64)) +
                           "' is no dotted IPv4 address (names are not looked up)");
  }
  out.host = std::string(host);
  out.address = htonl(host_order);
  *url = std::move(out);
  return true;
}

Listener_Networks::Listener_Networks() : networks_{{0x7F000000u, 8}} {}

bool Listener_Networks::parse(std::string_view text, std::string* error) {
  std::vector<std::pair<uint32_t, int>> parsed;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = text.substr(at, end - at);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    const size_t slash = entry.find('/');
    uint32_t address = 0;
    int bits = 32;
    bool ok = dotted(entry.substr(0, slash), &address);
    if (ok && slash != std::string_view::npos) {
      const std::string_view length = entry.substr(slash + 1);
      ok = !length.empty() && length.size() <= 2 && length.find_first_not_of("0123456789") == std::string_view::npos;
      if (ok) bits = std::stoi(std::string(length));
      ok = ok && bits <= 32;
    }
    if (!ok) return fail(error, "'" + std::string(entry) + "' is no network A.B.C.D/BITS");
    const uint32_t mask = bits == 0 ? 0 : ~0u << (32 - bits);
    parsed.emplace_back(address & mask, bits);
    at = end + 1;
  }
  networks_ = std::move(parsed);
  return true;
}

bool Listener_Networks::allows(os::Ipv4Address address) const {
  const uint32_t host_order = ntohl(address);
  for (const auto& [network, bits] : networks_) {
    const uint32_t mask = bits == 0 ? 0 : ~0u << (32 - bits);
    if ((host_order & mask) == network) return true;
  }
  return false;
}

std::string Listener_Networks::text() const {
  std::string out;
  for (const auto& [network, bits] : networks_) {
    if (!out.empty()) out += ",";
    out += os::FormatIpv4(htonl(network)) + "/" + std::to_string(bits);
  }
  return out;
}

}  // namespace cimserver
