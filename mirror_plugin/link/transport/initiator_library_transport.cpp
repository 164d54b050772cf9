#include "mirror_plugin/link/transport/initiator_library_transport.h"

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "mirror_plugin/link/transport/initiator_library.h"
#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/link/transport/session_checksum.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

constexpr uint32_t kConnectionLost = 1236;
constexpr uint8_t kGoodAnswer = 0;  // the SCSI status GOOD
// The threads that run completions which may block: one suffices for a link, more let several
// decisions about a partner run side by side, as the senders of the other transport do.
constexpr size_t kCompletionThreads = 64;

// An asynchronous request between its sending and its completion.
struct AsyncFlight {
  CNIXInitiatorISCSITransport* transport;
  ScsiPassThroughRequest* request;
  ScsiCompletionCallback completion;
  void* context;
  CompletionThread where;
};
constexpr char kCoreNotInitialised[] =
    "%s: EXITing with failure, scsi transport core wasn't properly initialized!";

const InitiatorLibrary& Library() { return BoundInitiatorLibrary(); }

const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

CNIXInitiatorISCSITransport::CNIXInitiatorISCSITransport(uint32_t session_qualifier)
    : CISCSITransport(session_qualifier),
      completions_([this](ScsiPassThroughRequest* request) { return SendCDB2Target(request); },
                   kCompletionThreads) {}

CNIXInitiatorISCSITransport::~CNIXInitiatorISCSITransport() {
  // The library stays loaded until CoreDeinitialization takes the last count: module start-up
  // loads it through an object that does not live on.
  if (IsCoreInitialized()) UnmountTarget();
  // The unmount reported what was in flight; those completions run before the transport goes.
  completions_.Stop();
}

uint32_t CNIXInitiatorISCSITransport::CoreInitialization() {
  static const char kName[] = "CNIXInitiatorISCSITransport::CoreInitialization";
  FunctionTracer trace(kName);
  return AcquireInitiatorLibrary(kName);
}

uint32_t CNIXInitiatorISCSITransport::CoreDeinitialization() {
  FunctionTracer trace("CNIXInitiatorISCSITransport::CoreDeinitialization");
  if (!IsCoreInitialized()) return os::kErrorSuccess;
  if (session_ != nullptr) UnmountTarget();
  ReleaseInitiatorLibrary();
  return os::kErrorSuccess;
}

bool CNIXInitiatorISCSITransport::IsCoreInitialized() { return IsInitiatorLibraryBound(); }

void CNIXInitiatorISCSITransport::SetLogLevel(int32_t level) {
  if (!IsCoreInitialized()) {
    LogAlways(kCoreNotInitialised, "CNIXInitiatorISCSITransport::SetLogLevel");
    return;
  }
  Library().SetLogLevel(static_cast<uint32_t>(level < 0 ? 0 : level));
}

uint32_t CNIXInitiatorISCSITransport::CreateSession(const ConnParams& connection) {
  static const char kName[] = "CNIXInitiatorISCSITransport::CreateSession";
  if (!IsCoreInitialized()) return os::kErrorInvalidState;
  CarrowendSession* session =
      Library().CreateSession(Field(connection.szInitiatorName).c_str(),
                              Field(connection.szTargetName).c_str());
  if (session == nullptr) {
    LogAlways("%s: EXITing with failure, CreateSessionDll failed with error code %d!", kName,
              static_cast<int>(os::kErrorFunctionFailed));
    return os::kErrorFunctionFailed;
  }
  const uint16_t checksum =
      SessionChecksum(Field(connection.szInitiatorName), Field(connection.szIPAddress));
  Library().SetSessionID(session, session_qualifier(), checksum);
  session_ = session;
  return os::kErrorSuccess;
}

uint32_t CNIXInitiatorISCSITransport::CloseSession() {
  static const char kName[] = "CNIXInitiatorISCSITransport::CloseSession";
  if (!IsCoreInitialized()) return os::kErrorGenFailure;
  state_ = kTransportNotMounted;
  if (session_ == nullptr) return os::kErrorSuccess;
  const uint32_t result = Library().UnmountTarget(session_, 1);
  if (result != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, UnmountTargetDll failed with error code %d!", kName,
              static_cast<int>(result));
    return result;
  }
  session_ = nullptr;
  return os::kErrorSuccess;
}

