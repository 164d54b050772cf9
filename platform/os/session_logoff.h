#pragma once

#include <cstdint>
#include <functional>

// Ending the user's desktop session, as a full-screen console does when it exits.
namespace os {

// The reason code a normal log-off passes when it gives none of its own.
inline constexpr uint32_t kLogOffReasonUnspecified = 0xFFFFFFFF;

// Asks the session manager to end the user's session normally (not forced: programs may still
// save): `loginctl terminate-session` for the session in XDG_SESSION_ID. False when there is no
// session to end or the request could not be made. With a handler installed, the handler gets
// the request instead (tests record it). Any thread.
bool LogOffSession(uint32_t reason);

// Replaces the real log-off by `handler` (empty: the real one again). Any thread.
void SetLogOffHandler(std::function<bool(uint32_t reason)> handler);

}  // namespace os
