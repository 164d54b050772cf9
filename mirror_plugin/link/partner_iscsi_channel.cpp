#include "mirror_plugin/link/partner_iscsi_channel.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/logger.h"

namespace duplane {
namespace {

constexpr char kChannelNotInitialised[] =
    "%s: EXITing with failure(failed), channel is not initialized!";
constexpr char kChannelBadParameter[] = "%s: EXITing with failure(failed), invalid parameter passed!";

}  // namespace

CHAPartnerISCSIChannel::CHAPartnerISCSIChannel() = default;

CHAPartnerISCSIChannel::~CHAPartnerISCSIChannel() {
  if (initialized_ != 0) Stop();
}

uint32_t CHAPartnerISCSIChannel::Initialize(uint32_t transport_type, uint32_t sessions_count,
                                            uint32_t separate_control_session,
                                            const ConnParams* connection,
                                            const CHAPAuthParams* chap, uint8_t lun,
                                            uint32_t timeout_seconds, uint32_t priority,
                                            uint32_t channel_type, uint32_t channel_id,
                                            CHAPartnerISCSIChannelManager* manager) {
  static const char kName[] = "CHAPartnerISCSIChannel::Initialize";
  FunctionTracer trace(kName);
  LogDetail("%s: Params(p_iScsiTransportType = %u, p_ulSessionsCount = %u, "
            "p_bUseSeparatedSessionForCustomCrtlCmd = %u, p_ucLun = %u, p_ulSendTimeOut = %u, "
            "ulPriority = %u, p_ChannelType = %u, p_ulChannelId = %u, p_pParent = %p)",
            kName, transport_type, sessions_count, separate_control_session, lun, timeout_seconds,
            priority, channel_type, channel_id, static_cast<void*>(manager));
  if (connection == nullptr || chap == nullptr || channel_id == 0 || manager == nullptr) {
    LogAlways(kChannelBadParameter, kName);
    return os::kErrorInvalidParameter;
  }
  if (initialized_ != 0) {
    LogAlways("%s: EXITing with failure(failed), channel already initialized!", kName);
    return os::kErrorAlreadyInitialized;
  }
  const uint8_t device_id = static_cast<uint8_t>(((channel_type * 64) | channel_id) & 0xFF);
  const uint32_t result = m_ISCSIDevice.Initialize(transport_type, connection, chap, lun,
                                                   timeout_seconds, device_id);
  if (result != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, m_ISCSIDevice.Initialize() failed with error %d!", kName,
              static_cast<int>(result));
    return result;
  }
  priority_ = priority;
  channel_type_ = channel_type;
  channel_id_ = channel_id;
  manager_ = manager;
  std::memcpy(&connection_, connection, sizeof connection_);
  {
    std::lock_guard<std::mutex> hold(records_lock_);
    std::memcpy(&chap_, chap, sizeof chap_);
  }
  initialized_ = 1;
  LogDetail("%s: EXITing with success", kName);
  return os::kErrorSuccess;
}

uint32_t CHAPartnerISCSIChannel::Run() {
  static const char kName[] = "CHAPartnerISCSIChannel::Run";
  FunctionTracer trace(kName);
  if (initialized_ == 0) {
    LogAlways(kChannelNotInitialised, kName);
    return os::kErrorAppInitFailure;
  }
  if (polling_.IsRunning()) {
    LogAlways("%s: EXITing with failure(failed), PermanentConnectionPollingThreadDispatch already "
              "created, m_dwPermanentConnectionPollingThreadId = %d, "
              "m_hPermanentConnectionPollingThread = 0x%p!",
              kName, static_cast<int>(polling_.Id()), static_cast<void*>(&polling_));
    return os::kErrorGenFailure;
  }
  stop_.Reset();
  if (CISCSITransport* transport = m_ISCSIDevice.GetISCSITransport()) transport->AllowMounts();
  os::ThreadOptions options;
  options.name = "partner-channel";
  const os::ErrorCode started =
      polling_.Start([this] { return PermanentConnectionPollingThreadDispatch(this); }, options);
  if (started != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, CreateThread(PermanentConnectionPollingThreadDispatch) "
              "failed with error %d!",
              kName, static_cast<int>(started));
    return started;
  }
  return os::kErrorSuccess;
}

