/*
 * Carries a partner channel's login and its SCSI commands over the iSCSI transport held by the
 * base device. Connect mounts the target and proves the login with a REPORT LUNS; the send methods
 * then check that the target is mounted, build or complete a pass-through request and hand it to
 * the transport. Each of them takes a TransportUse first and works on the transport through it.
 * The two synchronous sends report transport errors as the result and the SCSI outcome through
 * `status`, so callers must check both. The asynchronous send adds a hold of its own, which the
 * completion callback gives back.
 */
#include "mirror_plugin/link/partner_iscsi_device.h"

#include <cstring>

#include "mirror_plugin/link/partner_command_budget.h"
#include "mirror_plugin/link/partner_requests.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint32_t kSenseLength = initiator::kPassThroughSenseLength;

// The caller's buffer must have room for kSenseLength bytes, as its size is not passed. A longer
// reported length is cut to that limit; a shorter one leaves the rest of the buffer as it was.
void CopySense(const ScsiPassThroughRequest& request, uint8_t* sense) {
  const uint32_t length =
      request.SenseInfoLength < kSenseLength ? request.SenseInfoLength : kSenseLength;
  std::memcpy(sense, request.SenseInfo, length);
}

}  // namespace

// Callers turn false into kErrorDeviceNotConnected, which the channel's polling thread takes as
// the sign to drop the login at once rather than count up failed probes. The transport must come
// from the caller's own TransportUse.
bool CHAPartnerISCSIDevice::Mounted(CISCSITransport* transport, uint32_t seconds, const char* name) {
  if (MountedWithin(transport, seconds)) return true;
  LogAlways("%s: EXITing with failure(failed), target is not mounted!", name);
  return false;
}

uint32_t CHAPartnerISCSIDevice::Initialize(uint32_t transport_kind, const ConnParams* connection,
                                           const CHAPAuthParams* chap, uint8_t lun,
                                           uint32_t timeout_seconds, uint8_t device_id) {
  // Stored before the base class checks anything, so it is set even when initialization fails.
  transport_type_ = transport_kind;
  return CISCSIDevice::Initialize(transport_kind, connection, chap, lun, timeout_seconds,
                                  device_id);
}

// Each outcome runs to the single return at the end, because the local copy of the CHAP secrets
// has to be wiped on failure as well as on success. An early return added here would skip that.
uint32_t CHAPartnerISCSIDevice::Connect() {
  static const char kName[] = "CHAPartnerISCSIDevice::Connect";
  FunctionTracer trace(kName);
  ConnParams connection{};
  CHAPAuthParams chap{};
  // Works on copies, so the mount below uses one set of settings even if new credentials are set
  // while it waits.
  CopyLoginRecords(&connection, &chap);
  uint32_t result;
  if (!IsInitialized()) {
    LogAlways("%s: EXITing with failure(failed), device is not initialized!", kName);
    result = os::kErrorNotFound;
  } else if (TransportUse use(this); use.get() == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid  pointer of ISCSI transport object!",
              kName);
    result = os::kErrorInvalidHandle;
  } else {
    result = use.get()->MountTarget(connection, chap);
    if (result == os::kErrorSuccess) {
      uint32_t list_length = 0;
      // A mounted session alone does not count as connected: the target must also answer a
      // command. The list length it returns is not used.
      result = SendReportLunsCommand(&list_length);
      if (result == os::kErrorSuccess) {
        LogDetail("%s: EXITing with success", kName);
        NoteLoggedIn();
      } else {
        // A login that did not prove itself is logged out, so that the next Connect logs in
        // afresh instead of finding the transport still mounted.
        use.get()->UnmountTarget();
      }
    }
  }
  // explicit_bzero rather than memset, since a plain clear of a local that is not read again may
  // be optimized away.
  explicit_bzero(&chap, sizeof chap);
  return result;
}

uint32_t CHAPartnerISCSIDevice::Disconnect() {
  static const char kName[] = "CHAPartnerISCSIDevice::Disconnect";
  FunctionTracer trace(kName);
  if (!IsInitialized()) {
    LogAlways("%s: EXITing with failure(failed), device is not initialized!", kName);
    return os::kErrorNotFound;
  }
  // Without a transport there is nothing to log out, and that still counts as success. The polling
  // thread relies on success here to reset its count and log in anew.
  if (TransportUse use(this); use.get() != nullptr) use.get()->UnmountTarget();
  return os::kErrorSuccess;
}

