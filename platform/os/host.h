#pragma once

#include <string>

// The computer's own names. Safe from any thread; each call asks the system afresh.
namespace os {

// The host name as the system keeps it; "" when the system cannot give it (the thread's last
// error then says why).
std::string HostName();

// The fully qualified DNS name of the computer: the canonical name that name resolution gives
// for the host name, or the host name itself when resolution knows no longer one.
std::string FullyQualifiedHostName();

}  // namespace os
