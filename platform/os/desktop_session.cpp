#include "platform/os/desktop_session.h"

#include <cstdlib>

#include "platform/os/name_hash.h"

namespace os {

namespace {

// Short enough that a session's folder leaves a socket's path (108 bytes) room for its file.
constexpr std::size_t kMaxKeyLength = 24;

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "[host]:number[.screen]" without its screen, "unix" and no host being the local one; any
// other text as it stands.
std::string XDisplayName(std::string_view display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::string(display);
  std::string_view host = display.substr(0, colon);
  std::string_view number = display.substr(colon + 1);
  const std::size_t dot = number.find('.');
  if (dot != std::string_view::npos && AllDigits(number.substr(dot + 1))) number = number.substr(0, dot);
  if (!AllDigits(number)) return std::string(display);
  if (host == "unix") host = {};
  return std::string(host) + ":" + std::string(number);
}

std::string SessionNameOf(std::string_view x_display, std::string_view wayland_display) {
  if (!x_display.empty()) return "x" + XDisplayName(x_display);
  if (!wayland_display.empty()) return "w" + std::string(wayland_display);
  return "none";
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > kMaxKeyLength) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == ':' || c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string DesktopSessionName() { return SessionNameOf(Variable("DISPLAY"), Variable("WAYLAND_DISPLAY")); }

std::string DesktopSessionKey() { return DesktopSessionKeyOf(Variable("DISPLAY"), Variable("WAYLAND_DISPLAY")); }

std::string DesktopSessionKeyOf(std::string_view x_display, std::string_view wayland_display) {
  const std::string name = SessionNameOf(x_display, wayland_display);
  // A plain name begins with "x" or "w" or is "none": never like a hashed one.
  if (IsPlainName(name)) return name;
  return "h" + NameHashText(name);
}

}  // namespace os
