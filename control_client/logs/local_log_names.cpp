/*
 * Builds local paths for downloaded logs from names that servers supply. Host names, keys and file
 * names pass through SafeNameComponent, and its nullopt travels up through the callers, so a name
 * with nothing usable yields no path.
 */
#include "control_client/logs/local_log_names.h"

#include <string>

#include "foundation/values/host_id/host_id.h"

namespace logs {

std::optional<std::string> SafeNameComponent(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (const char c : text) {
    // char may be signed: without the cast, UTF-8 bytes from 0x80 up would compare below 0x20 and
    // become '_'.
    const bool unsafe = static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
                        std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    safe += unsafe ? '_' : c;
  }
  // Each pass removes two dots and adds none, so the loop ends; "a...b" becomes "a__.b".
  for (std::size_t dots = safe.find(".."); dots != std::string::npos; dots = safe.find("..")) {
    safe.replace(dots, 2, "__");
  }
  // After the loop a text of dots alone can only be ".", since ".." is already "__".
  if (safe.empty() || safe.find_first_not_of('.') == std::string::npos) return std::nullopt;
  return safe;
}

std::optional<std::string> LocalLogPrefix(const HostID& host, LogKind kind) {
  const std::string name = host.GetIPAddress().IsEmpty() ? host.GetHostName() : host.GetIPAddressText();
  const auto safe = SafeNameComponent(name);
  if (!safe) return std::nullopt;
  return *safe + "-" + host.GetPort().GetValueText() + "-" +
         (kind == LogKind::kService ? "service" : "vsa") + "-";
}

bool IsPlainFileName(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  }
  return name.find("..") == std::string_view::npos;
}

std::optional<std::string> LocalLogPath(const std::string& folder, const HostID& host,
                                        LogKind kind, std::string_view serverFileName) {
  // Tested on the raw name, because SafeNameComponent would turn "../x" into "___x" and hide the
  // path.
  if (!IsPlainFileName(serverFileName)) return std::nullopt;
  const auto prefix = LocalLogPrefix(host, kind);
  const auto name = SafeNameComponent(serverFileName);
  if (!prefix || !name) return std::nullopt;
  return folder + *prefix + *name;
}

std::optional<std::string> DownloadedLogPath(const std::string& folder, const HostID& host) {
  const auto key = SafeNameComponent(host.GetKey());
  if (!key) return std::nullopt;
  return folder + "host_" + *key + ".log";
}

}  // namespace logs
