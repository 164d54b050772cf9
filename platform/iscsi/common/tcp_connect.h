// The TCP side of a login. libiscsi opens its own sockets and cannot bind them to a local
// address, so the initiators connect a socket of their own, from the address they were told,
// and hand it to the libiscsi context in place of the one libiscsi made. The owner of the
// context calls these while no other thread uses the context.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/error.h"

struct iscsi_context;

namespace initiator {

class LoginAbort;

// Connects a non-blocking TCP socket from `local_address` ("" or "0.0.0.0": any) to
// address:port by the deadline (current clock, milliseconds). kErrorSuccess with the socket in
// `*socket_fd`, which the caller then owns; else the Winsock code of the failure
// (kErrorAddressNotAvailable for a local address this host lacks, kErrorConnectionRefused,
// kErrorConnectionTimedOut, kErrorHostNotFound) or kErrorInvalidParameter for a local address
// that is no IPv4 address, with `reason` naming the addresses; kErrorCancelled once `abort`
// (optional) was aborted.
os::ErrorCode ConnectTcp(const std::string& local_address, const std::string& address,
                         uint16_t port, uint64_t deadline_ms, int* socket_fd, std::string* reason,
                         const LoginAbort* abort = nullptr);

// Starts libiscsi's connection of `context` and puts `socket_fd` (connected, non-blocking) in
// place of libiscsi's own socket, which is pointed at a throwaway listener of ours so that the
// target never sees a second connection. Takes `socket_fd` over in every case. libiscsi then
// reports the connection through `on_connected` with `private_data` once the context is
// serviced.
os::ErrorCode HandSocketToContext(iscsi_context* context, int socket_fd,
                                  void (*on_connected)(iscsi_context*, int, void*, void*),
                                  void* private_data, std::string* reason);

}  // namespace initiator
