// The send side of a connection: PDUs go out in the order Send is called, each with its
// StatSN, ExpCmdSN and MaxCmdSN stamped and its digests computed as it is queued.
//
// Send may be called from any thread (the receive thread, a backend's completion thread). It
// never blocks on the peer: it writes what the socket takes at once and leaves the rest to the
// writer's own thread, so a slow initiator cannot stall a backend. That thread starts the first
// time the socket does not take everything (a connection that is only logging in has none); when
// it cannot be made the connection fails.
//
// What the socket did not take is copied, except the data segments of a unit sent with a
// SentNotice: those stay the caller's buffers, borrowed until the notice is told, so a task's
// Data-In goes from the buffer the device read into straight to the socket. Every notice is told
// exactly once: within Send when the socket took the whole unit (or the connection had failed),
// otherwise on the writer's thread once the unit is written, or when the connection fails or the
// writer stops with the unit still queued.
//
// A thread's send batch (os::SendBatch) may hold a unit back: it then waits in the backlog and
// leaves with the batch's others at the batch's end, in one write; a Send of another thread, a
// Flush or an AwaitRoom writes it first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/os/send_batch.h"
#include "platform/storage_service/iscsi/pdu_layout.h"

namespace storage_service::iscsi {

class CommandWindow;
class TcpStream;

struct OutgoingPdu {
  enum class Status : uint8_t {
    kNone,     // no StatSN (Data-In without status)
    kCurrent,  // shows the next StatSN without taking it (R2T)
    kAssign,   // takes the next StatSN (responses)
  };
  uint8_t header[kBhsLength] = {};
  std::span<const uint8_t> data;
  Status status = Status::kNone;
};

// Told when the data segments a unit borrowed are no longer needed (written or dropped).
class SentNotice {
 public:
  virtual void Sent() = 0;

 protected:
  ~SentNotice() = default;
};

class PduWriter : private os::HeldSends {
 public:
  PduWriter(TcpStream& stream, const CommandWindow& window);
  ~PduWriter();  // stops the writer (Stop)
  PduWriter(const PduWriter&) = delete;
  PduWriter& operator=(const PduWriter&) = delete;

  // StatSN of the first response (the initiator's ExpStatSN at login).
  void SetNextStatSn(uint32_t stat_sn);
  // Digests apply to every PDU sent afterwards.
  void EnableDigests(bool header, bool data);

  // Queues PDUs as one unit; with `notice`, their data segments are borrowed until it is told.
  // Returns false once the connection has failed.
  bool Send(std::span<OutgoingPdu> pdus, SentNotice* notice = nullptr);
  bool Send(OutgoingPdu& pdu) { return Send(std::span<OutgoingPdu>(&pdu, 1)); }

  // Waits until everything queued so far has been written (or the connection failed).
  void Flush();
  // Bytes queued that the socket has not taken yet.
  size_t WaitingBytes();
  // Waits while more than `limit` bytes wait for the socket (or until the connection failed).
  void AwaitRoom(size_t limit);
  // Fails the connection, ends the writer's thread and drops what is queued, telling its
  // notices; later units are dropped at once. Call after the stream has been shut down, so
  // that a write blocked on the peer returns.
  void Stop();

 private:
  // A run of bytes waiting for the socket: copied into `owned`, or borrowed from the caller.
  struct Queued {
    std::vector<uint8_t> owned;
    std::span<const uint8_t> borrowed;
    SentNotice* notice = nullptr;  // told once this piece, the last of its unit, is gone
    std::span<const uint8_t> bytes() const {
      return owned.empty() ? borrowed : std::span<const uint8_t>(owned);
    }
  };

  // Writes the backlog a batch held back, as much as the socket takes now, unless the writer's
  // thread has one; what is left goes to that thread. With mutex_ held; the notices of what was
  // written go to `sent`, those of a failed connection to `dropped`.
  void WriteHeldBacklog(std::vector<SentNotice*>* sent, std::vector<SentNotice*>* dropped);
  void SendHeld() override;
  void WriterLoop();
  // Starts the writer thread unless it runs; false (the connection failed) when it cannot.
  bool StartWriter();
  // Marks the connection failed and moves the queued notices to `dropped` (told by the caller
  // once the lock is left).
  void Fail(std::vector<SentNotice*>* dropped);
  void Queue(std::span<const uint8_t> bytes, bool borrow, SentNotice* notice);
  // Writes `pieces` in order, blocking; tells each notice once its piece is written. Returns
  // the number of pieces written whole.
  size_t WritePieces(std::deque<Queued>& pieces);

  TcpStream& stream_;
  const CommandWindow& window_;
  bool header_digest_ = false;
  bool data_digest_ = false;

  std::mutex mutex_;
  std::condition_variable work_;     // backlog has bytes, or stopping
  std::condition_variable drained_;  // backlog written, or bytes left for the socket
  uint32_t next_stat_sn_ = 0;
  std::deque<Queued> backlog_;       // what the socket did not take at once, in order
  size_t waiting_bytes_ = 0;         // bytes of the backlog and of the writer's current pieces
  bool writer_busy_ = false;         // the writer thread is writing a former backlog
  bool held_ = false;                // the backlog has units a batch held back
  bool failed_ = false;
  bool stopping_ = false;
  std::thread writer_;
  // Let go of first thing in Stop, before anything SendHeld touches goes.
  os::BatchedSender batch_{this, os::SendKind::kAnswer};
};

}  // namespace storage_service::iscsi