// `length` is in and out: the buffer's capacity going in, the bytes transferred coming out. On any
// failure `status` and `length` stay untouched, which is why the channel's probe presets its
// status to 0xFF: a command that never got through cannot then read as good.
uint32_t CHAPartnerISCSIDevice::SendCustomControlScsiCommand(uint8_t command, uint16_t version,
                                                             uint64_t parameter, uint8_t* buffer,
                                                             uint32_t* length, bool to_partner,
                                                             uint8_t* status, uint8_t* sense,
                                                             bool all_sessions) {
  static const char kName[] = "CHAPartnerISCSIDevice::SendCustomControlScsiCommand";
  FunctionTracer trace(kName);
  LogDetail(
      "%s: Params(p_ucCommand = 0x%02X, p_usCmdVersion = 0x%04X, p_Parameters.ullParam = 0x%llX, "
      "p_pucDataBuffer = %p, p_pulDataBufferSizeInUCHARs = %u, p_bDirection = %u, "
      "p_bSendThroughAllSessions = %u(ignored))",
      kName, command, version, static_cast<unsigned long long>(parameter),
      static_cast<void*>(buffer), length != nullptr ? *length : 0u, to_partner ? 1u : 0u,
      all_sessions ? 1u : 0u);
  if (buffer != nullptr && length == nullptr) {
    LogAlways(
        "%s: EXITing with failure(failed), invalid parameter passed, if p_pucDataBuffer not NULL "
        "then "
        "p_pulDataBufferSizeInUCHARs can't be NULL!",
        kName);
    return os::kErrorInvalidParameter;
  }
  if (status == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    return os::kErrorInvalidParameter;
  }
  // The device's send time-out, not the transport's default for a zero one: the operating
  // system's initiator holds a request for a minute while it logs in again to a partner that is
  // gone, and every decision about that partner would wait as long. Within a budget of the
  // calling thread (the failure resolution's) no longer than what is left of it.
  const uint32_t timeout_seconds = PartnerCommandBudget::CapSeconds(command_timeout());
  // Checked before the transport is taken, so a spent budget fails at once. Passing the zero on
  // would select the transport's default time-out instead of no wait.
  if (timeout_seconds == 0) {
    LogAlways("%s: EXITing with failure, the time for the partner's commands is spent.", kName);
    return os::kErrorTimeout;
  }
  TransportUse use(this);
  if (!Mounted(use.get(), timeout_seconds, kName)) return os::kErrorDeviceNotConnected;
  // With no buffer the data length is 0, whatever `*length` holds.
  ScsiPassThroughRequest request = MakeControlRequest(lun(), command, version, parameter, buffer,
                                                      buffer != nullptr ? *length : 0, to_partner);
  request.TimeOutValue = timeout_seconds;
  // Sent straight to the transport: a UNIT ATTENTION reaches the caller with its sense.
  const uint32_t result = use.get()->SendCDB2Target(&request);
  if (result != os::kErrorSuccess) {
    LogFailure(failed_sends_, result, "%s: EXITing with failure, SendCDB2Target(...) failed!", kName);
    return result;
  }
  *status = request.ScsiStatus;
  // A bad SCSI status is still a completed command: the sense goes to the log and to a caller that
  // asked for it, and the result remains success.
  if (request.ScsiStatus != kScsiStatusGood) {
    LogSenseDump(kSeverityWarning, request.SenseInfo);
    if (sense != nullptr) CopySense(request, sense);
  }
  if (length != nullptr) *length = request.DataTransferLength;
  return os::kErrorSuccess;
}