uint32_t CNIXInitiatorISCSITransport::MountTarget(const ConnParams& connection,
                                                  const CHAPAuthParams& chap) {
  static const char kName[] = "CNIXInitiatorISCSITransport::MountTarget";
  FunctionTracer trace(kName);
  if (!IsCoreInitialized()) {
    LogAlways("%s: EXITing with failure, scsi transport core was not properly initialized!", kName);
    return os::kErrorInvalidState;
  }
  if (state_ == kTransportMounted) {
    LogAlways("%s called, but device is in mounted state.", kName);
    return os::kErrorFunctionFailed;
  }
  // A stopping channel lets no new login begin, and ends the one in the library.
  if (MountsInterrupted()) return os::kErrorCancelled;
  uint64_t unmounts_before;
  {
    std::lock_guard<std::mutex> hold(login_lock_);
    unmounts_before = unmounts_;
  }
  std::unique_lock<std::mutex> ordered(order_lock_);
  if (state_ == kTransportMounted) {  // another mount got there first
    LogAlways("%s called, but device is in mounted state.", kName);
    return os::kErrorFunctionFailed;
  }
  // A restore still at work gives way to this mount.
  StopEventDispatcher();
  {
    std::lock_guard<os::RecursiveMutex> hold(lock_);
    if (session_ == nullptr) {
      if (const uint32_t created = CreateSession(connection); created != os::kErrorSuccess)
        return created;
      CopyField(local_address_, connection.szLocalIPAddress, sizeof(connection.szLocalIPAddress));
      CopyField(address_, connection.szIPAddress, sizeof(connection.szIPAddress));
      port_ = connection.usPort;
    }
    CarrowendSession* const session = session_;
    uint32_t result;
    switch (chap.ChapAuthType) {
      case kChapNone:
        result = Library().SetCHAPParams(session, nullptr, nullptr, nullptr, nullptr);
        break;
      case kChapOneWay:
        result = Library().SetCHAPParams(session, OrNull(Field(chap.szChapLogin)),
                                         OrNull(Field(chap.szChapPassword)), nullptr, nullptr);
        break;
      case kChapMutual:
        result = Library().SetCHAPParams(
            session, OrNull(Field(chap.szChapLogin)), OrNull(Field(chap.szChapPassword)),
            OrNull(Field(chap.szMChapInitiatorName)), OrNull(Field(chap.szMChapInitiatorSecret)));
        break;
      default:
        result = os::kErrorUnknownFeature;
        break;
    }
    if (result != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, unable to set CHAP authentication parameters(%d)!",
                kName, static_cast<int>(result));
      return result;
    }
    result = LogIn(false, unmounts_before);
    if (result != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, MountTargetDll failed with error code %d!", kName,
                static_cast<int>(result));
      return result;
    }
  }
  uint32_t result = RunEventDispatcher();
  if (result != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, Unable to start event dispatcher %d!", kName,
              static_cast<int>(result));
    ordered.unlock();
    UnmountTarget();
    return result;
  }
  // An unmount that began after this mount did ends it, whether it came before the login's end
  // or after: it waits for this mount and then closes the session.
  std::lock_guard<std::mutex> hold(login_lock_);
  if (unmounts_ != unmounts_before) result = os::kErrorCancelled;
  return result;
}

uint32_t CNIXInitiatorISCSITransport::LogIn(bool restore, uint64_t unmounts_before) {
  CarrowendSession* const session = session_;
  const auto ended = [&] {
    return MountsInterrupted() ||
           (restore ? state_ == kTransportNotMounted : unmounts_ != unmounts_before);
  };
  {
    std::lock_guard<std::mutex> hold(login_lock_);
    if (ended()) return os::kErrorCancelled;
    logging_in_ = session;
  }
  const uint32_t result = Library().MountTarget(session, local_address_, address_, port_, &lock_);
  std::lock_guard<std::mutex> hold(login_lock_);
  logging_in_ = nullptr;
  // A login that got through after all is left to the unmount that ended it, which closes it.
  if (ended()) return os::kErrorCancelled;
  if (result == os::kErrorSuccess) state_ = kTransportMounted;
  return result;
}

void CNIXInitiatorISCSITransport::EndLoginInProgress() {
  // The library's unmount ends the session's login at once; the session itself stays. A login
  // registered here that has not reached the library yet escapes one unmount, so it is ended
  // again until it is gone; it registers no second time, as what ended it holds.
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(login_lock_);
      if (logging_in_ == nullptr) return;
      Library().UnmountTarget(logging_in_, 0);
    }
    std::this_thread::yield();
  }
}

