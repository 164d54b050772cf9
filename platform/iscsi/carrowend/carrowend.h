// Carrowend, the user-mode iSCSI initiator library: build/lib/libcarrowend.so, loaded at run
// time and bound by the names below. One session per partner device logs in to a target over
// its own TCP connection (from a given local address) and carries pass-through requests; the
// caller's dispatcher thread drives the network through DispatchEvents. The library never
// reconnects by itself: a lost connection completes every outstanding request with 1236, and
// MountTarget on the same session logs in again with the same ISID.
//
// The host process ignores SIGPIPE (as the storage service does): libiscsi writes to sockets
// whose target may have gone away.
//
// Threads: every entry point may be called from any thread. A session handle stays valid until
// UnmountTarget(…, 1) or DestroySession; a stale handle gives 6 (invalid handle), and is never
// handed out again for another session. A request
// belongs to its creator until ReleaseRequest. Results are Windows error codes.
#pragma once

#include <cstdint>

#include "platform/iscsi/common/pass_through.h"

namespace os {
class RecursiveMutex;
}

extern "C" {
struct CarrowendSession;
struct CarrowendRequest;
}

namespace carrowend {

// The library's file, in the build tree's lib folder.
inline constexpr char kLibraryFile[] = "libcarrowend.so";

// Called exactly once per sent request when it completes, with the caller's context and the
// completion status (as CompletionStatus gives it), after the SCSI status, the sense bytes and
// the transferred length have been written into the caller's request. Runs on the thread that
// found the request finished: the dispatcher's in DispatchEvents, or a sender's or releaser's.
using Completion = void (*)(void* context, uint32_t status);

// Completion statuses besides 0 and a request's own: 997 while in flight (or never sent), 1236
// when the connection was lost, 1460 when the request's own time-out ran out and it was
// aborted at the target, 995 when its session was unmounted.
inline constexpr uint32_t kStatusPending = 997;

// Entry points, in their binding order, with their names.
//
// SetLogLevel(level): 0 silent, 1 failures, 2 and up also logins and lost connections; lines
// go to standard error and never hold a secret.
using SetLogLevelFunction = void (*)(uint32_t level);
// CreateSession(initiator name, target name): a new session, not mounted; null (last error 87)
// when a name is missing or longer than 223 bytes.
using CreateSessionFunction = CarrowendSession* (*)(const char* initiator_name, const char* target_name);
// SetCHAPParams(session, CHAP name, CHAP secret, mutual-CHAP name, mutual-CHAP secret): each
// null or empty when not used; the next mount authenticates with them. The mutual-CHAP name is
// the name the target must give; empty accepts whatever name the target proves the secret
// under. 0; 87 for a secret without its name or mutual CHAP without CHAP.
using SetChapParamsFunction = uint32_t (*)(CarrowendSession* session, const char* chap_name,
                                           const char* chap_secret, const char* mutual_name,
                                           const char* mutual_secret);
// SetSessionID(session, qualifier, checksum): the ISID of every later mount is 0x80, the low
// 24 bits of the qualifier and the 16-bit checksum, so a restored session keeps its I_T nexus.
using SetSessionIdFunction = void (*)(CarrowendSession* session, uint32_t qualifier, uint16_t checksum);
// DestroySession(session): unmounts and releases the session, as UnmountTarget(session, 1)
// (a MountTarget of it in progress on another thread ends at once with 1223).
using DestroySessionFunction = uint32_t (*)(CarrowendSession* session);
// MountTarget(session, local address, target address, port, transport lock): connects from
// the local address (any when "0.0.0.0" or empty) and logs in; blocks until logged in or
// refused. 0 mounted (also when it already was); 1326 when the target refused the
// credentials or failed to prove its own; a Winsock code for the TCP connection (10061
// refused, ...); 1168 unknown target; 1460 no answer in time; 1223 when an UnmountTarget or
// DestroySession of the session on another thread began meanwhile (it ends the login at once,
// however long the target keeps silent). The caller may hold its transport lock; the library
// does not take it here.
using MountTargetFunction = uint32_t (*)(CarrowendSession* session, const char* local_address,
                                         const char* address, uint16_t port, os::RecursiveMutex* lock);
// IsTargetMounted(session): non-zero while logged in with a working connection.
using IsTargetMountedFunction = uint32_t (*)(CarrowendSession* session);
// UnmountTarget(session, release): ends a MountTarget in progress (1223), completes what is
// outstanding with 995, logs out and, with release non-zero, frees the session (its handle
// dies; a mount of it that has not begun its login gives 1223). 0.
using UnmountTargetFunction = uint32_t (*)(CarrowendSession* session, uint32_t release);
// CreateRequest(pass-through request, completion or null, context): a request handle for the
// caller's 74-byte request; null (last error 87) without a request.
using CreateRequestFunction = CarrowendRequest* (*)(initiator::ScsiPassThroughRequest* request,
                                                    Completion completion, void* context);
// ReleaseRequest(request): gives the handle back. A request in flight without a completion is
// cancelled first (aborted at the target), so nothing is written into the caller's request or
// buffer once this returns; one with a completion stays in flight and is still reported once
// through it. Never waits for the network; may wait for a completion running on another thread.
using ReleaseRequestFunction = void (*)(CarrowendRequest* request);
// WaitRequest(request, milliseconds): 0 once the request has completed, 258 when the time ran
// out first, 0xFFFFFFFF (last error 87) for a null request.
using WaitRequestFunction = uint32_t (*)(CarrowendRequest* request, uint32_t timeout_ms);
// CompletionStatus(request): 0 or the failure above; 997 while in flight.
using CompletionStatusFunction = uint32_t (*)(CarrowendRequest* request);
// RequestsCount(session): requests sent and not yet completed.
using RequestsCountFunction = uint32_t (*)(CarrowendSession* session);
// DispatchEvents(session, transport lock): services the session's connection for at most
// about 100 ms, delivering completions. 0 to go on; 1236 once the connection is lost; 1167
// when the session is not mounted; 6 for a stale handle.
using DispatchEventsFunction = uint32_t (*)(CarrowendSession* session, os::RecursiveMutex* lock);
// SendCommand(session, request, time-out in ms (0: none), wake out value, transport lock):
// submits the request to the LUN in its Lun field. 0 when submitted; then *wake is 1: the
// caller's dispatcher should be woken. The library passes through the transport lock once after
// the submission, so that a dispatcher that tested RequestsCount under that lock and then
// waits on a condition variable with it cannot miss the wake. 87 for a malformed request or one
// already in flight; 1236 on a lost connection; 1167 when not mounted.
using SendCommandFunction = uint32_t (*)(CarrowendSession* session, CarrowendRequest* request,
                                         uint32_t timeout_ms, uint32_t* wake, os::RecursiveMutex* lock);

inline constexpr char kSetLogLevel[] = "SetLogLevel";
inline constexpr char kCreateSession[] = "CreateSession";
inline constexpr char kSetChapParams[] = "SetCHAPParams";
inline constexpr char kSetSessionId[] = "SetSessionID";
inline constexpr char kDestroySession[] = "DestroySession";
inline constexpr char kMountTarget[] = "MountTarget";
inline constexpr char kIsTargetMounted[] = "IsTargetMounted";
inline constexpr char kUnmountTarget[] = "UnmountTarget";
inline constexpr char kCreateRequest[] = "CreateRequest";
inline constexpr char kReleaseRequest[] = "ReleaseRequest";
inline constexpr char kWaitRequest[] = "WaitRequest";
inline constexpr char kCompletionStatus[] = "CompletionStatus";
inline constexpr char kRequestsCount[] = "RequestsCount";
inline constexpr char kDispatchEvents[] = "DispatchEvents";
inline constexpr char kSendCommand[] = "SendCommand";

}  // namespace carrowend