uint32_t CHAPartnerISCSIChannel::Stop() {
  static const char kName[] = "CHAPartnerISCSIChannel::Stop";
  FunctionTracer trace(kName);
  if (initialized_ == 0) {
    LogAlways(kChannelNotInitialised, kName);
    return os::kErrorAppInitFailure;
  }
  if (polling_.IsRunning()) {
    stop_.Set();
    // A login that waits inside the transport (for the initiator, its device or the next try)
    // ends at once instead of holding the manager's writer.
    // So does a probe that waits for a partner that is gone to come back.
    if (CISCSITransport* transport = m_ISCSIDevice.GetISCSITransport()) {
      transport->InterruptMounts();
      transport->AbortRequests();
    }
    polling_.Join(os::kInfinite);
  }
  LogDetail("%s: EXITing with success", kName);
  return os::kErrorSuccess;
}

void CHAPartnerISCSIChannel::EndRequestsIfConnectionLost() {
  if (!ConnectionKnownLost()) return;
  if (CISCSITransport* transport = m_ISCSIDevice.GetISCSITransport()) transport->AbortRequests();
}

bool CHAPartnerISCSIChannel::IsValid() const {
  if (initialized_ == 0) {
    LogAlways(kChannelNotInitialised, "CHAPartnerISCSIChannel::IsValid");
    return false;
  }
  return m_bIsChannelValid != 0;
}

bool CHAPartnerISCSIChannel::IsConnectionToPartnerValid(bool send_now) {
  static const char kName[] = "CHAPartnerISCSIChannel::IsConnectionToPartnerValid";
  if (initialized_ == 0) {
    LogAlways(kChannelNotInitialised, kName);
    return false;
  }
  if (!send_now) return m_bIsConnectionToPartnerExist != 0;
  uint8_t status = 0xFF;
  return SendIsDeviceReadyCommand(&status) == os::kErrorSuccess && status == kScsiStatusGood;
}

uint32_t CHAPartnerISCSIChannel::SendAsyncScsiCommand(PartnerAsyncScsiRequest* request) {
  if (initialized_ == 0) {
    LogAlways(kChannelNotInitialised, "CHAPartnerISCSIChannel::SendAsyncScsiCommand");
    return os::kErrorAppInitFailure;
  }
  return m_ISCSIDevice.SendAsyncScsiCommand(request);
}

uint32_t CHAPartnerISCSIChannel::SendSyncCustomWriteScsiCommand(const uint64_t* first_sector,
                                                                uint32_t sectors, void* buffer,
                                                                uint32_t buffer_size,
                                                                uint32_t write_type,
                                                                uint8_t* status, uint8_t* sense,
                                                                uint32_t stamp) {
  if (initialized_ == 0) {
    LogAlways(kChannelNotInitialised, "CHAPartnerISCSIChannel::SendSyncCustomWriteScsiCommand");
    return os::kErrorAppInitFailure;
  }
  return m_ISCSIDevice.SendSyncCustomWriteScsiCommand(first_sector, sectors, buffer, buffer_size,
                                                      write_type, status, sense, stamp);
}

uint32_t CHAPartnerISCSIChannel::SendCustomControlScsiCommand(uint8_t command, uint16_t version,
                                                              uint64_t parameter, uint8_t* buffer,
                                                              uint32_t* length, bool to_partner,
                                                              uint8_t* status, uint8_t* sense) {
  if (initialized_ == 0) {
    LogAlways(kChannelNotInitialised, "CHAPartnerISCSIChannel::SendCustomControlScsiCommand");
    return os::kErrorAppInitFailure;
  }
  return m_ISCSIDevice.SendCustomControlScsiCommand(command, version, parameter, buffer, length,
                                                    to_partner, status, sense, false);
}

uint32_t CHAPartnerISCSIChannel::GetDeviceConnectionParams(ConnParams* connection) {
  if (connection == nullptr) {
    LogAlways(kChannelBadParameter, "CHAPartnerISCSIChannel::GetDeviceConnectionParams");
    return os::kErrorInvalidParameter;
  }
  std::memcpy(connection, &connection_, sizeof connection_);
  return os::kErrorSuccess;
}

