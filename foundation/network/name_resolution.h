#pragma once

#include <string>
#include <string_view>

// Name resolution in both directions and the addresses of this computer. They keep no state,
// never throw and may run on any thread; a failure gives the empty text or false.

// The dotted IPv4 address of `hostName`: an address text as the connection reads it, else the
// name resolved upper-cased; when the name has several, the last one the resolver lists. Empty
// for an empty name or one that does not resolve; then `error`, when given, receives the
// resolver's error code (0 for an empty name or answer).
std::string ResolveHostAddress(std::string_view hostName, int* error = nullptr);
// The official host name of the IPv4 address text by reverse lookup; empty when there is none.
std::string ResolveHostName(std::string_view address);
// The first IPv4 address of this computer's host name other than "0.0.0.0" and "127.0.0.1";
// empty when there is none.
std::string GetLocalAddress();
// True when `address` equals, character for character, one of the addresses this computer's
// host name resolves to; false for the empty text.
bool IsLocalAddress(std::string_view address);
