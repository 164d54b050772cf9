// CHAPartnerISCSIChannel: one iSCSI path from this node to one portal of a partner's target,
// with its own login, CHAP credentials, priority and id within its manager. A polling thread
// keeps the login alive: it logs in (after a failed login it tries again once the link
// pacing's pause is over), then every second asks the partner whether its device is
// ready (this node to partner) and whether the partner's own channels of this type reach this
// node (partner to this node), and tells the manager each time the channel's two-way validity
// changes. It logs in with its one set of credentials (the pair's link secret, proved both ways,
// once the two hold one): a refused login is tried again as it is, never with other
// credentials that would reach a target that has not proved itself. Partner commands sent
// through the channel go unchanged to its partner device.
//
// Threads: the polling thread alone writes the two validity flags; any thread reads them and
// sends through the channel meanwhile. Run and Stop belong to the manager (under its writer
// hold); Stop wakes a login that waits inside either transport.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_device.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {

class CHAPartnerISCSIChannelManager;

inline constexpr uint32_t HA_CHANNEL_TYPE_SYNC = 1;
inline constexpr uint32_t HA_CHANNEL_TYPE_HEARTBEAT = 2;


// The pause between two probes, and the failed probes in a row after which the login is dropped
// and made again. The pause after a refused or failed login is the link pacing's.
inline constexpr uint32_t kProbeMilliseconds = 1000;
// How recent a link's last answered probe must be for its node to give the partner its word
// over the link's way back (the backward check): a probe that hangs leaves the link valid for
// a whole command time-out, while the partner may hear nothing from this node.
inline constexpr uint32_t kFreshLinkMilliseconds = 3 * kProbeMilliseconds;
inline constexpr uint32_t kNotReadyProbeLimit = 30;
// How long a link being logged in may take to be valid both ways: the link pacing's pause after
// a refused login (the partner's link back, or this one, tried before the other end's target was
// there) and a probe of each end.
inline uint32_t LinkLoginGraceMilliseconds() { return CurrentLinkPacing().login_retry_ms + 2 * kProbeMilliseconds; }

class CHAPartnerISCSIChannel {
 public:
  CHAPartnerISCSIChannel();
  ~CHAPartnerISCSIChannel();  // Stop
  CHAPartnerISCSIChannel(const CHAPartnerISCSIChannel&) = delete;
  CHAPartnerISCSIChannel& operator=(const CHAPartnerISCSIChannel&) = delete;

  // `sessions_count` and `separate_control_session` are logged only. 0; 87 for a missing
  // record or manager or an id of 0; 1247 when initialised; the device's error.
  uint32_t Initialize(uint32_t transport_type, uint32_t sessions_count,
                      uint32_t separate_control_session, const ConnParams* connection,
                      const CHAPAuthParams* chap, uint8_t lun, uint32_t timeout_seconds,
                      uint32_t priority, uint32_t channel_type, uint32_t channel_id,
                      CHAPartnerISCSIChannelManager* manager);
  // Starts the polling thread: 0; 575 not initialised; 31 while it runs.
  uint32_t Run();
  // Stops the polling thread and waits for it: 0; 575 not initialised.
  uint32_t Stop();

  // Both directions work (as the polling thread last saw).
  bool IsValid() const;
  // `send_now`: probe the partner now (the cached flag stays); else the partner's last answer.
  bool IsConnectionToPartnerValid(bool send_now);
  // When the partner last answered this channel's probe ready (monotonic; 0: never).
  uint64_t LastReadyMs() const { return ready_ms_.load(); }
  // The channel's session is known to have lost its connection (CISCSIDevice::ConnectionKnownLost).
  bool ConnectionKnownLost() { return initialized_ != 0 && m_ISCSIDevice.ConnectionKnownLost(); }
  // Ends at once (1167) the requests that wait for the session's login again when its
  // connection is known lost; nothing otherwise. The session is logged out with them.
  void EndRequestsIfConnectionLost();
  uint32_t GetPriority() const { return priority_; }
  uint32_t GetID() const { return channel_id_; }

  uint32_t SendAsyncScsiCommand(PartnerAsyncScsiRequest* request);
  // `stamp` orders the write among overlapping ones on the partner (0: none).
  uint32_t SendSyncCustomWriteScsiCommand(const uint64_t* first_sector, uint32_t sectors,
                                          void* buffer, uint32_t buffer_size, uint32_t write_type,
                                          uint8_t* status, uint8_t* sense, uint32_t stamp = 0);
  uint32_t SendCustomControlScsiCommand(uint8_t command, uint16_t version, uint64_t parameter,
                                        uint8_t* buffer, uint32_t* length, bool to_partner,
                                        uint8_t* status, uint8_t* sense);

  uint32_t GetDeviceConnectionParams(ConnParams* connection);
  uint32_t GetDeviceCHAPAuthParams(CHAPAuthParams* chap);
  // Used from the next login on.
  uint32_t SetCHAPAuthParams(const CHAPAuthParams* chap);
  // The channel's session logs out and in again at its next probe (at once when it is not
  // logged in), with the CHAP settings it has by then, its requests waiting for the new login
  // (CISCSIDevice::LogInAgain): the initiator's own recovery of a lost session logs in with the
  // settings of the session's login. The polling thread wakes for it at once.
  void LogInAgain() {
    log_in_again_ = true;
    wake_.Set();
  }

  uint32_t SendIsDeviceReadyCommand(uint8_t* status);
  // The partner's 32-bit answer is stored whatever the result.
  uint32_t SendCheckBackwardConnectionCommand(uint32_t* answer, uint8_t* status);

 private:
  static uint32_t PermanentConnectionPollingThreadDispatch(void* context);
  uint32_t PermanentConnectionPollingThread();
  // True when the stop event came within `milliseconds`; a wake (LogInAgain) ends the wait early.
  bool StopWithin(uint32_t milliseconds);
  void Post(uint32_t number, uint32_t argument = 0);
  void LogLinkEvent(const char* what);

  std::atomic<uint32_t> initialized_{0};
  CHAPartnerISCSIDevice m_ISCSIDevice;
  uint32_t priority_ = 0;
  uint32_t channel_id_ = 0;
  ConnParams connection_{};

  std::mutex records_lock_;  // around chap_
  CHAPAuthParams chap_{};
  CHAPartnerISCSIChannelManager* manager_ = nullptr;
  os::Event stop_{os::EventReset::kManual, false};
  os::Event wake_{os::EventReset::kAuto, false};
  os::Thread polling_;
  uint32_t channel_type_ = 0;
  std::atomic<uint32_t> m_bIsChannelValid{0};
  std::atomic<uint32_t> m_bIsConnectionToPartnerExist{0};
  std::atomic<uint64_t> ready_ms_{0};
  std::atomic<bool> log_in_again_{false};
};

}  // namespace duplane