uint32_t CNIXInitiatorISCSITransport::UnmountTarget() {
  static const char kName[] = "CNIXInitiatorISCSITransport::UnmountTarget";
  FunctionTracer trace(kName);
  if (!IsCoreInitialized()) {
    LogAlways(kCoreNotInitialised, kName);
    return os::kErrorAppInitFailure;
  }
  {
    // Before the wait for a mount in progress, so that it ends now instead of by its time limit.
    std::lock_guard<std::mutex> hold(login_lock_);
    ++unmounts_;
    state_ = kTransportNotMounted;
  }
  EndLoginInProgress();
  std::lock_guard<std::mutex> ordered(order_lock_);
  if (session_ == nullptr) return os::kErrorSuccess;
  // A session kept after a failed mount is closed too, though its state is already 2.
  StopEventDispatcher();
  std::lock_guard<os::RecursiveMutex> hold(lock_);
  return CloseSession();
}

bool CNIXInitiatorISCSITransport::IsTargetMounted() {
  if (!IsCoreInitialized()) {
    LogAlways(kCoreNotInitialised, "CNIXInitiatorISCSITransport::IsTargetMounted");
    return false;
  }
  return session_ != nullptr && dispatcher_.IsRunning() && Library().IsTargetMounted(session_) != 0;
}

uint32_t CNIXInitiatorISCSITransport::SendCDB2Target(ScsiPassThroughRequest* request) {
  return SendCommand(request, nullptr, nullptr);
}

uint32_t CNIXInitiatorISCSITransport::SendCDB2TargetAsync(ScsiPassThroughRequest* request,
                                                          ScsiCompletionCallback completion,
                                                          void* context, CompletionThread where) {
  if (completion == nullptr) return SendCommand(request, nullptr, nullptr);
  auto* flight = new AsyncFlight{this, request, completion, context, where};
  const uint32_t result = SendCommand(request, &CNIXInitiatorISCSITransport::Delivered, flight);
  // A request the library did not take is never reported.
  if (result != os::kErrorSuccess) delete flight;
  return result;
}

void CNIXInitiatorISCSITransport::Delivered(void* context, uint32_t status) {
  const std::unique_ptr<AsyncFlight> flight(static_cast<AsyncFlight*>(context));
  if (flight->where == CompletionThread::kGoodOnLink && status == os::kErrorSuccess &&
      flight->request->ScsiStatus == kGoodAnswer) {
    flight->completion(flight->context, status);
    return;
  }
  // The caller's hold of the transport lasts until its completion has run.
  flight->transport->completions_.Complete(flight->completion, flight->context, status);
}

uint32_t CNIXInitiatorISCSITransport::SendCommand(ScsiPassThroughRequest* request,
                                                  ScsiCompletionCallback completion,
                                                  void* context) {
  static const char kName[] = "CNIXInitiatorISCSITransport::SendCommand";
  if (state_ != kTransportMounted) return os::kErrorInvalidState;
  CarrowendRequest* handle = Library().CreateRequest(request, completion, context);
  if (handle == nullptr) {
    const uint32_t error = os::ThreadError();
    LogAlways("%s: EXITing with failure, unable to create async request structure(%d)!", kName,
              static_cast<int>(error));
    return error;
  }
  uint32_t wake = 0;
  uint32_t result =
      Library().SendCommand(session_.load(), handle, request->TimeOutValue * 1000u, &wake, &lock_);
  if (result != os::kErrorSuccess) {
    LogFailure(failed_requests_, result, "%s: EXITing with failure, SendCommandAsyncDll failed with error %d!",
               kName, static_cast<int>(result));
    // The dispatcher restores a lost connection; the caller sees a failed request, never the
    // loss itself.
    if (result == kConnectionLost) result = os::kErrorFunctionFailed;
  } else {
    if (wake > 0) WakeDispatcher();
    if (completion == nullptr) {
      const uint32_t waited = Library().WaitRequest(handle, kSynchronousWaitMilliseconds);
      if (waited == os::kWaitObject0) {
        result = Library().CompletionStatus(handle);
        if (result == kConnectionLost) {
          LogAlways("%s: EXITing with failure, connection lost!", kName);
          result = os::kErrorFunctionFailed;
        }
      } else if (waited == os::kWaitTimeout) {
        LogAlways("%s: EXITing with failure, request timeout!", kName);
        result = os::kErrorTimeout;
      } else if (waited == os::kWaitFailed) {
        LogAlways("%s: EXITing with failure, unidentified error %d!", kName,
                  static_cast<int>(os::ThreadError()));
        result = os::kErrorUnidentifiedError;
      } else {
        result = waited;
      }
    }
  }
  // Releasing a synchronous request still in flight cancels it, so nothing is written into the
  // caller's request or buffer afterwards.
  Library().ReleaseRequest(handle);
  return result;
}

