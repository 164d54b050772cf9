// CHAPartnerISCSIChannel: one iSCSI path from this node to one portal of a partner's target,
// with its own login, CHAP credentials, priority and id within its manager. A polling thread
// keeps the login alive: it logs in (after a failed login it tries again once the link
// pacing's pause is over), then every second asks the partner whether its device is
// ready (this node to partner) and whether the partner's own channels of this type reach this
// node (partner to this node), and tells the manager each time the channel's two-way validity
// changes. It tells each login once its partner's device answers (HA_NN_CHANNEL_LOGGED_IN), and
// a login with its other credentials again after pauses that double from the link pacing's
// recovery_retry_ms up to recovery_retry_max_ms for as long as it stays. Partner commands sent through the channel go unchanged to its partner device.
//
// Threads: the polling thread alone writes the two validity flags; any thread reads them and
// sends through the channel meanwhile. Run and Stop belong to the manager (under its writer
// hold); Stop wakes a login that waits inside either transport.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "mirror_plugin/link/candidate_login.h"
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
inline constexpr uint32_t kNotReadyProbeLimit = 30;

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
  // Whether a login of the channel was refused for its credentials (a logon failure) since its
  // last one that went through.
  bool LastLoginRefused() const { return last_login_refused_.load(); }
  // Whether the partner's target refused a login of the channel with its own credentials since
  // the last one with them that went through, and one with its other credentials too (or it
  // has none): the two nodes hold different secrets, or this node none the partner takes. A
  // login with the other credentials that goes through (as an unproven partner's) ends nothing.
  // While it holds, every other login goes without CHAP, and such a login that goes through is
  // told as one with the other credentials.
  bool RefusedEveryCredential() const { return refused_every_credential_.load(); }
  // `send_now`: probe the partner now (the cached flag stays); else the partner's last answer.
  bool IsConnectionToPartnerValid(bool send_now);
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
  // Where a login of the node's own beside this channel goes (candidate_login.h).
  CandidateLoginPlace CandidatePlace();
  // Used from the next login on.
  uint32_t SetCHAPAuthParams(const CHAPAuthParams* chap);
  // Other credentials the partner may take instead (null: none): a login that fails makes the
  // next one with them, the two changing places, so that a node whose record of the partner's
  // link secret was lost on either side still comes to log in with what the partner takes.
  void SetAlternativeCHAPAuthParams(const CHAPAuthParams* chap);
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
  // A failed login's turn to the next credentials: the alternative ones, and a login without
  // CHAP between turns once every credential was refused; false without any other.
  bool TakeNextCredentials();
  // records_lock_ held: the turn to the alternative credentials; false without any.
  bool TakeAlternativeCHAPAuthParams_l();
  // Notes what the partner's target made of a login with the credentials the channel has now.
  void NoteLoginOutcome(uint32_t login);
  // records_lock_ held.
  void NoteRefusals_l();

  std::mutex records_lock_;  // around chap_ and alternative_chap_
  CHAPAuthParams chap_{};
  std::optional<CHAPAuthParams> alternative_chap_;
  bool on_alternative_ = false;  // chap_ holds what the alternative was
  bool own_refused_ = false;     // guarded by records_lock_, as the next two
  bool other_refused_ = false;
  bool without_chap_ = false;    // this login goes without CHAP (chap_ stays what it was)
  CHAPartnerISCSIChannelManager* manager_ = nullptr;
  os::Event stop_{os::EventReset::kManual, false};
  os::Event wake_{os::EventReset::kAuto, false};
  os::Thread polling_;
  uint32_t channel_type_ = 0;
  std::atomic<uint32_t> m_bIsChannelValid{0};
  std::atomic<uint32_t> m_bIsConnectionToPartnerExist{0};
  std::atomic<bool> log_in_again_{false};
  std::atomic<bool> last_login_refused_{false};
  std::atomic<bool> refused_every_credential_{false};
};

}  // namespace duplane