uint32_t CHAPartnerISCSIChannel::GetDeviceCHAPAuthParams(CHAPAuthParams* chap) {
  if (chap == nullptr) {
    LogAlways(kChannelBadParameter, "CHAPartnerISCSIChannel::GetDeviceCHAPAuthParams");
    return os::kErrorInvalidParameter;
  }
  std::lock_guard<std::mutex> hold(records_lock_);
  std::memcpy(chap, &chap_, sizeof chap_);
  return os::kErrorSuccess;
}

uint32_t CHAPartnerISCSIChannel::SetCHAPAuthParams(const CHAPAuthParams* chap) {
  if (chap == nullptr) {
    LogAlways(kChannelBadParameter, "CHAPartnerISCSIChannel::SetCHAPAuthParams");
    return os::kErrorInvalidParameter;
  }
  // The device takes the record under the same hold as the channel's copy, so that the two stay
  // alike.
  std::lock_guard<std::mutex> hold(records_lock_);
  std::memcpy(&chap_, chap, sizeof chap_);
  return m_ISCSIDevice.SetCHAPAuthParams(chap);
}

uint32_t CHAPartnerISCSIChannel::SendIsDeviceReadyCommand(uint8_t* status) {
  uint32_t length = 0;
  return SendCustomControlScsiCommand(COMMAND_HA_IS_DEVICE_READY, 1, channel_type_ & 0xFF,
                                      nullptr, &length, false, status, nullptr);
}

uint32_t CHAPartnerISCSIChannel::SendCheckBackwardConnectionCommand(uint32_t* answer,
                                                                    uint8_t* status) {
  uint8_t buffer[4] = {};
  uint32_t length = sizeof buffer;
  const uint32_t result =
      SendCustomControlScsiCommand(COMMAND_HA_CHECK_BACKWARD_CONNECTION, 1, channel_type_ & 0xFF,
                                   buffer, &length, false, status, nullptr);
  *answer = uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 | uint32_t(buffer[2]) << 16 |
            uint32_t(buffer[3]) << 24;
  return result;
}

uint32_t CHAPartnerISCSIChannel::PermanentConnectionPollingThreadDispatch(void* context) {
  if (context == nullptr) {
    LogAlways(kChannelBadParameter,
              "CHAPartnerISCSIChannel::PermanentConnectionPollingThreadDispatch");
    return os::kErrorInvalidParameter;
  }
  return static_cast<CHAPartnerISCSIChannel*>(context)->PermanentConnectionPollingThread();
}

bool CHAPartnerISCSIChannel::StopWithin(uint32_t milliseconds) {
  return os::WaitForMany({&stop_, &wake_}, os::WaitMode::kAny, milliseconds) == os::kWaitObject0;
}

void CHAPartnerISCSIChannel::Post(uint32_t number, uint32_t argument) {
  HANotification notification;
  notification.NotifyNumber = number;
  notification.argument = argument;
  notification.ulChannelId = channel_id_;
  manager_->AddEventToQueue(notification);
}

void CHAPartnerISCSIChannel::LogLinkEvent(const char* what) {
  ConnParams connection{};
  m_ISCSIDevice.GetConnParams(&connection);
  LogWrite(kSeverityWarning, ssc::kLogCategoryPlugin,
           "%s: Event: %s - Device(0x%p), IP(%.260s), InitiatorName(%.260s), Target(%.260s)!",
           "CHAPartnerISCSIChannel::PermanentConnectionPollingThread", what,
           static_cast<void*>(&m_ISCSIDevice), connection.szIPAddress, connection.szInitiatorName,
           connection.szTargetName);
}

