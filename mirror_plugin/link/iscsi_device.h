// CISCSIDevice: this node's initiator-side device for one partner target. It keeps the
// connection and CHAP records, the LUN and the command time-out, owns the transport that logs in
// and carries the requests, and sends SCSI requests through it. The partner channels derive
// their device from it.
//
// The records are guarded by the device's reader/writer lock: setters enter as writers, Connect
// holds the reader side for the whole login. Requests take no device lock; they count
// themselves on the transport, and Deinitialize and the destructor wait for every request in
// flight before the transport goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "mirror_plugin/runtime/locks.h"

namespace os {
class Event;
}

namespace duplane {

// The SCSI status of a command that completed without a fault.
inline constexpr uint8_t kScsiStatusGood = 0x00;

// Sets (set non-zero) or clears bit `position` of `word`: 0; 644 for a position above 31, the
// word left alone.
uint32_t SetBitUlong(uint32_t* word, uint32_t position, bool set);
// Whether bit `position` of `word` is set; false (logged) for a position above 31.
bool GetBitUlong(uint32_t word, uint32_t position);

// The three lines of a fixed-format sense dump, written at `severity`.
void LogSenseDump(int severity, const uint8_t* sense);

inline constexpr uint32_t kDefaultCommandTimeoutSeconds = 15;
// Sends of one request answered UNIT ATTENTION before it returns with the attention.
inline constexpr uint32_t kUnitAttentionSendLimit = 16;

class CISCSIDevice {
 public:
  CISCSIDevice();
  virtual ~CISCSIDevice();
  CISCSIDevice(const CISCSIDevice&) = delete;
  CISCSIDevice& operator=(const CISCSIDevice&) = delete;

  virtual uint32_t Initialize(uint32_t transport_kind, const ConnParams* connection,
                              const CHAPAuthParams* chap, uint8_t lun, uint32_t timeout_seconds,
                              uint8_t device_id);
  virtual uint32_t Deinitialize();
  virtual uint32_t Connect();
  virtual bool IsConnected();
  // The transport's session is known to have lost its connection (it logs in again), so that a
  // request would wait for that login: asked of the initiator alone, never of the target.
  bool ConnectionKnownLost();
  virtual uint32_t Disconnect();
  // Logs out and in again (Disconnect, then Connect, with the records as they are now) once no
  // request holds the transport: the requests that come meanwhile wait for the new login, each
  // no longer than `hold`, instead of meeting a transport that is not mounted. The new login's
  // result; 170 (nothing done) when the requests in flight did not end within `hold`. When the
  // new login fails, the caller logs in anew (Connect) with what it has then, and until a login
  // goes through, or the device is deinitialised, a request that finds the transport not
  // mounted waits for it within its own time-out (MountedWithin).
  uint32_t LogInAgain(std::chrono::milliseconds hold);
  // The owned transport, or null while not initialised.
  virtual CISCSITransport* GetISCSITransport();

  uint32_t SetConnParams(const ConnParams* connection);
  uint32_t SetCHAPAuthParams(const CHAPAuthParams* chap);
  uint32_t GetConnParams(ConnParams* connection);

  uint32_t SendCDB2Target(ScsiPassThroughRequest* request);
  // REPORT LUNS: the LUN LIST LENGTH of the answer in `list_length`.
  uint32_t SendReportLunsCommand(uint32_t* list_length);

  bool IsInitialized() const { return initialized_ != 0; }
  uint8_t lun() const { return lun_; }
  uint32_t command_timeout() const { return timeout_seconds_; }

 protected:
  // The transport held for one request: while a use lives, the transport is not destroyed.
  class TransportUse {
   public:
    explicit TransportUse(CISCSIDevice* device) : device_(device), transport_(device->Acquire()) {}
    ~TransportUse() {
      if (transport_ != nullptr) device_->Release();
    }
    TransportUse(const TransportUse&) = delete;
    TransportUse& operator=(const TransportUse&) = delete;
    CISCSITransport* get() const { return transport_; }

   private:
    CISCSIDevice* device_;
    CISCSITransport* transport_;
  };

  // The transport with one more request counted on it, or null when there is none or it is
  // going away. An asynchronous request holds one count from submission to completion.
  CISCSITransport* Acquire();
  void Release();
  // Whether `transport` is logged in, waited for up to `seconds` (on the current clock) while
  // the device logs in anew after a failed login again: a request then meets the login that
  // follows in a moment instead of failing at once (a partner write that failed so had its
  // partner decided about, and given up, for a new login).
  bool MountedWithin(CISCSITransport* transport, uint32_t seconds);
  // A login went through: the requests waiting in MountedWithin go on.
  void NoteLoggedIn();

  // Copies of the records a login is to use: a login works on them, so that new credentials
  // never wait for a login in flight (which may take a partner's whole time-out). The caller
  // wipes `chap` after the login.
  void CopyLoginRecords(ConnParams* connection, CHAPAuthParams* chap);

 private:
  MRSW_Lock lock_;
  uint32_t initialized_ = 0;
  std::unique_ptr<CISCSITransport> transport_;
  uint32_t timeout_seconds_ = kDefaultCommandTimeoutSeconds;
  uint8_t lun_ = 0;
  ConnParams connection_{};
  CHAPAuthParams chap_{};
  uint32_t repeat_on_unit_attention_ = 1;

  std::mutex uses_lock_;
  std::condition_variable uses_ended_;
  std::condition_variable logged_in_again_;
  uint32_t uses_ = 0;     // requests in flight on the transport
  bool closing_ = false;  // Deinitialize is taking the transport away
  std::optional<std::thread::id> logging_in_again_;  // the thread of LogInAgain while it runs
  std::chrono::milliseconds logging_in_hold_{0};      // how long a request waits for it
  // Set except from a failed login again until the next login (or the deinitialisation).
  const std::unique_ptr<os::Event> logged_in_;
};

}  // namespace duplane
