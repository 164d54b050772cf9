// The library's fifteen C entry points, exported by name for the transports that bind them.
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/iscsi/carrowend/carrowend.h"
#include "platform/iscsi/carrowend/library_log.h"
#include "platform/iscsi/carrowend/request.h"
#include "platform/iscsi/carrowend/session.h"
#include "platform/iscsi/common/handle_registry.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"

// C linkage keeps the names unmangled, so that a lookup by the strings in carrowend.h finds them;
// default visibility exports them even from a build that hides its symbols.
#define CARROWEND_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using carrowend::Request;

// The live sessions by handle; never destroyed, so that late calls at exit still find it.
initiator::HandleRegistry<CarrowendSession, carrowend::Session>& Sessions() {
  // A function-local static is initialised exactly once, even when the first calls come from
  // several threads together.
  static auto* sessions = new initiator::HandleRegistry<CarrowendSession, carrowend::Session>;
  return *sessions;
}

// The shared pointer keeps the session alive for the length of the calling entry point, even if
// another thread unregisters the handle meanwhile. A stale handle gives null, which each caller
// turns into its own result.
std::shared_ptr<carrowend::Session> FindSession(CarrowendSession* handle) { return Sessions().Find(handle); }

// iSCSI names are at most 223 bytes.
constexpr size_t kMaxIscsiName = 223;

// The length is in bytes, without the terminator: 223 pass, 224 do not.
bool IsName(const char* text) {
  return text != nullptr && text[0] != '\0' && std::strlen(text) <= kMaxIscsiName;
}

bool IsSet(const char* text) { return text != nullptr && text[0] != '\0'; }

// A request handle is the object's own address, with no registry behind it as sessions have, so it
// is valid only until ReleaseRequest.
Request* AsRequest(CarrowendRequest* request) { return reinterpret_cast<Request*>(request); }

}  // namespace

CARROWEND_EXPORT void SetLogLevel(uint32_t level) { carrowend::SetLibraryLogLevel(level); }

CARROWEND_EXPORT CarrowendSession* CreateSession(const char* initiator_name, const char* target_name) {
  // A null result cannot carry a reason, so it goes into the thread's last error.
  if (!IsName(initiator_name) || !IsName(target_name)) {
    os::SetThreadError(os::kErrorInvalidParameter);
    return nullptr;
  }
  return Sessions().Register(std::make_shared<carrowend::Session>(initiator_name, target_name));
}

CARROWEND_EXPORT uint32_t SetCHAPParams(CarrowendSession* handle, const char* chap_name,
                                        const char* chap_secret, const char* mutual_name,
                                        const char* mutual_secret) {
  const auto session = FindSession(handle);
  if (!session) return os::kErrorInvalidHandle;
  // Each secret depends on what stands before it: a CHAP secret needs its name, and a mutual
  // secret needs a CHAP secret. A mutual name without a mutual secret is not refused; it has no
  // effect, as the secret alone decides below whether mutual CHAP is used.
  if ((IsSet(chap_secret) && !IsSet(chap_name)) || (IsSet(mutual_secret) && !IsSet(chap_secret))) {
    return os::kErrorInvalidParameter;
  }
  // What is not used stays an empty optional, which is different from credentials with an empty
  // field: a mutual secret without a name still asks the target for proof, under whatever name it
  // gives.
  std::optional<initiator::ChapCredentials> chap, mutual;
  if (IsSet(chap_name)) chap = initiator::ChapCredentials{chap_name, IsSet(chap_secret) ? chap_secret : ""};
  if (IsSet(mutual_secret)) mutual = initiator::ChapCredentials{IsSet(mutual_name) ? mutual_name : "", mutual_secret};
  session->SetChap(std::move(chap), std::move(mutual));
  return os::kErrorSuccess;
}

CARROWEND_EXPORT void SetSessionID(CarrowendSession* handle, uint32_t qualifier, uint16_t checksum) {
  // Only the low 24 bits of the qualifier fit the ISID: 0x12ABCDEF becomes 0xABCDEF. A stale
  // handle is passed over silently, as there is no result to report it in.
  if (const auto session = FindSession(handle)) session->SetIsid(initiator::Isid{qualifier & 0xFFFFFF, checksum});
}

CARROWEND_EXPORT uint32_t UnmountTarget(CarrowendSession* handle, uint32_t release) {
  const auto session = FindSession(handle);
  if (!session) return os::kErrorInvalidHandle;
  // Unregistering comes last, so the handle still finds the session while it is being unmounted
  // and goes stale only afterwards. The local pointer keeps the object alive until this call
  // returns.
  const uint32_t result = session->Unmount(release != 0);
  if (release != 0) Sessions().Unregister(handle);
  return result;
}

CARROWEND_EXPORT uint32_t DestroySession(CarrowendSession* handle) { return UnmountTarget(handle, 1); }

CARROWEND_EXPORT uint32_t MountTarget(CarrowendSession* handle, const char* local_address,
                                      const char* address, uint16_t port, os::RecursiveMutex*) {
  const auto session = FindSession(handle);
  if (!session) return os::kErrorInvalidHandle;
  // The target's address is required, while a missing local one becomes the empty string, which
  // stands for any.
  if (!IsSet(address)) return os::kErrorInvalidParameter;
  // Blocks until the login ends. Another thread may unmount and release the session meanwhile;
  // `session` keeps the object in being until Mount has returned.
  return session->Mount(local_address == nullptr ? "" : local_address, address, port);
}