void CNIXInitiatorISCSITransport::WakeDispatcher() {
  std::lock_guard<os::RecursiveMutex> hold(lock_);
  wake_.notify_all();
}

uint32_t CNIXInitiatorISCSITransport::RunEventDispatcher() {
  static const char kName[] = "CNIXInitiatorISCSITransport::RunEventDispatcher";
  StopEventDispatcher();
  stop_.Reset();
  os::ThreadOptions options;
  options.name = "iscsi-dispatch";
  const os::ErrorCode started = dispatcher_.Start([this] { return EventsDispatcher(); }, options);
  if (started != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, unable to start event dispatcher, error code %d!", kName,
              static_cast<int>(started));
    return started;
  }
  LogDetail("%s: event dispatcher was created(%u) with parameter %p.", kName, dispatcher_.Id(),
            static_cast<void*>(this));
  return os::kErrorSuccess;
}

uint32_t CNIXInitiatorISCSITransport::StopEventDispatcher() {
  if (!dispatcher_.IsRunning()) return os::kErrorSuccess;
  // The state tells the dispatcher to end and ends a restore's login, the event cuts a restore's
  // pause short and the wake ends its wait; then it is joined, never killed: each of its waits
  // ends at once, but the library's dispatch of the network, which ends within its slice.
  {
    std::lock_guard<std::mutex> hold(login_lock_);
    state_ = kTransportNotMounted;
  }
  EndLoginInProgress();
  stop_.Set();
  WakeDispatcher();
  dispatcher_.Join(os::kInfinite);
  return os::kErrorSuccess;
}

uint32_t CNIXInitiatorISCSITransport::EventsDispatcher() {
  static const char kName[] = "CNIXInitiatorISCSITransport::EventsDispatcher";
  LogDetail("%s called with %p parameter.", kName, static_cast<void*>(this));
  for (;;) {
    {
      std::unique_lock<os::RecursiveMutex> hold(lock_);
      wake_.wait(hold, [this] {
        return state_ != kTransportMounted || Library().RequestsCount(session_) != 0;
      });
    }
    if (state_ == kTransportNotMounted) {
      LogDetail("%s thread for device %p was stopped by UnmountTarget.", kName,
                static_cast<void*>(this));
      return os::kErrorSuccess;
    }
    const uint32_t result = Library().DispatchEvents(session_, &lock_);
    if (state_ == kTransportNotMounted) {
      LogDetail("%s thread for device %p was stopped by UnmountTarget.", kName,
                static_cast<void*>(this));
      return os::kErrorSuccess;
    }
    if (result == os::kErrorSuccess) continue;
    if (result != kConnectionLost) return result;
    if (RestoreSession() != os::kErrorSuccess) return kConnectionLost;
  }
}

uint32_t CNIXInitiatorISCSITransport::RestoreSession() {
  static const char kName[] = "CNIXInitiatorISCSITransport::RestoreSession";
  uint32_t expected = kTransportMounted;
  state_.compare_exchange_strong(expected, kTransportRestoring);
  while (state_ != kTransportNotMounted) {
    const uint32_t result = MountTargetInternal();
    if (result == os::kErrorSuccess) {
      LogAlways("%s iSCSI session for device %p was successfully restored.", kName,
                static_cast<void*>(this));
      return os::kErrorSuccess;
    }
    if (result == os::kErrorCancelled ||
        os::WaitForOne(stop_, kRestorePauseMilliseconds) == os::kWaitObject0) {
      break;
    }
  }
  LogAlways(
      "%s iSCSI session restoration for device %p routing was cancelled by UnmountTarget call.",
      kName, static_cast<void*>(this));
  return os::kErrorCancelled;
}

uint32_t CNIXInitiatorISCSITransport::MountTargetInternal() {
  static const char kName[] = "CNIXInitiatorISCSITransport::MountTargetInternal";
  if (!IsCoreInitialized()) {
    LogAlways(kCoreNotInitialised, kName);
    return os::kErrorGenFailure;
  }
  if (state_ == kTransportNotMounted) return os::kErrorCancelled;
  std::lock_guard<os::RecursiveMutex> hold(lock_);
  const uint32_t result = LogIn(true, 0);
  if (result != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, MountTargetDll failed with error code %d!", kName,
              static_cast<int>(result));
  }
  return result;
}

}  // namespace duplane
