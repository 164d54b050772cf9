#pragma once

#include <optional>
#include <string>

class HostID;

// Where the local copy of a server's log `fileName` lies in the console's logs folder (the
// configuration manager's): "<address>-<port>-<kind>-<file name>", the kind "vsa" when
// `appliance` is set and the server's connection is an appliance product's, else "service".
// nullopt when the server's name for the log, or the server's own name, gives no safe file name
// (local_log_names.h): such a name never becomes a local path. UI thread.
std::optional<std::string> GetLocalLogPath(const std::string& fileName, const HostID& server, bool appliance);
