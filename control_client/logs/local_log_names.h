#pragma once

#include <optional>
#include <string>
#include <string_view>

class HostID;

// The names of downloaded server logs in the console's logs folder. A server's name, its
// connection key and a server-side file name come from outside: none of them reaches a local
// path or a search pattern unchecked. In a server's name and key, characters that would leave
// the folder or widen a pattern ('/', '\', ':', '*', '?', '"', '<', '>', '|' and control
// characters) become '_', and ".." becomes "__"; a log's file name with a path in it is refused.
// Pure functions.
namespace logs {

// The kinds of log sets: the storage service's and an appliance's.
enum class LogKind { kService = 0, kAppliance = 1 };

// `text` as one safe file-name component; nullopt when nothing usable is left (empty, or only
// dots).
std::optional<std::string> SafeNameComponent(std::string_view text);

// "<address>-<port>-<kind>-": the address, or the host name when the address is 0.0.0.0, then
// the port and "service" or "vsa"; nullopt when the server's name gives no safe component.
std::optional<std::string> LocalLogPrefix(const HostID& host, LogKind kind);

// True when `name` holds no "..", '/', '\\', ':' and no control character.
bool IsPlainFileName(std::string_view name);

// `folder` (ending with '/') followed by the prefix and `serverFileName`, which must be a plain
// file name: nullopt when it holds "..", '/', '\\', ':' or a control character (a server's
// name for its log never picks the folder), or when the server's name gives no prefix. Its
// wildcard characters become '_'.
std::optional<std::string> LocalLogPath(const std::string& folder, const HostID& host,
                                        LogKind kind, std::string_view serverFileName);

// The file the plain log download writes: "host_" and the connection key, then ".log".
std::optional<std::string> DownloadedLogPath(const std::string& folder, const HostID& host);

}  // namespace logs