// Follows the control command's pattern, but a transport failure is returned without a log line
// here. `stamp` goes into the request unchanged.
uint32_t CHAPartnerISCSIDevice::SendSyncCustomWriteScsiCommand(const uint64_t* first_sector,
                                                               uint32_t sectors, void* buffer,
                                                               uint32_t buffer_size,
                                                               uint32_t write_type, uint8_t* status,
                                                               uint8_t* sense, uint32_t stamp) {
  static const char kName[] = "CHAPartnerISCSIDevice::SendSyncCustomWriteScsiCommand";
  FunctionTracer trace(kName);
  LogDetail(
      "%s: Params(p_puliStartSector = %lld, p_ulNumberOfSectors = %u, p_pBuffer = %p, "
      "p_dwBufferSize = %u, "
      "p_WriteType = %u, p_ulSenseBufferLength = %u)",
      kName, first_sector != nullptr ? static_cast<long long>(*first_sector) : -1LL, sectors,
      buffer, buffer_size, write_type, kSenseLength);
  if (first_sector == nullptr || status == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    return os::kErrorInvalidParameter;
  }
  const uint32_t timeout_seconds = PartnerCommandBudget::CapSeconds(command_timeout());
  if (timeout_seconds == 0) {
    LogAlways("%s: EXITing with failure, the time for the partner's commands is spent.", kName);
    return os::kErrorTimeout;
  }
  TransportUse use(this);
  if (!Mounted(use.get(), timeout_seconds, kName)) return os::kErrorDeviceNotConnected;
  ScsiPassThroughRequest request =
      MakeWriteRequest(lun(), *first_sector, sectors, buffer, buffer_size, write_type, stamp);
  request.TimeOutValue = timeout_seconds;
  const uint32_t result = use.get()->SendCDB2Target(&request);
  if (result != os::kErrorSuccess) return result;
  *status = request.ScsiStatus;
  if (request.ScsiStatus != kScsiStatusGood && sense != nullptr) {
    // Unlike the control command, sense that is too long is not cut: the caller's buffer is left
    // as it was, and only `status` tells of the error.
    if (request.SenseInfoLength > kSenseLength) {
      LogAlways(
          "%s: Can't fill caller sense buffer: cause is (p_ulSenseBufferLength(%d) < "
          "ScsiReq.SenseInfoLength(%d)",
          kName, static_cast<int>(kSenseLength), static_cast<int>(request.SenseInfoLength));
    } else {
      LogSenseDump(kSeverityWarning, request.SenseInfo);
      CopySense(request, sense);
    }
  }
  return os::kErrorSuccess;
}

// `request` must not be null and must stay alive until its completion has run. When this returns
// an error from its own checks, the completion is not called, so the caller has to finish the
// request itself.
uint32_t CHAPartnerISCSIDevice::SendAsyncScsiCommand(PartnerAsyncScsiRequest* request) {
  static const char kName[] = "CHAPartnerISCSIDevice::SendAsyncScsiCommand";
  TransportUse use(this);
  // Zero asks for the device's time-out; a value set by the caller stands. The calling thread's
  // budget is not applied to asynchronous requests.
  if (request->scsi.TimeOutValue == 0) request->scsi.TimeOutValue = command_timeout();
  if (!Mounted(use.get(), request->scsi.TimeOutValue, kName)) return os::kErrorDeviceNotConnected;
  // Set before submission because the callback finds the device to release through this field.
  request->partner_device = this;
  request->scsi.Lun = lun();
  // The request holds the transport until it completes, which may happen before the submission
  // returns.
  Acquire();
  const uint32_t result =
      use.get()->SendCDB2TargetAsync(&request->scsi, &SendCDBAsyncCompleteCallback, request,
                                     request->where);
  // A refused submission is taken to bring no callback, so the hold is given back here. After a
  // successful one the request is not touched again, as its owner may already have disposed of it.
  if (result != os::kErrorSuccess) {
    Release();
    LogAlways(
        "%s: EXITing with failure(failed), pISCSITransport->SendCDB2TargetAsync(..) failed with "
        "error code 0x%x!",
        kName, result);
    return result;
  }
  return os::kErrorSuccess;
}

// Runs once the transport is done with the request. The SCSI status is looked at only when the
// transport succeeded; the completion gets the transport's result in `system_error` and must read
// the status itself.
void CHAPartnerISCSIDevice::SendCDBAsyncCompleteCallback(void* context, uint32_t result) {
  auto* request = static_cast<PartnerAsyncScsiRequest*>(context);
  CHAPartnerISCSIDevice* device = request->partner_device;
  if (result == os::kErrorSuccess && request->scsi.ScsiStatus != kScsiStatusGood) {
    LogSenseDump(kSeverityWarning, request->scsi.SenseInfo);
  }
  request->system_error = result;
  // The completion may free or reuse the request, so the device pointer was read beforehand and
  // the request is not used after this call.
  if (request->completion != nullptr) request->completion(request->context);
  // Comes last, so that the transport stays held while the completion runs.
  device->Release();
}

}  // namespace duplane
