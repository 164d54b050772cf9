#pragma once

#include <string>

class HostID;

// A new device name that is unique on `server`: `baseName` followed by one more than the
// highest number that follows it in the server's device names (asked on `channel` through the
// running console's front controller), so "disk" becomes "disk1" on a server without such a
// device. Empty when no front controller runs. Any thread that may send control commands.
std::string MakeUniqueDeviceName(const HostID& server, const std::string& baseName,
                                 unsigned channel);
