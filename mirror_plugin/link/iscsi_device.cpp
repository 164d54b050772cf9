/*
 * Logs in to one partner target through an owned transport and sends SCSI requests over it.
 * Initialize stores the login records and builds the transport, Connect mounts the target with
 * copies of those records, and SendCDB2Target carries the requests. They reach the transport
 * through a TransportUse, whose count under uses_lock_ keeps it alive; Deinitialize waits for that
 * count to reach zero, and LogInAgain does so up to a limit. Initialize has to come before
 * Connect, and Connect before a request can go through.
 */
#include "mirror_plugin/link/iscsi_device.h"

#include <chrono>

#include <cstring>
#include <new>

#include "mirror_plugin/link/transport/transport_factory.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/logger.h"

namespace duplane {
namespace {

constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint8_t kSenseKeyUnitAttention = 0x06;
constexpr uint8_t kOpReportLuns = 0xA0;
constexpr uint32_t kReportLunsLength = 16;
constexpr uint32_t kErrorBitOutOfRange = 644;

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

void LogNotInitialized(const char* name) {
  LogAlways("%s: EXITing with failure(failed), device is not initialized!", name);
}

void LogNoTransport(const char* name) {
  LogAlways("%s: EXITing with failure(failed), invalid  pointer of ISCSI transport object!", name);
}

void LogInvalidParameter(const char* name) {
  LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", name);
}

}  // namespace

// The range check comes before the shift, since shifting a 32-bit value by 32 or more is
// undefined. Setting position 3 in 0x01 gives 0x09.
uint32_t SetBitUlong(uint32_t* word, uint32_t position, bool set) {
  static const char kName[] = "SetBitUlong";
  if (position > 31) {
    LogAlways(
        "%s: EXITing with failure(failed), out of range (p_ulPos = %u can't be more then %u)!",
        kName, position, 31u);
    return kErrorBitOutOfRange;
  }
  if (set) {
    *word |= 1u << position;
  } else {
    *word &= ~(1u << position);
  }
  return os::kErrorSuccess;
}

bool GetBitUlong(uint32_t word, uint32_t position) {
  if (position > 31) {
    LogAlways(
        "%s: EXITing with failure(failed), out of range (p_ulPos = %u can't be more then %u)!",
        "GetBitUlong", position, 31u);
    return false;
  }
  return (word & (1u << position)) != 0;
}

// Reads bytes 0 to 2, 12 and 13, so `sense` must hold at least 14 bytes. A byte 0 of 0xF0 shows as
// error code 0x70 with valid sense, a byte 2 of 0x26 as sense key 0x06 with incorrect length.
void LogSenseDump(int severity, const uint8_t* sense) {
  const int category = ssc::kLogCategoryPlugin;
  LogWrite(
      severity, category,
      "SCSI sense data dump: Error Code: 0x%02X, Is Sense Valid: %s, Segment Number: 0x%02X (%u)",
      sense[0] & 0x7F, YesNo((sense[0] & 0x80) != 0), sense[1], sense[1]);
  LogWrite(severity, category, "Sense Key: 0x%02X, Reserved: 0x%02X, Incorrect Length: %s",
           sense[2] & 0x0F, (sense[2] >> 4) & 1, YesNo((sense[2] & 0x20) != 0));
  LogWrite(severity, category,
           "Additional Sense Code (ASC): 0x%02X, Additional Sense Code Qualifier (ASCQ): 0x%02X",
           sense[12], sense[13]);
}

// The event starts set, so a request on a device that has not logged in yet fails at once rather
// than waiting out its time-out.
CISCSIDevice::CISCSIDevice() : logged_in_(std::make_unique<os::Event>(os::EventReset::kManual, true)) {}

CISCSIDevice::~CISCSIDevice() {
  // Deinitialize waits for the requests in flight; the lock's destructor for its readers.
  if (IsInitialized()) CISCSIDevice::Deinitialize();
  lock_.WaitForNoReaders();
}

// Counts a request in, after holding it back while another thread runs LogInAgain. The thread of
// LogInAgain passes straight through, because its own Disconnect and Connect come here too and
// would otherwise wait for themselves. When the hold runs out, the request goes on with the
// transport as it is, mounted or not. A null return adds no count, so it needs no Release.
CISCSITransport* CISCSIDevice::Acquire() {
  std::unique_lock<std::mutex> hold(uses_lock_);
  if (logging_in_again_ && *logging_in_again_ != std::this_thread::get_id()) {
    logged_in_again_.wait_for(hold, logging_in_hold_, [this] { return !logging_in_again_ || closing_; });
  }
  if (transport_ == nullptr || closing_) return nullptr;
  ++uses_;
  return transport_.get();
}

void CISCSIDevice::Release() {
  std::lock_guard<std::mutex> hold(uses_lock_);
  if (--uses_ == 0) uses_ended_.notify_all();
}

// Builds the transport in a local pointer and hands it to the device only once CoreInitialization
// has succeeded, so a failure leaves the device uninitialised and open to another try. The
// records, LUN and time-out stored before that stay in place.
uint32_t CISCSIDevice::Initialize(uint32_t transport_kind, const ConnParams* connection,
                                  const CHAPAuthParams* chap, uint8_t lun, uint32_t timeout_seconds,
                                  uint8_t device_id) {
  static const char kName[] = "CISCSIDevice::Initialize";
  FunctionTracer trace(kName);
  if (connection == nullptr || chap == nullptr) {
    LogInvalidParameter(kName);
    return os::kErrorInvalidParameter;
  }
  if (IsInitialized()) {
    LogAlways("%s: EXITing with failure(failed), device already initialized!", kName);
    return os::kErrorAlreadyInitialized;
  }
  SetConnParams(connection);
  SetCHAPAuthParams(chap);
  timeout_seconds_ = timeout_seconds;
  lun_ = lun;

  // The LUN goes in bits 8 to 15, the device id below: LUN 2 with device id 5 gives 0x0205.
  const uint32_t qualifier = (static_cast<uint32_t>(lun) << 8) | device_id;
  std::unique_ptr<CISCSITransport> transport;
  const uint32_t created = NewISCSITransport(transport_kind, qualifier, &transport);
  if (created == os::kErrorNotEnoughMemory) {
    LogAlways("%s: new(std::nothrow)  %s() failed!", kName, TransportClassName(transport_kind));
    return created;
  }
  if (created != os::kErrorSuccess) {
    LogAlways("%s: Exiting with failure(failed), unknown or unsupported iscsi transport type (%d)!",
              kName, static_cast<int>(transport_kind));
    return os::kErrorUnsupportedType;
  }
  const uint32_t result = transport->CoreInitialization();
  if (result != os::kErrorSuccess) {
    LogAlways(
        "%s: Exiting with failure, m_piScsiTransport->CoreInitialization() failed with error %d!",
        kName, static_cast<int>(result));
    return result;
  }
  {
    std::lock_guard<std::mutex> hold(uses_lock_);
    transport_ = std::move(transport);
    closing_ = false;
  }
  initialized_ = 1;
  return os::kErrorSuccess;
}

// The order matters: closing_ turns new requests away, the two signals wake those waiting in
// Acquire or MountedWithin, and unmounting ends what is outstanding, so that the count can fall to
// zero. closing_ stays set until the next Initialize.
uint32_t CISCSIDevice::Deinitialize() {
  static const char kName[] = "CISCSIDevice::Deinitialize";
  FunctionTracer trace(kName);
  if (!IsInitialized()) {
    LogNotInitialized(kName);
    return os::kErrorNotFound;
  }
  CISCSITransport* transport;
  {
    std::lock_guard<std::mutex> hold(uses_lock_);
    closing_ = true;
    transport = transport_.get();
  }
  logged_in_again_.notify_all();
  logged_in_->Set();
  // Unmounting completes what is outstanding; then no request may still hold the transport.
  if (transport->IsTargetMounted()) transport->UnmountTarget();
  // Moved out under the lock but destroyed after its release, so the transport's destructor does
  // not run with uses_lock_ held.
  std::unique_ptr<CISCSITransport> gone;
  {
    std::unique_lock<std::mutex> hold(uses_lock_);
    uses_ended_.wait(hold, [this] { return uses_ == 0; });
    gone = std::move(transport_);
  }
  gone.reset();
  initialized_ = 0;
  return os::kErrorSuccess;
}

uint32_t CISCSIDevice::SetConnParams(const ConnParams* connection) {
  static const char kName[] = "CISCSIDevice::SetConnParams";
  FunctionTracer trace(kName);
  if (connection == nullptr) {
    LogInvalidParameter(kName);
    return os::kErrorInvalidParameter;
  }
  lock_.enter_writer();
  std::memcpy(&connection_, connection, sizeof(connection_));
  lock_.leave_writer();
  LogDetail(
      "%s: Params(szTargetName = '%.260s', szIPAddress:usPort = '%.260s:%d', szInitiatorName = "
      "'%.260s')",
      kName, connection->szTargetName, connection->szIPAddress, connection->usPort,
      connection->szInitiatorName);
  return os::kErrorSuccess;
}

uint32_t CISCSIDevice::SetCHAPAuthParams(const CHAPAuthParams* chap) {
  static const char kName[] = "CISCSIDevice::SetCHAPAuthParams";
  FunctionTracer trace(kName);
  if (chap == nullptr) {
    LogInvalidParameter(kName);
    return os::kErrorInvalidParameter;
  }
  lock_.enter_writer();
  std::memcpy(&chap_, chap, sizeof(chap_));
  lock_.leave_writer();
  // The two secrets are never written.
  LogDetail(
      "%s: Params(ChapAuthType = %u, szChapLogin = '%.260s', szMChapInitiatorName = '%.260s')",
      kName, chap->ChapAuthType, chap->szChapLogin, chap->szMChapInitiatorName);
  return os::kErrorSuccess;
}

uint32_t CISCSIDevice::GetConnParams(ConnParams* connection) {
  static const char kName[] = "CISCSIDevice::GetConnParams";
  if (connection == nullptr) {
    LogInvalidParameter(kName);
    return os::kErrorInvalidParameter;
  }
  lock_.enter_reader();
  std::memcpy(connection, &connection_, sizeof(connection_));
  lock_.release_reader();
  return os::kErrorSuccess;
}

CISCSITransport* CISCSIDevice::GetISCSITransport() { return transport_.get(); }

// One reader hold covers both copies, so no setter can change a record between them.
void CISCSIDevice::CopyLoginRecords(ConnParams* connection, CHAPAuthParams* chap) {
  lock_.enter_reader();
  std::memcpy(connection, &connection_, sizeof *connection);
  std::memcpy(chap, &chap_, sizeof *chap);
  lock_.release_reader();
}

// Mounts the target without holding the records' lock, so setters are not held up by a slow login.
// `use` stays alive through the else branch, where MountTarget runs. The wipe of the CHAP copy is
// on the common path, so it happens after failures too.
uint32_t CISCSIDevice::Connect() {
  static const char kName[] = "CISCSIDevice::Connect";
  FunctionTracer trace(kName);
  ConnParams connection{};
  CHAPAuthParams chap{};
  CopyLoginRecords(&connection, &chap);
  uint32_t result;
  if (!IsInitialized()) {
    LogNotInitialized(kName);
    result = os::kErrorNotFound;
  } else if (TransportUse use(this); use.get() == nullptr) {
    LogNoTransport(kName);
    result = os::kErrorInvalidHandle;
  } else {
    result = use.get()->MountTarget(connection, chap);
  }
  explicit_bzero(&chap, sizeof chap);
  if (result == os::kErrorSuccess) NoteLoggedIn();
  return result;
}

// With logged_in_ set the wait ends at once, so a request is delayed only after a failed
// LogInAgain: 15 seconds then means up to 15000 ms. The mount is asked about again afterwards,
// because Deinitialize sets the event too, without any login.
bool CISCSIDevice::MountedWithin(CISCSITransport* transport, uint32_t seconds) {
  if (transport == nullptr) return false;
  if (!transport->IsTargetMounted()) os::WaitForOne(*logged_in_, seconds * 1000);
  return transport->IsTargetMounted();
}

void CISCSIDevice::NoteLoggedIn() { logged_in_->Set(); }

bool CISCSIDevice::ConnectionKnownLost() {
  if (!IsInitialized()) return false;
  TransportUse use(this);
  return use.get() != nullptr && use.get()->ConnectionKnownLost();
}

bool CISCSIDevice::IsConnected() {
  static const char kName[] = "CISCSIDevice::IsConnected";
  if (!IsInitialized()) {
    LogNotInitialized(kName);
    return false;
  }
  TransportUse use(this);
  if (use.get() == nullptr) {
    LogNoTransport(kName);
    return false;
  }
  const bool mounted = use.get()->IsTargetMounted();
  LogDetail("%s: EXITing with success(IsTargetMounted = %u)", kName, mounted ? 1u : 0u);
  return mounted;
}

uint32_t CISCSIDevice::LogInAgain(std::chrono::milliseconds hold_limit) {
  {
    // Marking the thread first makes Acquire hold back new requests, so the count can drain. If it
    // does not within hold_limit, the mark is taken off, the held requests go on and the old
    // session is left as it was.
    std::unique_lock<std::mutex> hold(uses_lock_);
    logging_in_again_ = std::this_thread::get_id();
    logging_in_hold_ = hold_limit;
    if (!uses_ended_.wait_for(hold, hold_limit, [this] { return uses_ == 0; })) {
      logging_in_again_.reset();
      hold.unlock();
      logged_in_again_.notify_all();
      return os::kErrorBusy;
    }
  }
  // Both calls are virtual, so a derived device's own versions run. The logout's result is
  // dropped; the login decides the outcome.
  Disconnect();
  const uint32_t result = Connect();
  {
    std::lock_guard<std::mutex> hold(uses_lock_);
    logging_in_again_.reset();
    // Cleared in the same hold that removes the mark, so a request let through by that finds the
    // event unset and waits in MountedWithin. With closing_ set it is left alone, or it could undo
    // the Set with which Deinitialize wakes the waiting requests.
    if (result != os::kErrorSuccess && !closing_) logged_in_->Reset();
  }
  logged_in_again_.notify_all();
  return result;
}

// Leaves logged_in_ as it is: after a plain logout, with the event still set, requests fail at
// once instead of waiting for a login.
uint32_t CISCSIDevice::Disconnect() {
  static const char kName[] = "CISCSIDevice::Disconnect";
  FunctionTracer trace(kName);
  if (!IsInitialized()) {
    LogNotInitialized(kName);
    return os::kErrorNotFound;
  }
  TransportUse use(this);
  if (use.get() == nullptr) {
    LogNoTransport(kName);
    return os::kErrorInvalidHandle;
  }
  return use.get()->UnmountTarget();
}

// Success means only that the transport got an answer; the caller still has to look at ScsiStatus.
// One use covers the wait for a login and the repeats, so the transport cannot be destroyed
// between sends.
uint32_t CISCSIDevice::SendCDB2Target(ScsiPassThroughRequest* request) {
  static const char kName[] = "CISCSIDevice::SendCDB2Target";
  TransportUse use(this);
  if (use.get() == nullptr) {
    LogNoTransport(kName);
    return os::kErrorInvalidHandle;
  }
  // Written into the caller's request, and also the limit of the wait for a login just below.
  if (request->TimeOutValue == 0) request->TimeOutValue = timeout_seconds_;
  if (!MountedWithin(use.get(), request->TimeOutValue)) {
    LogAlways("%s: EXITing with failure(failed), target is not mounted!", kName);
    return os::kErrorDeviceNotConnected;
  }
  request->Lun = lun_;
  // A partner that keeps answering UNIT ATTENTION gets the request a bounded number of times;
  // the last attention stays in the request for the caller.
  for (uint32_t sends = 1;; ++sends) {
    const uint32_t result = use.get()->SendCDB2Target(request);
    if (result != os::kErrorSuccess) return result;
    const bool attention = request->ScsiStatus == kStatusCheckCondition &&
                           (request->SenseInfo[2] & 0x0F) == kSenseKeyUnitAttention;
    if (!attention) return os::kErrorSuccess;
    LogAlways("Unit Attention: ASC/ASCQ: 0x%02X/0x%02X", request->SenseInfo[12],
              request->SenseInfo[13]);
    // Two attentions followed by a good answer make three sends; sixteen attentions in a row end
    // here after the sixteenth, with the status still CHECK CONDITION.
    if (repeat_on_unit_attention_ == 0 || sends >= kUnitAttentionSendLimit) {
      return os::kErrorSuccess;
    }
  }
}

uint32_t CISCSIDevice::SendReportLunsCommand(uint32_t* list_length) {
  static const char kName[] = "CISCSIDevice::SendReportLunsCommand";
  FunctionTracer trace(kName);
  uint8_t data[kReportLunsLength] = {};
  ScsiPassThroughRequest request = initiator::EmptyPassThroughRequest();
  request.CdbLength = 12;
  request.DataIn = initiator::kDataIn;
  request.DataTransferLength = kReportLunsLength;
  request.DataBuffer = data;
  request.Cdb[0] = kOpReportLuns;
  // The allocation length is the transfer length: a target held to the command's rules refuses
  // an allocation below 16, and a partner answers by the transfer length either way.
  request.Cdb[9] = kReportLunsLength;
  const uint32_t result = SendCDB2Target(&request);
  // The status comes first: anything but good gives kErrorFunctionFailed whatever SendCDB2Target
  // returned, and its own error is passed on only when the status is good.
  if (request.ScsiStatus != kScsiStatusGood) {
    LogSenseDump(0, request.SenseInfo);
    return os::kErrorFunctionFailed;
  }
  if (result != os::kErrorSuccess) return result;
  // The length is big-endian: bytes 00 00 00 10 read as 16, which is two 8-byte LUN entries,
  // although the 16-byte buffer has room for only one after its 8-byte header.
  if (list_length != nullptr) {
    *list_length = (static_cast<uint32_t>(data[0]) << 24) | (static_cast<uint32_t>(data[1]) << 16) |
                   (static_cast<uint32_t>(data[2]) << 8) | data[3];
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