uint32_t CHAPartnerISCSIChannel::PermanentConnectionPollingThread() {
  static const char kName[] = "CHAPartnerISCSIChannel::PermanentConnectionPollingThread";
  FunctionTracer trace(kName);
  bool reported_valid = false;
  uint32_t not_ready = 0;
  bool established = false;
  while (!StopWithin(0)) {
    log_in_again_ = false;  // this login takes the settings as they are now
    const uint32_t login = m_ISCSIDevice.Connect();
    if (login != os::kErrorSuccess) {
      if (login == os::kErrorLogonFailure && !established) {
        established = true;
        Post(HA_NN_CONNECTION_ATTEMPT_AUTH_ERROR);
      }
      const uint32_t pause_ms = CurrentLinkPacing().login_retry_ms;
      if (pause_ms % 1000 == 0) {
        LogDetail("%s: Waiting %u sec  before retry establishing connection ...", kName, pause_ms / 1000);
      } else {
        LogDetail("%s: Waiting %u ms  before retry establishing connection ...", kName, pause_ms);
      }
      if (StopWithin(pause_ms)) break;
      continue;
    }
    established = true;
    while (!StopWithin(0)) {
      if (not_ready >= kNotReadyProbeLimit) {
        if (m_ISCSIDevice.Disconnect() == os::kErrorSuccess) {
          not_ready = 0;
          break;  // a new login
        }
        if (StopWithin(kProbeMilliseconds)) break;
        continue;
      }
      uint8_t status = 0xFF;
      const uint64_t probe_started = os::MonotonicMilliseconds();
      const uint32_t probed = SendIsDeviceReadyCommand(&status);
      const bool ready = probed == os::kErrorSuccess && status == kScsiStatusGood;
      // New credentials: a link that answers logs in again with them at once, its requests held
      // for that moment; requests still in flight put it off to the next probe. A link that
      // does not answer logs in anew at once: the initiator's own recovery of its session logs
      // in with the old credentials, which the partner may take no longer.
      if (log_in_again_.exchange(false)) {
        LogLinkEvent("Logging in again with new credentials");
        if (!ready) {
          m_ISCSIDevice.Disconnect();
          break;  // a new login, validity as it was
        }
        const uint32_t again = m_ISCSIDevice.LogInAgain(std::chrono::milliseconds(kProbeMilliseconds));
        if (again == os::kErrorBusy) log_in_again_ = true;
        if (again != os::kErrorSuccess && again != os::kErrorBusy) break;  // a new login, validity as it was
      }
      if (ready) {
        ready_ms_ = os::MonotonicMilliseconds();
        m_bIsConnectionToPartnerExist = 1;
        not_ready = 0;
        uint32_t answer = 0;
        uint8_t backward_status = 0xFF;
        // The partner's word counts from the question, not from its answer: the partner counts
        // the word it gives from a moment after this, so a wait of a loss time from its last
        // answer outlasts the word here.
        const uint64_t asked_ms = os::MonotonicMilliseconds();
        const bool backward =
            SendCheckBackwardConnectionCommand(&answer, &backward_status) == os::kErrorSuccess &&
            backward_status == kScsiStatusGood && answer != 0;
        if (backward) manager_->NotePartnerAnswered(asked_ms, (answer & kBackwardGivesNoWord) != 0);
        if (backward && !reported_valid) {
          LogLinkEvent("Established connection");
          m_bIsChannelValid = 1;
          reported_valid = true;
          Post(HA_NN_CHANNEL_BECOME_VALID);
        } else if (!backward && reported_valid) {
          LogLinkEvent("Failed connection(P2C)");
          m_bIsChannelValid = 0;
          reported_valid = false;
          Post(HA_NN_CHANNEL_BECOME_NOT_VALID);
        }
      } else {
        m_bIsConnectionToPartnerExist = 0;
        if (reported_valid) {
          LogLinkEvent("Failed connection(C2P)");
          m_bIsChannelValid = 0;
          reported_valid = false;
          Post(HA_NN_CHANNEL_BECOME_NOT_VALID);
        } else {
          // A silent link holds each probe for the command time-out instead of failing it at
          // once: the count goes by the probe intervals the failed probe took, so that the login
          // is dropped after about 30 s of failures however long each probe waited (a cut link
          // that heals gets a fresh login in that time, not after 30 time-outs).
          const uint64_t took = os::MonotonicMilliseconds() - probe_started;
          not_ready += std::max<uint32_t>(1, static_cast<uint32_t>(took / kProbeMilliseconds));
        }
        // The transport's session is gone, or down for a whole command time-out: its own
        // recovery logs in with the credentials of the last login, which the partner's target may
        // take no longer (a pair secret the partner gave up ends the sessions that proved it), and
        // would go on refused. This channel's own login, at once, turns to its other credentials.
        if (probed == os::kErrorDeviceNotConnected) not_ready = kNotReadyProbeLimit;
      }
      if (StopWithin(kProbeMilliseconds)) break;
    }
  }
  return m_ISCSIDevice.Disconnect();
}

}  // namespace duplane