CARROWEND_EXPORT uint32_t IsTargetMounted(CarrowendSession* handle) {
  const auto session = FindSession(handle);
  // A stale handle answers 0, the same as a session that is not mounted.
  return session && session->IsMounted() ? 1 : 0;
}

CARROWEND_EXPORT CarrowendRequest* CreateRequest(initiator::ScsiPassThroughRequest* request,
                                                 carrowend::Completion completion, void* context) {
  if (request == nullptr) {
    os::SetThreadError(os::kErrorInvalidParameter);
    return nullptr;
  }
  // Nothing is sent yet. The caller's structure has to outlive every send of this handle, since
  // the results are written into it.
  return reinterpret_cast<CarrowendRequest*>(new Request(request, completion, context));
}

CARROWEND_EXPORT void ReleaseRequest(CarrowendRequest* request) {
  // Release rather than a plain delete: a request in flight with a completion must live on past
  // its handle until it has been reported.
  if (request != nullptr) AsRequest(request)->Release();
}

CARROWEND_EXPORT uint32_t WaitRequest(CarrowendRequest* request, uint32_t timeout_ms) {
  if (request == nullptr) {
    os::SetThreadError(os::kErrorInvalidParameter);
    // Null needs a value apart from 0 and 258, which are the outcomes of a wait; the reason is in
    // the thread's last error.
    return os::kWaitFailed;
  }
  return AsRequest(request)->Wait(timeout_ms);
}

CARROWEND_EXPORT uint32_t CompletionStatus(CarrowendRequest* request) {
  // Here 87 is itself the answer and the thread's last error is left alone, unlike in WaitRequest.
  return request == nullptr ? uint32_t(os::kErrorInvalidParameter) : AsRequest(request)->status();
}

CARROWEND_EXPORT uint32_t RequestsCount(CarrowendSession* handle) {
  const auto session = FindSession(handle);
  // A stale handle counts as 0 requests, so a caller cannot tell it from an idle session by this
  // alone.
  return session ? session->Outstanding() : 0;
}

// The lock is accepted but not touched; of the entry points, only SendCommand uses the one it is
// given.
CARROWEND_EXPORT uint32_t DispatchEvents(CarrowendSession* handle, os::RecursiveMutex*) {
  const auto session = FindSession(handle);
  return session ? session->Dispatch() : uint32_t(os::kErrorInvalidHandle);
}

CARROWEND_EXPORT uint32_t SendCommand(CarrowendSession* handle, CarrowendRequest* request,
                                      uint32_t timeout_ms, uint32_t* wake, os::RecursiveMutex* lock) {
  const auto session = FindSession(handle);
  if (!session) return os::kErrorInvalidHandle;
  if (request == nullptr) return os::kErrorInvalidParameter;
  const uint32_t sent = session->Send(*AsRequest(request), timeout_ms);
  // A refused request leaves `*wake` as the caller set it, so the caller should clear it before
  // the call.
  if (sent != os::kErrorSuccess) return sent;
  // A dispatcher that found no request under this lock is waiting with it released by now, or
  // has yet to test again; either way the caller's wake reaches it.
  if (lock != nullptr) {
    // This has to follow Send. Passing through the lock earlier would let a dispatcher test the
    // count, find 0 and begin its wait only after the caller's wake had gone by.
    lock->Enter();
    lock->Leave();
  }
  if (wake != nullptr) *wake = 1;
  return os::kErrorSuccess;
}

// The entry points keep the types the transports bind them with.
static_assert(std::is_same_v<decltype(&SetLogLevel), carrowend::SetLogLevelFunction>);
// C names carry no types, so an entry point with a changed parameter would still bind at run time
// and misread its arguments; these checks make it a build error instead.
static_assert(std::is_same_v<decltype(&CreateSession), carrowend::CreateSessionFunction>);
static_assert(std::is_same_v<decltype(&SetCHAPParams), carrowend::SetChapParamsFunction>);
static_assert(std::is_same_v<decltype(&SetSessionID), carrowend::SetSessionIdFunction>);
static_assert(std::is_same_v<decltype(&DestroySession), carrowend::DestroySessionFunction>);
static_assert(std::is_same_v<decltype(&MountTarget), carrowend::MountTargetFunction>);
static_assert(std::is_same_v<decltype(&IsTargetMounted), carrowend::IsTargetMountedFunction>);
static_assert(std::is_same_v<decltype(&UnmountTarget), carrowend::UnmountTargetFunction>);
static_assert(std::is_same_v<decltype(&CreateRequest), carrowend::CreateRequestFunction>);
static_assert(std::is_same_v<decltype(&ReleaseRequest), carrowend::ReleaseRequestFunction>);
static_assert(std::is_same_v<decltype(&WaitRequest), carrowend::WaitRequestFunction>);
static_assert(std::is_same_v<decltype(&CompletionStatus), carrowend::CompletionStatusFunction>);
static_assert(std::is_same_v<decltype(&RequestsCount), carrowend::RequestsCountFunction>);
static_assert(std::is_same_v<decltype(&DispatchEvents), carrowend::DispatchEventsFunction>);
static_assert(std::is_same_v<decltype(&SendCommand), carrowend::SendCommandFunction>);
