#pragma once

#include <cstdint>
#include <string_view>

// The reachability test by one ICMP echo request. It uses an unprivileged ICMP datagram socket;
// where the system forbids those (the user's group is outside net.ipv4.ping_group_range) the
// host's reachability is unknown, which the log says in so many words. Any thread; the
// call blocks for up to the time-out.

// What one echo request found out.
enum class PingOutcome {
  kReplied,  // any reply came back, an ICMP error reply (from a router) included
  kNoReply,  // nothing came back within the time-out, or the request could not be sent
  kUnknown,  // no request was sent: the text is no IPv4 address, or ICMP is not permitted
};

// How long one request waits for its reply.
inline constexpr std::uint32_t kPingTimeoutMs = 1500;
// The error reported when no reply came back in time.
inline constexpr std::uint32_t kPingTimedOutError = 11010;

// Sends one echo request of 32 bytes ("Data Buffer", then zero bytes) to the IPv4 address text
// (no name resolution) and waits up to `timeoutMs` for a reply; there is no retry. Every outcome
// but kReplied writes an error line to the process's log sink (the console log in the
// console).
PingOutcome PingHost(std::string_view address, std::uint32_t timeoutMs = kPingTimeoutMs);

// True when PingHost answered kReplied.
bool IsComputerPing(std::string_view address);
