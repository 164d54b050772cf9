// The records of one partner connection and the interface of the transport that logs in to the
// partner's target and carries SCSI requests to it. Two transports exist: the operating
// system's initiator (kind 2) and the user-mode initiator library (kind 3). Results are system
// error codes (0 success).
#pragma once

#include <cstdint>

#include "platform/iscsi/common/pass_through.h"
#include "platform/os/sync.h"

namespace duplane {

// Transport kinds, as the plug-in's initialisation chose them.
inline constexpr uint32_t kTransportOsInitiator = 2;
inline constexpr uint32_t kTransportInitiatorLibrary = 3;

inline constexpr uint32_t kChapNone = 0;
inline constexpr uint32_t kChapOneWay = 1;
inline constexpr uint32_t kChapMutual = 2;

#pragma pack(push, 1)

// One partner connection; every text NUL-terminated within its width.
struct ConnParams {
  char szInitiatorName[260];
  char szTargetName[260];
  char szLocalIPAddress[16];  // "0.0.0.0": any; only the user-mode transport binds it
  char szIPAddress[260];
  uint16_t usPort;
};

// The CHAP settings of the same connection.
struct CHAPAuthParams {
  uint32_t ChapAuthType;  // kChapNone, kChapOneWay, kChapMutual
  char szChapLogin[260];
  char szChapPassword[260];
  char szMChapInitiatorName[260];
  char szMChapInitiatorSecret[260];
};

#pragma pack(pop)

static_assert(sizeof(ConnParams) == 798);
static_assert(sizeof(CHAPAuthParams) == 1044);

using ScsiPassThroughRequest = initiator::ScsiPassThroughRequest;

// Called once when an asynchronous request completes, with the caller's context and the
// completion status; the SCSI status and sense are then in the request.
using ScsiCompletionCallback = void (*)(void* context, uint32_t status);

// Where the completion of an asynchronous request may run.
enum class CompletionThread : uint8_t {
  // Never on the thread that carries the link's answers: the completion may block, or send to
  // the partner and wait for its answer.
  kApart,
  // A GOOD answer's on the thread that carries the link's answers, at once, with no hand-over
  // to another thread: the completion neither blocks nor sends anything to the partner. Any
  // other outcome's apart, as above.
  kGoodOnLink,
};

class CISCSITransport {
 public:
  // `session_qualifier`: (LUN << 8) | device id for the user-mode transport, else 0.
  explicit CISCSITransport(uint32_t session_qualifier);
  virtual ~CISCSITransport();
  CISCSITransport(const CISCSITransport&) = delete;
  CISCSITransport& operator=(const CISCSITransport&) = delete;

  virtual uint32_t CoreInitialization() = 0;
  virtual uint32_t CoreDeinitialization() = 0;
  virtual bool IsCoreInitialized() = 0;
  virtual uint32_t MountTarget(const ConnParams& connection, const CHAPAuthParams& chap) = 0;
  virtual uint32_t UnmountTarget() = 0;
  virtual bool IsTargetMounted() = 0;
  // The SCSI status and sense end in the request.
  virtual uint32_t SendCDB2Target(ScsiPassThroughRequest* request) = 0;
  // The result of the submission; the completion reports the outcome later, on a thread that
  // `where` admits.
  virtual uint32_t SendCDB2TargetAsync(ScsiPassThroughRequest* request,
                                       ScsiCompletionCallback completion, void* context,
                                       CompletionThread where) = 0;

  uint32_t session_qualifier() const { return session_qualifier_; }

  // A channel that stops wakes a mount that waits inside the transport (for the initiator, for
  // its device, between logins) and keeps later mounts from starting until AllowMounts; a
  // mount so ended gives 1223. Any thread.
  void InterruptMounts() {
    mount_interrupt_.Set();
    EndLoginInProgress();
  }
  void AllowMounts() { mount_interrupt_.Reset(); }
  bool MountsInterrupted() const { return mount_interrupt_.IsSet(); }
  // A channel that stops also ends the requests that wait inside the transport (for a partner
  // that is gone to come back): they fail at once with 1167 instead of waiting out their
  // time-out. The mount stays recorded, so the channel's unmount still releases it. Any thread.
  virtual void AbortRequests() {}
  // Whether the initiator knows that the mounted session has lost its connection and is logging
  // in again: a request sent now would wait for that login (at most its time-out counted from
  // the loss). Asks the initiator, nothing of the target; false where the transport cannot tell.
  // Any thread.
  virtual bool ConnectionKnownLost() { return false; }

 protected:
  // Signalled while mounts are interrupted: the transports' pauses wait on it.
  os::Event& mount_interrupt() { return mount_interrupt_; }
  // A transport whose login can be ended from another thread ends the one in progress (it gives
  // 1223); the others' mounts see the interruption between their waits.
  virtual void EndLoginInProgress() {}

 private:
  uint32_t session_qualifier_;
  os::Event mount_interrupt_{os::EventReset::kManual, false};
};

}  // namespace duplane
